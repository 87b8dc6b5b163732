"""The preview draws what the program draws: the program's client area against krv_preview's
picture of the program's data/ from the same camera, compared by harness.image_difference
within the limits a person would not notice (the start view's), at the start and after the right
arrow has moved the torus. The host tools' test of the content's views
(tools/content/tests/test_views_against_reference.py) draws with the preview alone, so this is
what ties it to the program.

The arrow keys move the torus by its speed times the frame times, which the test cannot know: the
torus's place is read off the screenshot, as the offset at which the preview's torus matches the
program's best.

Needs krv_preview (scripts/host-tools.sh builds it into build/host-tools; ctest passes its path).
The tests skip without it, unless KRV_REQUIRE_HOST_TOOLS=1 (set by scripts/test.sh), when they
fail.
"""

import os
import time
from pathlib import Path
from typing import Tuple

import scene_geometry as geometry
import scene_view
from harness.image_difference import Difference, difference_picture, faults, measure
from harness.images import Image, Rect
from harness.processes import run_command
from harness.program_session import ProgramSession
from harness.program_test_case import ProgramTestCase
from harness.settings import SETTINGS

HOLD_SECONDS = 0.3

# Once the key is up the torus stops with the next frame; a screenshot this much later shows it
# where it stopped.
SETTLE_SECONDS = 0.2

# The torus's offset is searched around the estimate from its left side: in these steps (units),
# this many either way, then again in steps a fifth as long around the best.
OFFSET_STEP = 0.02
OFFSET_STEPS = 4


class PreviewAgreementTest(ProgramTestCase):
    def setUp(self):
        if not SETTINGS.krv_preview.is_file():
            missing = f"krv_preview is not built at {SETTINGS.krv_preview}: run scripts/host-tools.sh first"
            if os.environ.get("KRV_REQUIRE_HOST_TOOLS") == "1":
                self.fail(missing)
            self.skipTest(missing)

    def shown(self, session: ProgramSession, name: str) -> Image:
        area = session.client_area_on_screen()
        scene_view.wait_for_first_frame(session, area)
        picture = session.screenshot(name).crop(area)
        picture.save(session.artifacts / f"{name}-program.png")
        return picture

    def preview(self, session: ProgramSession, torus_x: float) -> Image:
        picture = session.artifacts / "preview.ppm"
        camera = [repr(c) for c in geometry.CAMERA_START]
        data = Path(SETTINGS.program).parent / "data"
        run_command([str(SETTINGS.krv_preview), "--torus", f"{torus_x!r},0,0", str(data), str(picture), *camera])
        return Image.from_ppm(picture.read_bytes())

    def expect_agreement(self, session: ProgramSession, name: str, shown: Image, drawn: Image) -> None:
        drawn.save(session.artifacts / f"{name}-preview.png")
        difference_picture(drawn, shown).save(session.artifacts / f"{name}-difference.png")
        difference = measure(drawn, shown)
        print(f"{name}: {difference}")
        self.assertEqual(faults(difference), [], f"{difference}; see {session.artifacts}")

    def best_offset(self, session: ProgramSession, shown: Image) -> Tuple[float, Difference]:
        """The torus offset at which the preview matches `shown` best, and how well."""
        whole = Rect(0, 0, shown.width, shown.height)
        moved = scene_view.ClientView(shown, whole)
        at_home = scene_view.ClientView(self.preview(session, 0.0), whole)
        left_side = moved.extent(scene_view.is_torus_colour).left - at_home.extent(scene_view.is_torus_colour).left
        best = left_side / geometry.pixels_per_unit(geometry.CAMERA_START[2])
        step = OFFSET_STEP
        for _ in range(2):
            tried = [best + k * step for k in range(-OFFSET_STEPS, OFFSET_STEPS + 1)]
            differences = [measure(self.preview(session, x), shown) for x in tried]
            best, _ = max(zip(tried, differences), key=lambda tried_and_difference: tried_and_difference[1].psnr)
            step /= 5
        return best, measure(self.preview(session, best), shown)

    def test_start_view(self):
        session = self.start_program()
        self.expect_agreement(session, "start", self.shown(session, "start"), self.preview(session, 0.0))

    def test_torus_moved_by_the_right_arrow(self):
        session = self.start_program()
        self.shown(session, "start")
        session.hold_key("Right", HOLD_SECONDS)
        time.sleep(SETTLE_SECONDS)
        shown = self.shown(session, "moved")
        offset, _ = self.best_offset(session, shown)
        print(f"the torus moved {offset:.4f} to the right")
        self.assertGreater(offset, 0.0)
        self.expect_agreement(session, "moved", shown, self.preview(session, offset))
