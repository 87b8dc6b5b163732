"""The program on a context that Mesa holds back to what older drivers give: OpenGL 3.0 and GLSL
1.30 without GL_ARB_ES2_compatibility, as OpenGL 3.x drivers before 4.1 are, which do not know
the query whether shaders can be compiled. It starts without a report, shows its scene as on the
context Mesa gives by default, and Alt+F4 ends it with exit code 0.
"""

import time
import unittest

import scene_view
import test_scene
from harness.program_test_case import ProgramTestCase

# NOTE: Mesa's shader cache takes a source that it compiled once, under any settings, for
# compiled and compiles it only at the link: the cache stays off, so that the shaders are
# compiled for this context.
HELD_BACK_OPENGL = {
    "MESA_GL_VERSION_OVERRIDE": "3.0",
    "MESA_GLSL_VERSION_OVERRIDE": "130",
    "MESA_EXTENSION_OVERRIDE": "-GL_ARB_ES2_compatibility",
    "MESA_SHADER_CACHE_DISABLE": "true",
}

# How long the program runs its frames before it is looked at again for a late report.
RUNNING_SECONDS = 2.0


class HeldBackSceneTest(test_scene.SceneTest):
    """Every probe of the scene test, on the held-back context."""

    ENVIRONMENT = HELD_BACK_OPENGL


class HeldBackStartTest(ProgramTestCase):
    def test_the_scene_shows_without_a_report(self):
        session = self.start_program(environment=HELD_BACK_OPENGL)
        area = session.client_area_on_screen()
        view = scene_view.wait_for_first_frame(session, area)
        self.assertIsNotNone(view.extent(scene_view.is_torus_colour), "no torus in the picture")

        time.sleep(RUNNING_SECONDS)
        self.assertIsNone(session.probe.dialog(), "a report's box is open")
        self.assertEqual(session.program.debugger_output(), [])
        self.assertTrue(session.program.is_running(), "the program ended")

        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0)
        self.assertEqual(session.program.debugger_output(), [], "shutting down reported something")


if __name__ == "__main__":
    unittest.main()
