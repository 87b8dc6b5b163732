"""The NSIS installer, used the way a user uses it, under Wine in a fresh prefix: it installs the
program with its data beside it into Program Files, its Start Menu shortcut starts the program in
the install folder (where the program finds data/), the program started as it says runs until
Alt+F4, and the uninstaller takes away everything the installer put there."""

import argparse
import struct
import sys
import tempfile
import unittest
from dataclasses import dataclass
from pathlib import Path

from packages import build_package, content_files, files_under
from wine_session import WineSession

WINDOW_TITLE = "ondrel_vask's KRV1784 Game"
INSTALLER_SECONDS = 120
UNINSTALLER_NAME = "Uninstall.exe"

arguments = argparse.Namespace()

# Shell link (.lnk) layout: a fixed header, then the parts that its flags announce, in this order.
SHELL_LINK_HEADER_SIZE = 0x4C
HAS_LINK_TARGET_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
IS_UNICODE = 0x80
STRING_DATA = [(0x04, "name"), (0x08, "relative_path"), (0x10, "working_dir"), (0x20, "arguments"),
               (0x40, "icon_location")]
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


@dataclass
class ShellLink:
    target: str
    strings: dict


def _zero_terminated(data, offset):
    return data[offset:data.index(b"\0", offset)].decode("cp1252")


def read_shell_link(data):
    """The target path and the strings (working folder, arguments, ...) of a shell link."""
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != SHELL_LINK_HEADER_SIZE:
        raise ValueError(f"not a shell link: header size {header_size}")
    flags, = struct.unpack_from("<I", data, 0x14)
    offset = SHELL_LINK_HEADER_SIZE
    if flags & HAS_LINK_TARGET_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    target = ""
    if flags & HAS_LINK_INFO:
        size, _, info_flags, _, local_base_path, _, common_path_suffix = struct.unpack_from("<7I", data, offset)
        if info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
            target = _zero_terminated(data, offset + local_base_path) + \
                     _zero_terminated(data, offset + common_path_suffix)
        offset += size
    strings = {}
    for flag, name in STRING_DATA:
        if flags & flag:
            count, = struct.unpack_from("<H", data, offset)
            offset += 2
            if flags & IS_UNICODE:
                text = data[offset:offset + 2 * count].decode("utf-16-le")
                offset += 2 * count
            else:
                text = data[offset:offset + count].decode("cp1252")
                offset += count
            # NOTE: Wine counts the terminating zero as one of the characters; Windows does not.
            strings[name] = text.rstrip("\0")
    return ShellLink(target, strings)


def uninstall_entry(registry_text, product):
    """The value lines of the product's key under ...\\Uninstall (in the native or the 32-bit view)
    in the text of a Wine registry file, or None when there is no such key."""
    # A key is a section: "[Software\\...\\Uninstall\\Name] <time>", then one line per value.
    wanted = f"\\\\uninstall\\\\{product}".lower()
    for section in registry_text.split("\n\n"):
        lines = section.strip().splitlines()
        if lines and lines[0].startswith("[") and lines[0][1:].split("]")[0].lower().endswith(wanted):
            return lines[1:]
    return None


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="krv-installer-")
        cls.addClassCleanup(work.cleanup)
        cls.work_dir = Path(work.name)
        cls.installer = build_package(arguments.cpack, arguments.config, "NSIS", cls.work_dir / "package",
                                      arguments.package_name)
        cls.session = WineSession(cls.work_dir).__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.session.run("installer", ["wine", cls.installer, "/S"], INSTALLER_SECONDS)
        # Wine writes the registry to its files when its server ends.
        cls.session.wait_for_wineserver()
        cls.install_folder = cls.session.drive_c() / arguments.program_files / arguments.product

    def start_menu_shortcuts(self):
        """The program's shortcuts in a Start Menu folder of the product, for any user."""
        return [path for path in self.session.drive_c().rglob(f"{arguments.product}.lnk")
                if path.parent.name == arguments.product and "Start Menu/Programs" in path.as_posix()]

    def test_installs_the_program_and_its_data_into_program_files(self):
        expected = {arguments.file_name, UNINSTALLER_NAME}
        expected |= {f"data/{path}" for path in content_files(arguments.data_dir)}
        self.assertEqual(files_under(self.install_folder), expected)
        for path in sorted(content_files(arguments.data_dir)):
            with self.subTest(file=path):
                self.assertEqual((self.install_folder / "data" / path).read_bytes(),
                                 (Path(arguments.data_dir) / path).read_bytes())

    def registry_entry(self):
        return uninstall_entry((self.session.prefix / "system.reg").read_text(errors="replace"), arguments.product)

    def test_registers_the_uninstaller_with_windows(self):
        entry = self.registry_entry()
        self.assertIsNotNone(entry, "no uninstall entry in the registry")
        uninstaller = self.session.windows_path(self.install_folder / UNINSTALLER_NAME).replace("\\", "\\\\")
        for value in [f'"DisplayName"="{arguments.product} {arguments.version}"',
                      f'"DisplayVersion"="{arguments.version}"', f'"Publisher"="{arguments.vendor}"',
                      f'"UninstallString"="\\"{uninstaller}\\""']:
            with self.subTest(value=value):
                self.assertIn(value, entry)

    def test_start_menu_shortcut_starts_the_program_in_the_install_folder(self):
        shortcuts = self.start_menu_shortcuts()
        self.assertEqual(len(shortcuts), 1, f"shortcuts found: {shortcuts}")
        link = read_shell_link(shortcuts[0].read_bytes())
        self.assertEqual(link.target.lower(),
                         self.session.windows_path(self.install_folder / arguments.file_name).lower())
        self.assertEqual(link.strings.get("working_dir", "").lower(),
                         self.session.windows_path(self.install_folder).lower())

    def test_program_started_as_the_shortcut_says_runs_until_alt_f4(self):
        shortcuts = self.start_menu_shortcuts()
        self.assertEqual(len(shortcuts), 1, f"shortcuts found: {shortcuts}")
        link = read_shell_link(shortcuts[0].read_bytes())
        # NOTE: Wine's start /wait does not wait for a program started through a shortcut, so the
        # test starts the shortcut's target in the shortcut's working folder itself, as the shell
        # does, to have the program's exit code.
        run = self.session.run_until_alt_f4("program", ["wine", link.target], WINDOW_TITLE,
                                            cwd=self.session.unix_path(link.strings["working_dir"]))
        self.assertTrue(run.was_up, "the window was gone or the program had ended before Alt+F4")
        self.assertEqual(run.exit_code, 0, run.process.output_tail())
        self.assertEqual(run.debugger_output(), [])

    def test_uninstaller_removes_what_the_installer_put_there(self):
        # NOTE: the uninstaller copies itself to the temporary folder, starts the copy and ends at
        # once; the end of the Wine server is the end of the copy.
        self.session.run("uninstaller", ["wine", self.install_folder / UNINSTALLER_NAME, "/S"], INSTALLER_SECONDS)
        self.session.wait_for_wineserver()
        self.assertFalse(self.install_folder.exists(), f"left behind: {sorted(files_under(self.install_folder))}")
        self.assertEqual(self.start_menu_shortcuts(), [])
        self.assertIsNone(self.registry_entry())


# The uninstaller's test comes last: it removes what the others look at.
TEST_ORDER = [
    "test_installs_the_program_and_its_data_into_program_files",
    "test_registers_the_uninstaller_with_windows",
    "test_start_menu_shortcut_starts_the_program_in_the_install_folder",
    "test_program_started_as_the_shortcut_says_runs_until_alt_f4",
    "test_uninstaller_removes_what_the_installer_put_there",
]


def load_tests(loader, tests, pattern):
    return unittest.TestSuite(InstallerTest(name) for name in TEST_ORDER)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True, help="CPackConfig.cmake of the build tree")
    parser.add_argument("--package-name", required=True)
    parser.add_argument("--product", required=True, help="the install folder's and the shortcut's name")
    parser.add_argument("--version", required=True)
    parser.add_argument("--vendor", required=True)
    parser.add_argument("--file-name", required=True, help="the program's file name")
    parser.add_argument("--program-files", required=True, help="the Program Files folder on drive C: that the "
                                                                "installer uses")
    parser.add_argument("--data-dir", required=True, help="the project's data/ folder")
    known, unittest_arguments = parser.parse_known_args()
    vars(arguments).update(vars(known))
    unittest.main(argv=[sys.argv[0]] + unittest_arguments, verbosity=2)


if __name__ == "__main__":
    main()
