"""The shipped content against the same shapes finely tessellated, from every camera position of
a table that covers where the keys take a user: both drawn by krv_preview as the program draws
them, compared by harness.image_difference within the limits a person would not notice: the
start view pixel against pixel (UNNOTICEABLE, as its end-to-end test judges the program), every
other view with a position tolerance of one pixel (UNNOTICEABLE_WITHIN_A_PIXEL). Content with
too few triangles must fail: the even tessellation that the content had before, close up, and
the shipped content with the outline of the torus's hole let stray, with the torus moved near
the camera.

    PYTHONPATH=. python3 tools/content/tests/test_views_against_reference.py \\
        --content build/host-tools/content/krv_content --preview build/host-tools/preview/krv_preview \\
        --effects tools/content/effects.txt --data data --artifacts build/host-tools/views

ctest runs it as content_views_match_the_reference. Each view whose picture fails leaves the two
pictures and their amplified differences (PPM, pixel against pixel and within a pixel) in the
artifacts folder.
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
from typing import Dict, List, Sequence, Tuple

from harness.image_difference import (
    UNNOTICEABLE,
    UNNOTICEABLE_WITHIN_A_PIXEL,
    Difference,
    Limits,
    difference_picture,
    faults,
    measure,
)
from harness.images import Image

Point = Tuple[float, float, float]

# Drawing one view takes a fraction of a second; a tool that takes this long has hung.
TOOL_TIMEOUT = 60


@dataclasses.dataclass(frozen=True)
class View:
    name: str
    camera: Point
    torus: Point = (0.0, 0.0, 0.0)  # where the arrow keys have moved the torus
    limits: Limits = UNNOTICEABLE_WITHIN_A_PIXEL


# The camera starts at (0, 0, 10) looking along -z; A and D take it sideways, S and W back and
# forth, and its y never changes. The glass case's front is at z = 1.6: the table reaches from
# just outside it (2.6) back to 70, sideways to x = 5 and beyond, and has the torus moved by the
# arrows while the camera is close, in its case and out of it (half a unit up or down, up to one
# and a half sideways), as ContentParameters.h refines the content for.
VIEWS = [
    View("start", (0.0, 0.0, 10.0), limits=UNNOTICEABLE),
    View("nearer", (0.0, 0.0, 7.0)),
    View("close", (0.0, 0.0, 5.0)),
    View("closer", (0.0, 0.0, 4.0)),
    View("near the case", (0.0, 0.0, 3.0)),
    View("just outside the case", (0.0, 0.0, 2.6)),
    View("backed off", (0.0, 0.0, 15.0)),
    View("far back", (0.0, 0.0, 30.0)),
    View("farther back", (0.0, 0.0, 45.0)),
    View("beyond", (0.0, 0.0, 70.0)),
    View("right", (5.0, 0.0, 10.0)),
    View("left", (-5.0, 0.0, 10.0)),
    View("close and right", (5.0, 0.0, 5.0)),
    View("close and left", (-5.0, 0.0, 5.0)),
    View("just outside the case, a little right", (1.5, 0.0, 2.6)),
    View("just outside the case, a little left", (-1.5, 0.0, 2.6)),
    View("beside the case", (3.0, 0.0, 2.6)),
    View("near the case, a little right", (2.0, 0.0, 3.0)),
    View("closer and left", (-3.0, 0.0, 4.0)),
    View("farther back and right", (5.0, 0.0, 45.0)),
    View("far back and left", (-5.0, 0.0, 30.0)),
    View("nearer and a little left", (-1.5, 0.0, 8.0)),
    View("far to the right", (7.0, 0.0, 6.0)),
    View("torus out of its case", (0.0, 0.0, 10.0), (1.5, 0.5, 0.0)),
    View("torus out of its case, nearer", (0.0, 0.0, 6.5), (1.5, 0.5, 0.0)),
    View("torus left and down, close", (0.0, 0.0, 3.2), (-0.5, -0.5, 0.0)),
    View("torus down, just outside the case", (0.0, 0.0, 2.6), (0.0, -0.5, 0.0)),
    View("torus up, just outside the case", (0.0, 0.0, 2.6), (0.0, 0.5, 0.0)),
    View("torus right and up, just outside the case", (0.0, 0.0, 2.6), (0.3, 0.3, 0.0)),
    View("torus left and up, closer", (0.0, 0.0, 4.0), (-0.5, 0.3, 0.0)),
    View("torus and camera right, closer", (2.0, 0.0, 4.0), (1.2, -0.3, 0.0)),
    View("torus out of its case, near the case", (0.0, 0.0, 3.0), (1.5, 0.5, 0.0)),
    View("torus out of its case left and down, just outside the case", (0.0, 0.0, 2.6), (-1.5, -0.5, 0.0)),
    View("torus out of its case, the camera beside it", (2.0, 0.0, 2.6), (1.5, 0.0, 0.0)),
    View("torus out of its case left, the camera beside it", (-2.0, 0.0, 2.6), (-1.5, 0.5, 0.0)),
    View("torus right and down, the camera a little right", (1.0, 0.0, 3.0), (0.5, -0.5, 0.0)),
    View("torus right and down, the camera left", (-3.0, 0.0, 4.0), (0.8, -0.5, 0.0)),
    View("torus right and down, the camera far left", (-4.0, 0.0, 6.0), (0.8, -0.5, 0.0)),
    View("torus out of its case right and down, close", (2.0, 0.0, 3.2), (1.5, -0.5, 0.0)),
    View("torus left and up, the camera left, close", (-2.0, 0.0, 3.2), (-0.5, 0.5, 0.0)),
]

VIEWS_BY_NAME: Dict[str, View] = {view.name: view for view in VIEWS}

# Content that must fail, and the views of the table in which it must: the content as it was
# before it was refined, 4 974 triangles spread evenly, whose highlight streaks sideways close
# up; and the shipped content with the hole's outline let stray 4 pixels, whose lower edge of the
# hole is then a straight run two rows off the round one.
FAILING_CONTENT = {
    "coarse": ["close", "just outside the case", "torus left and down, close"],
    "coarse-hole": ["torus left and down, close", "torus down, just outside the case"],
}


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
    if done.stderr:
        # A note that the scene was drawn at fewer pixels: it would be compared blurred.
        raise AssertionError(f"{' '.join(command)} said: {done.stderr}")


def make_content(tessellation: str, folder: Path) -> Path:
    run([str(TOOLS.content), "--tessellation", tessellation, str(TOOLS.effects), str(folder)])
    return folder


def folder_name(view: View) -> str:
    return "".join(c if c.isalnum() else "-" for c in view.name)


def draw(tools: Tools, folder: Path, view: View, picture: Path) -> Image:
    torus = ",".join(repr(c) for c in view.torus)
    run([str(tools.preview), "--torus", torus, str(folder), str(picture), *(repr(c) for c in view.camera)])
    return Image.from_ppm(picture.read_bytes())


def reference_picture(scratch: Path, view: View) -> Path:
    return scratch / f"{folder_name(view)}-reference.ppm"


def draw_reference(tools: Tools, reference: Path, view: View, scratch: Path) -> None:
    global TOOLS
    TOOLS = tools
    draw(tools, reference, view, reference_picture(scratch, view))


def compare(tools: Tools, content: Path, view: View, scratch: Path) -> Tuple[Difference, Image, Image]:
    """How far the content's picture of one view differs from the reference's, drawn before, and
    both pictures."""
    global TOOLS
    TOOLS = tools
    expected = Image.from_ppm(reference_picture(scratch, view).read_bytes())
    actual = draw(tools, content, view, scratch / f"{folder_name(view)}-{content.name}.ppm")
    return measure(expected, actual, view.limits), expected, actual


def side_by_side(function, arguments: Sequence[tuple]) -> list:
    """function over the arguments in processes side by side: the measures are pure Python."""
    with concurrent.futures.ProcessPoolExecutor(max_workers=min(len(arguments), os.cpu_count() or 1)) as pool:
        return list(pool.map(function, *zip(*arguments)))


class ViewsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="krv-views-"))
        reference = make_content("reference", cls.scratch / "reference")
        side_by_side(draw_reference, [(TOOLS, reference, view, cls.scratch) for view in VIEWS])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def compare_views(self, content: Path, views: List[View]) -> Tuple[List[Difference], List[Tuple[Image, Image]]]:
        """Each view's difference, and its reference's and the content's pictures."""
        results = side_by_side(compare, [(TOOLS, content, view, self.scratch) for view in views])
        return [difference for difference, _, _ in results], [(expected, actual) for _, expected, actual in results]

    def keep(self, view: View, expected: Image, actual: Image) -> Path:
        folder = TOOLS.artifacts / folder_name(view)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "reference.ppm").write_bytes(expected.to_ppm())
        (folder / "content.ppm").write_bytes(actual.to_ppm())
        (folder / "difference.ppm").write_bytes(difference_picture(expected, actual).to_ppm())
        within = difference_picture(expected, actual, limits=UNNOTICEABLE_WITHIN_A_PIXEL)
        (folder / "difference-within-a-pixel.ppm").write_bytes(within.to_ppm())
        return folder

    def test_shipped_content_matches_from_every_view(self):
        differences, pictures = self.compare_views(TOOLS.data, VIEWS)
        for view, difference, (expected, actual) in zip(VIEWS, differences, pictures):
            print(f"{view.name}: {difference}")
            with self.subTest(view=view.name, camera=view.camera, torus=view.torus):
                found = faults(difference, view.limits)
                if found:
                    self.fail(f"{difference}: {'; '.join(found)}; see {self.keep(view, expected, actual)}")

    def test_content_with_too_few_triangles_fails(self):
        for tessellation, names in FAILING_CONTENT.items():
            content = make_content(tessellation, self.scratch / tessellation)
            views = [VIEWS_BY_NAME[name] for name in names]
            differences, _ = self.compare_views(content, views)
            for view, difference in zip(views, differences):
                print(f"{tessellation}, {view.name}: {difference}")
                with self.subTest(content=tessellation, view=view.name):
                    self.assertNotEqual(faults(difference, view.limits), [], str(difference))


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
