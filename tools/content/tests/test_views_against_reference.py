"""The shipped content against the same shapes finely tessellated, from every camera position of
a table that covers where the keys take a user: both drawn by krv_preview as the program draws
them, compared by harness.image_difference within the limits a person would not notice (the
start view's). The content that the shipped one replaced, as evenly tessellated, must fail close
up, so that the table is seen to catch content with too few triangles.

    PYTHONPATH=. python3 tools/content/tests/test_views_against_reference.py \\
        --content build/host-tools/content/krv_content --preview build/host-tools/preview/krv_preview \\
        --effects tools/content/effects.txt --data data --artifacts build/host-tools/views

ctest runs it as content_views_match_the_reference. Each view whose picture fails leaves the two
pictures and their amplified difference (PPM) in the artifacts folder.
"""

import argparse
import concurrent.futures
import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from typing import List, Tuple

from harness.image_difference import Difference, difference_picture, faults, measure
from harness.images import Image

Point = Tuple[float, float, float]

# Drawing one view takes a fraction of a second; a tool that takes this long has hung.
TOOL_TIMEOUT = 60


@dataclasses.dataclass(frozen=True)
class View:
    name: str
    camera: Point
    torus: Point = (0.0, 0.0, 0.0)  # where the arrow keys have moved the torus


# The camera starts at (0, 0, 10) looking along -z; A and D take it sideways, S and W back and
# forth. The arrow keys move the torus in x and y. The content is refined for cameras from
# x = -4 to 4 and z = 5 to 30 (ContentParameters.h), and the table covers the reach it meets the
# limits in: that whole box with the torus at home (its corners and edges, the start), and with
# the torus moved by the arrows, out of its case too, from z = 6 on (6.5 out of its case).
# tools/content/README.md gives the views just outside, which do not meet them.
VIEWS = [
    View("start", (0.0, 0.0, 10.0)),
    View("close", (0.0, 0.0, 5.0)),
    View("between the start and close", (0.0, 0.0, 7.0)),
    View("backed off", (0.0, 0.0, 15.0)),
    View("far back", (0.0, 0.0, 30.0)),
    View("right", (4.0, 0.0, 10.0)),
    View("left", (-4.0, 0.0, 10.0)),
    View("close and right", (4.0, 0.0, 5.0)),
    View("close and left", (-4.0, 0.0, 5.0)),
    View("close and a little right", (2.0, 0.0, 5.0)),
    View("near and a little left", (-1.5, 0.0, 8.0)),
    View("backed off and right", (4.0, 0.0, 15.0)),
    View("far back and left", (-4.0, 0.0, 30.0)),
    View("torus out of its case", (0.0, 0.0, 10.0), (1.5, 0.5, 0.0)),
    View("torus out of its case, near", (0.0, 0.0, 6.5), (1.5, 0.5, 0.0)),
    View("torus moved, near", (0.0, 0.0, 6.0), (-0.5, 0.3, 0.0)),
    View("torus and camera moved right", (2.0, 0.0, 6.0), (1.2, -0.3, 0.0)),
    View("torus moved, near and left", (-4.0, 0.0, 6.0), (0.8, -0.5, 0.0)),
]

# The content as it was before: 4 974 triangles spread evenly, near the reference's picture from
# the start, far from it from here.
COARSE_FAILS_AT = View("close", (0.0, 0.0, 5.0))


@dataclasses.dataclass
class Tools:
    content: Path
    preview: Path
    effects: Path
    data: Path
    artifacts: Path


TOOLS: Tools


def run(command: List[str]) -> None:
    done = subprocess.run(command, capture_output=True, text=True, timeout=TOOL_TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} ended with {done.returncode}: {done.stderr}")


def make_content(tessellation: str, folder: Path) -> Path:
    run([str(TOOLS.content), "--tessellation", tessellation, str(TOOLS.effects), str(folder)])
    return folder


def draw(folder: Path, view: View, picture: Path) -> Image:
    torus = ",".join(repr(c) for c in view.torus)
    run([str(TOOLS.preview), "--torus", torus, str(folder), str(picture), *(repr(c) for c in view.camera)])
    return Image.from_ppm(picture.read_bytes())


def folder_name(view: View) -> str:
    return "".join(c if c.isalnum() else "-" for c in view.name)


def compare(tools: Tools, reference: Path, content: Path, view: View, scratch: Path) -> Tuple[Difference, Image, Image]:
    """Both folders' pictures of one view and how far the content's differs."""
    global TOOLS
    TOOLS = tools
    expected = draw(reference, view, scratch / f"{folder_name(view)}-reference.ppm")
    actual = draw(content, view, scratch / f"{folder_name(view)}-{content.name}.ppm")
    return measure(expected, actual), expected, actual


class ViewsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="krv-views-"))
        cls.reference = make_content("reference", cls.scratch / "reference")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def keep(self, view: View, expected: Image, actual: Image) -> Path:
        folder = TOOLS.artifacts / folder_name(view)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "reference.ppm").write_bytes(expected.to_ppm())
        (folder / "content.ppm").write_bytes(actual.to_ppm())
        (folder / "difference.ppm").write_bytes(difference_picture(expected, actual).to_ppm())
        return folder

    def test_shipped_content_matches_from_every_view(self):
        # The measures are pure Python: the views are compared in processes side by side.
        with concurrent.futures.ProcessPoolExecutor(max_workers=min(len(VIEWS), os.cpu_count() or 1)) as pool:
            results = list(
                pool.map(compare, *zip(*((TOOLS, self.reference, TOOLS.data, view, self.scratch) for view in VIEWS)))
            )
        for view, (difference, expected, actual) in zip(VIEWS, results):
            print(f"{view.name}: {difference}")
            with self.subTest(view=view.name, camera=view.camera, torus=view.torus):
                found = faults(difference)
                if found:
                    found.append(f"see {self.keep(view, expected, actual)}")
                self.assertEqual(found, [], str(difference))

    def test_coarse_content_fails_close_up(self):
        coarse = make_content("coarse", self.scratch / "coarse")
        difference, _, _ = compare(TOOLS, self.reference, coarse, COARSE_FAILS_AT, self.scratch)
        self.assertNotEqual(faults(difference), [], str(difference))


def main() -> int:
    global TOOLS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--content", type=Path, required=True, help="krv_content")
    parser.add_argument("--preview", type=Path, required=True, help="krv_preview")
    parser.add_argument("--effects", type=Path, required=True, help="the effects description")
    parser.add_argument("--data", type=Path, required=True, help="the shipped content folder")
    parser.add_argument("--artifacts", type=Path, required=True, help="where failing views leave their pictures")
    options, rest = parser.parse_known_args()
    TOOLS = Tools(options.content, options.preview, options.effects, options.data, options.artifacts)
    shutil.rmtree(TOOLS.artifacts, ignore_errors=True)
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
