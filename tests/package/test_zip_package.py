"""The ZIP package, used the way a user uses it: unpacked into an empty folder it gives one folder
with the program and its data beside it, nothing else; started from there under Wine, the program
finds its data (it shows the scene and reports nothing) and ends with exit code 0 when Alt+F4
closes the window."""

import argparse
import tempfile
import zipfile
from pathlib import Path

import resource_checks
from packages import (
    PackagedProgramTestCase,
    build_package,
    files_under,
    package_test_options,
    program_and_content_files,
    run_tests,
)

arguments = argparse.Namespace()


class ZipPackageTest(PackagedProgramTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="krv-zip-package-")
        cls.addClassCleanup(work.cleanup)
        work_dir = Path(work.name)
        archive = build_package(
            arguments.cpack, arguments.config, "ZIP", work_dir / "package", arguments.package_name
        )
        cls.unpacked = work_dir / "unpacked"
        cls.unpacked.mkdir()
        with zipfile.ZipFile(archive) as opened:
            cls.entries = opened.namelist()
            opened.extractall(cls.unpacked)
        cls.program_folder = cls.unpacked / arguments.package_name

    def test_archive_holds_one_folder(self):
        self.assertEqual({entry.split("/")[0] for entry in self.entries}, {arguments.package_name})
        self.assertEqual([path.name for path in self.unpacked.iterdir()], [arguments.package_name])

    def test_folder_holds_program_and_data_only(self):
        self.assertTrue((self.program_folder / "data").is_dir())
        expected = program_and_content_files(arguments.file_name, arguments.data_dir)
        self.assertEqual(files_under(self.program_folder), expected)

    def test_data_is_the_projects_content(self):
        self.assertHoldsTheContent(self.program_folder / "data", arguments.data_dir)

    def test_program_keeps_its_resources(self):
        self.assertEqual(
            resource_checks.list_resources(self.program_folder / arguments.file_name),
            resource_checks.list_resources(arguments.built_executable),
        )

    def test_program_runs_where_unpacked(self):
        session = self.start_program(self.program_folder, program=self.program_folder / arguments.file_name)
        self.assertRunsShowingTheSceneUntilAltF4(session)


def main():
    parser = package_test_options(__doc__)
    parser.add_argument("--built-executable", required=True)
    run_tests(parser, arguments)


if __name__ == "__main__":
    main()
