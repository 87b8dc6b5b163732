"""The ZIP package, used the way a user uses it: unpacked into an empty folder it gives one folder
with the program and its data beside it, nothing else; started from there under Wine, the program
shows its window, reports nothing, and ends with exit code 0 when Alt+F4 closes the window."""

import argparse
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

import resource_checks
from packages import build_package, content_files, files_under
from wine_session import WineSession

WINDOW_TITLE = "ondrel_vask's KRV1784 Game"

arguments = argparse.Namespace()


class ZipPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="krv-zip-package-")
        cls.work_dir = Path(cls.work.name)
        archive = build_package(arguments.cpack, arguments.config, "ZIP", cls.work_dir / "package",
                                arguments.package_name)
        cls.unpacked = cls.work_dir / "unpacked"
        cls.unpacked.mkdir()
        with zipfile.ZipFile(archive) as opened:
            cls.entries = opened.namelist()
            opened.extractall(cls.unpacked)
        cls.program_folder = cls.unpacked / arguments.package_name

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_archive_holds_one_folder_named_like_the_package(self):
        self.assertEqual({entry.split("/")[0] for entry in self.entries}, {arguments.package_name})
        self.assertEqual([path.name for path in self.unpacked.iterdir()], [arguments.package_name])

    def test_folder_holds_the_program_and_its_data_and_nothing_else(self):
        self.assertTrue((self.program_folder / "data").is_dir())
        expected = {arguments.file_name} | {f"data/{path}" for path in content_files(arguments.data_dir)}
        self.assertEqual(files_under(self.program_folder), expected)

    def test_data_is_the_projects_content(self):
        for path in sorted(content_files(arguments.data_dir)):
            with self.subTest(file=path):
                self.assertEqual((self.program_folder / "data" / path).read_bytes(),
                                 (Path(arguments.data_dir) / path).read_bytes())

    def test_program_keeps_its_resources(self):
        self.assertEqual(resource_checks.list_resources(self.program_folder / arguments.file_name),
                         resource_checks.list_resources(arguments.built_executable))

    def test_program_runs_from_the_unpacked_folder_until_alt_f4(self):
        with WineSession(self.work_dir) as session:
            run = session.run_until_alt_f4("program", ["wine", arguments.file_name], WINDOW_TITLE,
                                           cwd=self.program_folder)
        self.assertTrue(run.was_up, "the window was gone or the program had ended before Alt+F4")
        self.assertEqual(run.exit_code, 0, run.process.output_tail())
        self.assertEqual(run.debugger_output(), [])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True, help="CPackConfig.cmake of the build tree")
    parser.add_argument("--package-name", required=True)
    parser.add_argument("--file-name", required=True, help="the program's file name")
    parser.add_argument("--built-executable", required=True)
    parser.add_argument("--data-dir", required=True, help="the project's data/ folder")
    known, unittest_arguments = parser.parse_known_args()
    vars(arguments).update(vars(known))
    unittest.main(argv=[sys.argv[0]] + unittest_arguments, verbosity=2)


if __name__ == "__main__":
    main()
