"""Runs end-to-end test cases (unittest names such as test_quitting.QuitTest) against a build.

    python3 tests/e2e/run_e2e_test.py [--program EXE] [--window-probe EXE] [--debug-output-sample EXE]
                            [--report-box-sample EXE] [--artifacts FOLDER] [--krvmesh PROGRAM]
                            [--krv-preview PROGRAM] [--test-models FOLDER] TEST_NAME...

ctest passes the paths of the build; without them the mingw-i686 build tree is used.
"""

import argparse
import sys
import unittest
from pathlib import Path

# The harness lives at the top of the tree: found from here, this runs from any folder with no
# PYTHONPATH.
sys.path.insert(0, str(Path(__file__).resolve().parents[2]))

from harness.settings import SETTINGS


def main() -> int:
    parser = argparse.ArgumentParser(prog="tests/e2e/run_e2e_test.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=Path, default=SETTINGS.program)
    parser.add_argument("--window-probe", type=Path, default=SETTINGS.window_probe)
    parser.add_argument("--debug-output-sample", type=Path, default=SETTINGS.debug_output_sample)
    parser.add_argument("--report-box-sample", type=Path, default=SETTINGS.report_box_sample)
    parser.add_argument("--artifacts", type=Path, default=SETTINGS.artifacts)
    parser.add_argument("--krvmesh", type=Path, default=SETTINGS.krvmesh)
    parser.add_argument("--krv-preview", type=Path, default=SETTINGS.krv_preview)
    parser.add_argument("--test-models", type=Path, default=SETTINGS.test_models)
    # NOTE: "*", not "+": argparse would name the missing test names before an unknown option.
    parser.add_argument("tests", nargs="*", metavar="TEST_NAME",
                        help="unittest names: module, module.Class or module.Class.method")
    options = parser.parse_args()
    if not options.tests:
        parser.error("expected at least one TEST_NAME")

    SETTINGS.program = options.program
    SETTINGS.window_probe = options.window_probe
    SETTINGS.debug_output_sample = options.debug_output_sample
    SETTINGS.report_box_sample = options.report_box_sample
    SETTINGS.artifacts = options.artifacts
    SETTINGS.krvmesh = options.krvmesh
    SETTINGS.krv_preview = options.krv_preview
    SETTINGS.test_models = options.test_models

    suite = unittest.defaultTestLoader.loadTestsFromNames(options.tests)
    if suite.countTestCases() == 0:
        print(f"no test case matches {' '.join(options.tests)}", file=sys.stderr)
        return 1
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
