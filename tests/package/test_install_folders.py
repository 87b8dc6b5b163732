"""The installer given the install folder with /D=, as a user gives it, under Wine in a prefix with
a drive C: of its own: the program goes into that folder, and the uninstaller takes away the
folders that the installation made for it and leaves those that were there before, the install
folder itself among them, and a publisher's key that was there before. A folder whose name holds
spaces is given through cmd, the way the README shows."""

import argparse
import shutil
import tempfile
from pathlib import Path

from packages import PackagedProgramTestCase, build_package, files_under, package_test_options, run_tests
from packages import program_and_content_files
from test_installer import UNINSTALLER_NAME, publisher_keys, uninstall_entry

# The installer on drive C:, where a command line for cmd can name it without spaces.
SETUP_PATH = "C:\\KRV1784-setup.exe"
CMD = "C:\\windows\\system32\\cmd.exe"
REG = "C:\\windows\\system32\\reg.exe"

arguments = argparse.Namespace()


class InstallFolderTest(PackagedProgramTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="krv-install-folders-")
        cls.addClassCleanup(work.cleanup)
        cls.work_dir = Path(work.name)
        installer = build_package(
            arguments.cpack, arguments.config, "NSIS", cls.work_dir / "package", arguments.package_name
        )
        cls.wine = cls.start_wine_for_class(own_drive_c=True)
        shutil.copy(installer, cls.wine.unix_path(SETUP_PATH))

    def run_to_end(self, name: str, program: str, *program_arguments: str) -> None:
        """Runs a program under Wine to its end, and everything it started; fails unless it ended
        with exit code 0."""
        log = self.class_artifacts_folder() / f"{self._testMethodName}-{name}.log"
        ended = self.wine.run_to_end(program, *program_arguments, working_directory=self.work_dir, stderr_path=log)
        self.assertEqual(ended.exit_code, 0, f"the {name} failed:\n{ended.log()}")
        self.wine.wait_for_programs_to_end()

    def install_and_uninstall(self, folder: str, *, through_cmd: bool = False) -> None:
        """Installs silently into `folder` (a path on drive C:), checks that the program is there,
        then uninstalls it silently and checks that it has gone, its uninstall entry too."""
        if through_cmd:
            # NOTE: Wine quotes an argument that holds a space, and NSIS ignores a quoted /D=, so
            # the whole command line goes to cmd as one argument, which it runs as it stands.
            self.run_to_end("installer", CMD, "/c", f"{SETUP_PATH} /S /D={folder}")
        else:
            self.run_to_end("installer", SETUP_PATH, "/S", f"/D={folder}")
        installed = self.wine.unix_path(folder)
        expected = program_and_content_files(arguments.file_name, arguments.data_dir) | {UNINSTALLER_NAME}
        self.assertEqual(files_under(installed), expected)
        self.run_to_end("uninstaller", f"{folder}\\{UNINSTALLER_NAME}", "/S")
        self.assertEqual(files_under(installed) if installed.exists() else set(), set(), "left behind")
        self.assertIsNone(uninstall_entry(self.wine.registry(), arguments.product))

    def existing_folder(self, name: str) -> Path:
        folder = self.wine.drive_c / name
        folder.mkdir()
        return folder

    def test_new_parent_folders_go_too(self):
        self.install_and_uninstall("C:\\KrvNew\\Games\\KRV1784")
        self.assertFalse((self.wine.drive_c / "KrvNew").exists(), "the new folders were left")

    def test_a_parent_folder_from_before_stays(self):
        before = self.existing_folder("KrvBefore")
        self.install_and_uninstall("C:\\KrvBefore\\Games\\KRV1784")
        self.assertTrue(before.is_dir(), "the folder that was there before has gone")
        self.assertEqual(list(before.iterdir()), [], "the new folder inside it was left")

    def test_an_install_folder_from_before_stays(self):
        before = self.existing_folder("KrvReady")
        self.install_and_uninstall("C:\\KrvReady")
        self.assertTrue(before.is_dir(), "the install folder that was there before has gone")
        self.assertEqual(list(before.iterdir()), [])

    def test_a_folder_with_spaces_through_cmd(self):
        self.install_and_uninstall("C:\\My Games\\KRV 1784", through_cmd=True)
        self.assertFalse((self.wine.drive_c / "My Games").exists(), "the new folders were left")

    def test_a_publisher_key_from_before_stays(self):
        key = f"HKLM\\Software\\WOW6432Node\\{arguments.vendor}"
        self.run_to_end("reg", REG, "add", key, "/f")
        self.addCleanup(self.run_to_end, "reg-delete", REG, "delete", key, "/f")
        self.install_and_uninstall("C:\\KrvKeyed\\KRV1784")
        self.assertEqual(len(publisher_keys(self.wine.registry(), arguments.vendor)), 1, "the key has gone")


def main():
    parser = package_test_options(__doc__)
    parser.add_argument("--product", required=True, help="the product's name, as the installer registers it")
    parser.add_argument("--vendor", required=True)
    run_tests(parser, arguments)


if __name__ == "__main__":
    main()
