"""The build's shader check (cmake/CheckEffectShaders.cmake): the shipped effects' shaders pass, and
broken copies of them fail with a message that names the shader, its effect and the reason.

    python3 test_shader_check.py --cmake CMAKE --validator GLSLANGVALIDATOR --source-root REPOSITORY
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

settings = argparse.Namespace()

FRAGMENT = "data/shaders/mesheffect.frag"
VERTEX = "data/shaders/mesheffect.vert"


# NOTE: the effect files are written here byte by byte, not with the formats' writer
# (EncodeEffectFile): this test runs in the program's build, where no host tool is built, and what
# it checks is the build's own reading of the layout, which it must also give files that the
# writer refuses to make.
def effect_bytes(fragment: str, vertex: str, render_states: int = 0x0E) -> bytes:
    return fragment.encode() + b"\0" + vertex.encode() + b"\0" + bytes([render_states])


# Files the program refuses (ParseEffectFile): the build refuses each, before any shader is read.
REFUSED_LAYOUTS = {
    "empty": b"",
    "no_nul_byte": FRAGMENT.encode(),
    "one_path_only": FRAGMENT.encode() + b"\0" + VERTEX.encode(),
}


class ShaderCheckTest(unittest.TestCase):
    def setUp(self):
        # A content root laid out as the program's working folder, with copies of the shaders.
        self.root = Path(tempfile.mkdtemp(prefix="krv-shader-check-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        shutil.copytree(settings.source_root / "data" / "shaders", self.root / "data" / "shaders")

    def shader(self, path: str) -> Path:
        return self.root / path

    def edit(self, path: str, old: str, new: str) -> None:
        text = self.shader(path).read_text()
        self.assertIn(old, text, f"{path} no longer holds the text this test changes")
        self.shader(path).write_text(text.replace(old, new))

    def check(self, effect: Path, content_root: Path = None):
        stamp = self.root / "checked.stamp"
        stamp.unlink(missing_ok=True)
        completed = subprocess.run(
            [str(settings.cmake), f"-DVALIDATOR={settings.validator}", f"-DEFFECT={effect}",
             f"-DCONTENT_ROOT={content_root or self.root}", f"-DSCRATCH={self.root / 'scratch'}",
             f"-DSTAMP={stamp}", "-P", str(settings.source_root / "cmake" / "CheckEffectShaders.cmake")],
            capture_output=True, text=True, timeout=60)
        return completed, stamp.exists()

    def write_effect(self, contents: bytes) -> Path:
        effect = self.root / "data" / "test.effect"
        effect.write_bytes(contents)
        return effect

    def assertRejected(self, effect: Path, *reasons: str) -> None:
        completed, stamped = self.check(effect)
        self.assertNotEqual(completed.returncode, 0, completed.stderr)
        self.assertFalse(stamped, "a failed check must leave no stamp")
        for reason in reasons:
            self.assertIn(reason, completed.stderr)
        # CMake rewraps the closing error line.
        self.assertIn(f"The shaders of {effect} do not pass the check", " ".join(completed.stderr.split()))

    def test_the_shipped_effects_pass(self):
        effects = sorted((settings.source_root / "data").glob("*.effect"))
        self.assertEqual(len(effects), 2)
        for effect in effects:
            with self.subTest(effect=effect.name):
                completed, stamped = self.check(effect, settings.source_root)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertTrue(stamped)

    def test_unchanged_copies_pass(self):
        completed, stamped = self.check(self.write_effect(effect_bytes(FRAGMENT, VERTEX)))
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertTrue(stamped)

    def test_an_undeclared_identifier_fails_the_fragment_shader(self):
        self.edit(FRAGMENT, "o_colour = vec4(", "o_colour = undeclaredValue * vec4(")
        effect = self.write_effect(effect_bytes(FRAGMENT, VERTEX))
        self.assertRejected(effect, f"{FRAGMENT}, the fragment shader of {effect}, does not compile:",
                            "'undeclaredValue' : undeclared identifier")

    def test_attribute_locations_need_the_extension_under_glsl_1_30(self):
        self.edit(VERTEX, "#extension GL_ARB_explicit_attrib_location : require", "")
        effect = self.write_effect(effect_bytes(FRAGMENT, VERTEX))
        self.assertRejected(effect, f"{VERTEX}, the vertex shader of {effect}, does not compile:")

    def test_each_source_is_compiled_as_the_stage_the_effect_gives_it(self):
        effect = self.write_effect(effect_bytes(VERTEX, FRAGMENT))
        self.assertRejected(effect, f"{VERTEX}, the fragment shader of {effect}, does not compile:",
                            f"{FRAGMENT}, the vertex shader of {effect}, does not compile:")

    def test_stages_that_disagree_on_a_varying_do_not_link(self):
        self.edit(FRAGMENT, "in vec4 v_colour;", "in vec3 v_colour;")
        self.edit(FRAGMENT, "v_colour.rgb", "v_colour")
        effect = self.write_effect(effect_bytes(FRAGMENT, VERTEX))
        self.assertRejected(effect, f"The shaders of {effect} ({FRAGMENT} and {VERTEX}) do not link:",
                            "Types must match")

    def test_a_missing_shader_is_named(self):
        effect = self.write_effect(effect_bytes("data/shaders/missing.frag", VERTEX))
        self.assertRejected(effect, f"data/shaders/missing.frag, the fragment shader of {effect}, does not exist")

    def test_a_file_without_both_paths_is_refused(self):
        for name, contents in REFUSED_LAYOUTS.items():
            with self.subTest(name):
                effect = self.write_effect(contents)
                completed, stamped = self.check(effect)
                self.assertNotEqual(completed.returncode, 0)
                self.assertFalse(stamped)
                self.assertIn(f"{effect}: the effect file does not hold two NUL-terminated shader paths",
                              completed.stderr)

    def test_what_follows_the_render_state_byte_is_ignored(self):
        completed, stamped = self.check(self.write_effect(effect_bytes(FRAGMENT, VERTEX) + b"data/x.frag\0\xff"))
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertTrue(stamped)

    def test_paths_that_hold_a_semicolon_are_read_whole(self):
        # A CMake list would split such a path in two.
        fragment, vertex = "data/shaders/mesh;effect.frag", "data/shaders/mesh;effect.vert"
        shutil.copy(self.shader(FRAGMENT), self.shader(fragment))
        shutil.copy(self.shader(VERTEX), self.shader(vertex))
        completed, stamped = self.check(self.write_effect(effect_bytes(fragment, vertex)))
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertTrue(stamped)
        self.edit(fragment, "o_colour = vec4(", "o_colour = undeclaredValue * vec4(")
        effect = self.write_effect(effect_bytes(fragment, vertex))
        self.assertRejected(effect, f"{fragment}, the fragment shader of {effect}, does not compile:")

    def test_an_effect_without_its_render_state_byte_is_refused(self):
        effect = self.write_effect(effect_bytes(FRAGMENT, VERTEX)[:-1])
        completed, stamped = self.check(effect)
        self.assertNotEqual(completed.returncode, 0)
        self.assertFalse(stamped)
        self.assertIn(f"{effect}: the effect file ends without its render-state byte", completed.stderr)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cmake", type=Path, required=True)
    parser.add_argument("--validator", type=Path, required=True)
    parser.add_argument("--source-root", type=Path, required=True)
    options, remaining = parser.parse_known_args()
    vars(settings).update(vars(options))
    program = unittest.main(argv=[sys.argv[0]] + remaining, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
