"""Real models, converted with the host-built krvmesh into data/torus.mesh of a copy of data/, take
the torus's place on screen: one each of Wavefront OBJ, glTF 2.0 and PLY from Assimp's test models
(Debian's assimp-testmodels), each in a pure colour of its own. None of them has vertex colours: the
OBJ spider takes the colour of its materials from an .mtl file written here, the glTF box the base
colour of its material, and the PLY figure, which has no materials, the --colour colour. The program
must draw the model in the middle of the client area, where the torus sits, and report nothing.

Needs krvmesh (scripts/host-tools.sh builds it into build/host-tools; ctest passes its path). The
tests skip without it, unless KRV_REQUIRE_HOST_TOOLS=1 (scripts/test.sh, which builds the host
tools first, sets it), when they fail.
"""

import os
import shutil
import unittest
from pathlib import Path
from typing import Tuple

from harness.images import Rect
from harness.processes import run_command
from harness.program_session import copy_program_data
from harness.program_test_case import ProgramTestCase
from harness.settings import SETTINGS

# The model's largest extent after --fit: the torus is 2.7 across and sits inside the glass case.
FIT_SIZE = "2"

# The middle of the client area: the origin, where the torus sits, is drawn at its centre. Each
# model, fitted to 2 units, covers much of this square; the shipped torus shows its hole there.
MIDDLE_HALF_SIZE = 30
LEAST_MODEL_PIXELS = 500

# A pixel shows a pure colour when each of its channels that the colour has at full exceeds every
# other channel by this much. The glass case in front of the model (pale blue, alpha 0.38) tints
# it; the depth cue darkens it a little.
DOMINANCE = 80
PRIMARIES = {"red": (255, 0, 0), "green": (0, 255, 0), "blue": (0, 0, 255)}

# The materials that OBJ/spider.obj uses from its .mtl file.
SPIDER_MATERIALS = ("Skin", "Brusttex", "HLeibTex", "BeinTex", "Augentex")


def shows(colour: Tuple[int, int, int]):
    full = [channel for channel in range(3) if colour[channel] == 255]
    empty = [channel for channel in range(3) if colour[channel] == 0]
    return lambda pixel: min(pixel[c] for c in full) - max(pixel[c] for c in empty) >= DOMINANCE


class ImportedModelTest(ProgramTestCase):
    def setUp(self):
        missing = []
        if not SETTINGS.krvmesh.is_file():
            missing.append(f"krvmesh is not built at {SETTINGS.krvmesh}: run scripts/host-tools.sh first")
        if not SETTINGS.test_models.is_dir():
            missing.append(f"Assimp's test models are not installed in {SETTINGS.test_models} "
                           "(apt-get install assimp-testmodels)")
        if missing and os.environ.get("KRV_REQUIRE_HOST_TOOLS") == "1":
            self.fail("; ".join(missing))
        if missing:
            self.skipTest("; ".join(missing))

    def import_as_torus(self, work: Path, model: Path, given_colour: str, colours_line: str):
        """Converts the model into data/torus.mesh of a copy of data/ in the working folder, with
        the given --colour; its summary must say where the colours came from."""
        data = copy_program_data(work)
        colour = PRIMARIES[given_colour]
        completed = run_command(
            [str(SETTINGS.krvmesh), "import", str(model), str(data / "torus.mesh"), "--fit", FIT_SIZE,
             "--colour", ",".join(map(str, colour + (255,)))],
            timeout=120, check=False)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertIn(colours_line, completed.stdout.splitlines()[0])
        self.assertIn(f'Wrote "{data / "torus.mesh"}"', completed.stdout)

    def assertDrawnInTheMiddle(self, work: Path, colour_name: str):
        session = self.start_program(work)
        # Start-up runs once the window is there; give it a moment to draw and to report, if it would.
        session.program.wait_until_running_for(3.0)
        shot = session.screenshot(colour_name)

        centre_x, centre_y = session.client_area_on_screen().centre
        middle = Rect(centre_x - MIDDLE_HALF_SIZE, centre_y - MIDDLE_HALF_SIZE,
                              centre_x + MIDDLE_HALF_SIZE + 1, centre_y + MIDDLE_HALF_SIZE + 1)
        for name, colour in PRIMARIES.items():
            count = shot.count_pixels(middle, shows(colour))
            with self.subTest(colour=name):
                if name == colour_name:
                    self.assertGreaterEqual(count, LEAST_MODEL_PIXELS, f"the {name} model is not in the middle")
                else:
                    # Neither the torus's hues nor another colour: only the model is there.
                    self.assertEqual(count, 0, f"{count} {name} pixels in the middle")

        self.assertIsNone(session.probe.dialog(), "a message box is open")
        self.assertEqual(session.program.debugger_output(), [])
        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0)

    def test_wavefront_obj_spider(self):
        # The spider's own .mtl file is replaced by one that makes all its materials pure green.
        work = self.temporary_folder()
        model = work / "spider.obj"
        shutil.copyfile(SETTINGS.test_models / "OBJ" / "spider.obj", model)
        (work / "spider.mtl").write_text("".join(f"newmtl {name}\nKd 0 1 0\n" for name in SPIDER_MATERIALS))
        self.import_as_torus(work, model, "red", "material colours from the model")
        self.assertDrawnInTheMiddle(work, "green")

    def test_gltf2_binary_box(self):
        # Its one material, "Red", has the base colour 0.8, 0, 0.
        work = self.temporary_folder()
        self.import_as_torus(work, SETTINGS.test_models / "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb",
                             "blue", "material colours from the model")
        self.assertDrawnInTheMiddle(work, "red")

    def test_ply_wuson(self):
        work = self.temporary_folder()
        self.import_as_torus(work, SETTINGS.test_models / "PLY/Wuson.ply", "blue", "colour 0,0,255,255")
        self.assertDrawnInTheMiddle(work, "blue")


if __name__ == "__main__":
    unittest.main()
