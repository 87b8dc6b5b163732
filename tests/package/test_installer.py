"""The NSIS installer, used the way a user uses it, under Wine in a prefix with a drive C: of its
own: it installs the program with its data beside it into Program Files and registers it with
Windows, with its size; its Start Menu shortcut starts the program in the install folder (where
the program finds data/), the program started as it says shows the scene until Alt+F4, and the
uninstaller takes away everything the installer put there."""

import argparse
import tempfile
import unittest
from pathlib import Path

from packages import (
    PackagedProgramTestCase,
    build_package,
    files_under,
    package_test_options,
    program_and_content_files,
    run_tests,
)

# packages has put tests/e2e, where the harness lives, on the import path.
from harness.shortcut_files import read_shell_link  # noqa: E402

UNINSTALLER_NAME = "Uninstall.exe"
UNINSTALL_SHORTCUT_NAME = "Uninstall.lnk"

arguments = argparse.Namespace()


def uninstall_entry(registry, product):
    """The values of the product's key under ...\\Uninstall (in the native or the 32-bit view) in
    a registry as `WineServer.registry` gives it, or None when there is no such key."""
    wanted = f"\\uninstall\\{product}".lower()
    return next((values for key, values in registry.items() if key.lower().endswith(wanted)), None)


def product_keys(registry, product):
    """The keys named after the product: its uninstall entry, and the one that keeps the install
    folder for the next installation (under the vendor's key)."""
    return sorted(key for key in registry if key.lower().endswith(f"\\{product}".lower()))


def publisher_keys(registry, vendor):
    """The vendor's keys under Software (in the native or the 32-bit view), which hold the
    product's key."""
    # NOTE: Wine's registry files hold a key that has subkeys and no values only as the start
    # of its subkeys' paths.
    wanted = [f"software\\{vendor}".lower(), f"software\\wow6432node\\{vendor}".lower()]
    return sorted(
        {key[: len(name)] for key in registry for name in wanted if f"{key.lower()}\\".startswith(f"{name}\\")}
    )


class InstallerTest(PackagedProgramTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="krv-installer-")
        cls.addClassCleanup(work.cleanup)
        cls.work_dir = Path(work.name)
        installer = build_package(
            arguments.cpack, arguments.config, "NSIS", cls.work_dir / "package", arguments.package_name
        )
        cls.wine = cls.start_wine_for_class(own_drive_c=True)
        cls.run_silently("installer", installer)
        cls.install_folder = cls.wine.drive_c / arguments.program_files / arguments.product

    @classmethod
    def run_silently(cls, name, program):
        """Runs an installer or uninstaller with /S to its end and waits for everything it started
        (the registry is written then); fails unless it ended with exit code 0."""
        ended = cls.wine.run_to_end(
            program,
            "/S",
            working_directory=cls.work_dir,
            stderr_path=cls.class_artifacts_folder() / f"{name}-stderr.log",
        )
        if ended.exit_code != 0:
            raise AssertionError(f"the {name} ended with exit code {ended.exit_code}:\n{ended.log()}")
        cls.wine.wait_for_programs_to_end()

    def start_menu_folders(self):
        """The product's folders in the Start Menu, for any user."""
        return [
            path
            for path in self.wine.drive_c.rglob(arguments.product)
            if path.is_dir() and "Start Menu/Programs/" in path.as_posix()
        ]

    def start_menu_shortcuts(self):
        """The program's shortcuts in a Start Menu folder of the product, for any user."""
        return [
            shortcut
            for folder in self.start_menu_folders()
            for shortcut in [folder / f"{arguments.product}.lnk"]
            if shortcut.is_file()
        ]

    def the_shortcut(self):
        shortcuts = self.start_menu_shortcuts()
        self.assertEqual(len(shortcuts), 1, f"shortcuts found: {shortcuts}")
        return read_shell_link(shortcuts[0].read_bytes())

    def registry_entry(self):
        return uninstall_entry(self.wine.registry(), arguments.product)

    def test_installs_into_program_files(self):
        expected = program_and_content_files(arguments.file_name, arguments.data_dir) | {UNINSTALLER_NAME}
        self.assertEqual(files_under(self.install_folder), expected)
        self.assertHoldsTheContent(self.install_folder / "data", arguments.data_dir)

    def test_registers_the_uninstaller(self):
        entry = self.registry_entry()
        self.assertIsNotNone(entry, "no uninstall entry in the registry")
        uninstaller = self.wine.windows_path(self.install_folder / UNINSTALLER_NAME)
        expected = {
            "DisplayName": f"{arguments.product} {arguments.version}",
            "DisplayVersion": arguments.version,
            "Publisher": arguments.vendor,
            "UninstallString": f'"{uninstaller}"',
            "DisplayIcon": self.wine.windows_path(self.install_folder / arguments.file_name),
        }
        for name, value in expected.items():
            with self.subTest(value=name):
                self.assertEqual(entry.get(name), value)

    def test_registers_the_installed_size(self):
        entry = self.registry_entry()
        self.assertIsNotNone(entry, "no uninstall entry in the registry")
        installed_bytes = sum(path.stat().st_size for path in self.install_folder.rglob("*") if path.is_file())
        # A DWORD (parse_registry gives DWORDs as int, anything else as text).
        self.assertEqual(entry.get("EstimatedSize"), installed_bytes // 1024)

    def test_shortcut_starts_in_the_install_folder(self):
        link = self.the_shortcut()
        self.assertEqual(link.target.lower(), self.wine.windows_path(self.install_folder / arguments.file_name).lower())
        self.assertEqual(link.working_directory.lower(), self.wine.windows_path(self.install_folder).lower())

    def test_start_menu_holds_both_shortcuts(self):
        folders = self.start_menu_folders()
        self.assertEqual(len(folders), 1, f"Start Menu folders found: {folders}")
        shortcuts = sorted(path.name for path in folders[0].iterdir())
        self.assertEqual(shortcuts, [f"{arguments.product}.lnk", UNINSTALL_SHORTCUT_NAME])
        uninstall = read_shell_link((folders[0] / UNINSTALL_SHORTCUT_NAME).read_bytes())
        uninstaller = self.wine.windows_path(self.install_folder / UNINSTALLER_NAME)
        self.assertEqual(uninstall.target.lower(), uninstaller.lower())

    def test_program_runs_from_the_shortcut(self):
        link = self.the_shortcut()
        # NOTE: Wine's start /wait does not wait for a program started through a shortcut, so the
        # test starts the shortcut's target in the shortcut's working folder itself, as the shell
        # does, to have the program's exit code.
        session = self.start_program(self.wine.unix_path(link.working_directory), program=link.target, wine=self.wine)
        self.assertRunsShowingTheSceneUntilAltF4(session)

    def test_uninstaller_removes_everything(self):
        self.assertNotEqual(publisher_keys(self.wine.registry(), arguments.vendor), [], "no publisher's key")
        # NOTE: the uninstaller copies itself to the temporary folder, starts the copy and ends at
        # once; the end of the Wine server's processes is the end of the copy.
        self.run_silently("uninstaller", self.wine.windows_path(self.install_folder / UNINSTALLER_NAME))
        self.assertFalse(self.install_folder.exists(), f"left behind: {sorted(files_under(self.install_folder))}")
        self.assertEqual(self.start_menu_shortcuts(), [])
        self.assertEqual(self.start_menu_folders(), [])
        self.assertIsNone(self.registry_entry())
        self.assertEqual(product_keys(self.wine.registry(), arguments.product), [])
        self.assertEqual(publisher_keys(self.wine.registry(), arguments.vendor), [])


# The uninstaller's test comes last: it removes what the others look at.
TEST_ORDER = [
    "test_installs_into_program_files",
    "test_registers_the_uninstaller",
    "test_registers_the_installed_size",
    "test_shortcut_starts_in_the_install_folder",
    "test_start_menu_holds_both_shortcuts",
    "test_program_runs_from_the_shortcut",
    "test_uninstaller_removes_everything",
]


def load_tests(loader, tests, pattern):
    return unittest.TestSuite(InstallerTest(name) for name in TEST_ORDER)


def main():
    parser = package_test_options(__doc__)
    parser.add_argument("--product", required=True, help="the install folder's and the shortcut's name")
    parser.add_argument("--version", required=True)
    parser.add_argument("--vendor", required=True)
    parser.add_argument(
        "--program-files", required=True, help="the Program Files folder on drive C: that the installer uses"
    )
    run_tests(parser, arguments)


if __name__ == "__main__":
    main()
