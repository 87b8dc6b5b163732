"""A Wine server of its own for each test, in a throw-away prefix, showing its windows on a
private X display; it starts programs, runs the probes and installers, and reads the registry."""

import contextlib
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path
from typing import Callable, Dict, Optional, Union

from .processes import run_command
from .registry_files import parse_registry
from .settings import REPOSITORY_ROOT
from .waits import (
    COMMAND_TIMEOUT,
    INSTALLER_TIMEOUT,
    SERVER_END_TIMEOUT,
    WINDOW_TIMEOUT,
    HarnessError,
    WaitTimeout,
    wait_until,
)
from .wine_program import WineProgram, is_windows_path
from .x_display import XDisplay

WINE_ENVIRONMENT_SCRIPT = REPOSITORY_ROOT / "scripts" / "wine-environment.sh"


def project_wine_environment() -> Dict[str, str]:
    """The Wine settings that scripts/wine-environment.sh exports, read by sourcing it."""
    script = f'source "{WINE_ENVIRONMENT_SCRIPT}" && env -0'
    output = run_command(["bash", "-c", script]).stdout
    exported = dict(entry.split("=", 1) for entry in output.split("\0") if "=" in entry)
    return {key: exported[key] for key in ("WINEPREFIX", "WINEARCH", "WINEDLLOVERRIDES") if key in exported}


# The folder of drive C: that holds Wine's own system files (1.3 GB, which programs only read).
WINE_SYSTEM_FOLDER = "windows"


class WineServer(contextlib.AbstractContextManager):
    """A Wine server of its own, showing its windows on `display`.

    The prefix is a temporary folder with copies of the project prefix's registry and links to
    its drive C:. A prefix of its own gives each test its own Wine server: FindWindowA and the
    message boxes then see this test's program only, never one of a test running beside it or
    of someone using the project prefix, and ending the server ends nothing of theirs.

    With `own_drive_c`, drive C: is a copy of the project prefix's, but for the Wine system
    folder, which stays linked: what an installer writes (Program Files, the Start Menu, the
    temporary folder) then stays in this prefix and goes with it.
    """

    def __init__(self, display: XDisplay, debug_channels: str = "-all,+debugstr", *, own_drive_c: bool = False):
        self.display = display
        self.debug_channels = debug_channels
        self.own_drive_c = own_drive_c
        self.prefix: Optional[Path] = None
        self._settings: Dict[str, str] = {}

    def __enter__(self) -> "WineServer":
        self._settings = project_wine_environment()
        self.prefix = Path(tempfile.mkdtemp(prefix="krv-e2e-wine-"))
        try:
            self._populate_prefix(Path(self._settings["WINEPREFIX"]))
        except BaseException:
            self._remove_prefix()
            raise
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def _populate_prefix(self, project_prefix: Path) -> None:
        needed = ["system.reg", "user.reg", "userdef.reg", ".update-timestamp"]
        missing = [name for name in needed if not (project_prefix / name).is_file()]
        if missing or not (project_prefix / "drive_c").is_dir():
            raise HarnessError(
                f"the Wine prefix {project_prefix} is not ready (missing {', '.join(missing) or 'drive_c'}): "
                "run `source scripts/wine-environment.sh && krv_prepare_wine_prefix` first"
            )
        for name in needed:
            shutil.copy2(project_prefix / name, self.prefix / name)
        if self.own_drive_c:
            self._copy_drive_c(project_prefix / "drive_c")
        else:
            (self.prefix / "drive_c").symlink_to(project_prefix / "drive_c")
        (self.prefix / "dosdevices").mkdir()
        (self.prefix / "dosdevices" / "c:").symlink_to("../drive_c")
        (self.prefix / "dosdevices" / "z:").symlink_to("/")

    def _copy_drive_c(self, project_drive_c: Path) -> None:
        drive_c = self.prefix / "drive_c"
        drive_c.mkdir()
        for entry in project_drive_c.iterdir():
            if entry.name == WINE_SYSTEM_FOLDER:
                (drive_c / entry.name).symlink_to(entry)
            elif entry.is_dir() and not entry.is_symlink():
                # NOTE: the user folders hold links to the desktop folders of this machine's
                # user; they are copied as links.
                shutil.copytree(entry, drive_c / entry.name, symlinks=True)
            else:
                shutil.copy2(entry, drive_c / entry.name, follow_symlinks=False)

    def environment(self) -> Dict[str, str]:
        env = self.display.environment()
        env.update(self._settings)
        env["WINEPREFIX"] = str(self.prefix)
        env["WINEDEBUG"] = self.debug_channels
        # NOTE: Wine's menu builder would turn every shortcut a program makes into a menu entry
        # of this machine's desktop (under $HOME/.local/share); it is kept from running.
        env["WINEDLLOVERRIDES"] = ";".join(filter(None, [env.get("WINEDLLOVERRIDES"), "winemenubuilder.exe=d"]))
        return env

    @property
    def drive_c(self) -> Path:
        return self.prefix / "drive_c"

    def windows_path(self, path: Path) -> str:
        """The Windows path (C:\\...) of a file or folder on this prefix's drive C:."""
        return "C:\\" + "\\".join(Path(path).relative_to(self.drive_c).parts)

    def unix_path(self, windows_path: str) -> Path:
        """Where a path on drive C: is on this machine."""
        if not is_windows_path(windows_path) or windows_path[0].upper() != "C":
            raise HarnessError(f"{windows_path!r} is not a path on drive C:")
        return self.drive_c.joinpath(*[part for part in windows_path[3:].split("\\") if part])

    def registry(self, hive: str = "system.reg") -> Dict[str, Dict[str, object]]:
        """The keys of one of the prefix's registry files (system.reg: HKEY_LOCAL_MACHINE,
        user.reg: HKEY_CURRENT_USER), as `parse_registry` reads them."""
        # NOTE: the server keeps the registry in memory and writes the files when it ends:
        # call wait_for_programs_to_end first.
        return parse_registry((self.prefix / hive).read_text(encoding="utf-8", errors="replace"))

    def start(
        self,
        program: Union[Path, str],
        *,
        working_directory: Path,
        stderr_path: Path,
        arguments=(),
        environment: Optional[Dict[str, str]] = None,
    ) -> "WineProgram":
        """Starts a program, given by its path on this machine or its Windows path on drive C:.
        `environment` adds variables for this program alone (for instance Mesa's settings)."""
        return WineProgram(self, program, working_directory, stderr_path, arguments, environment)

    def run(self, program: Path, *arguments: str, timeout: float = COMMAND_TIMEOUT) -> subprocess.CompletedProcess:
        """Runs a console program to its end; the caller looks at its exit code. The server must
        be running already (a program of the test is): see run_to_end."""
        return run_command(["wine", str(program), *arguments], env=self.environment(), timeout=timeout, check=False)

    def run_to_end(
        self,
        program: Union[Path, str],
        *arguments: str,
        working_directory: Path,
        stderr_path: Path,
        timeout: float = INSTALLER_TIMEOUT,
    ) -> "WineProgram":
        """Runs a program (an installer, an uninstaller) to its end and returns it, ended: its
        `exit_code`, and Wine's log in `stderr_path`."""
        # NOTE: the first program of a server starts Wine's own processes (services, explorer),
        # which inherit its output and live on after it; output captured through pipes would
        # only end with them, so Wine's log goes to a file.
        started = self.start(program, working_directory=working_directory, stderr_path=stderr_path, arguments=arguments)
        with started:
            started.wait(timeout)
        return started

    def wait_for_programs_to_end(self, timeout: float = SERVER_END_TIMEOUT) -> None:
        """Waits until every process of this server has ended, and the server with them (it then
        writes the registry files). The next program starts it again, in the same prefix."""
        self._wineserver("-w", timeout)

    def wait_until_running(self, timeout: float = WINDOW_TIMEOUT, unless: Callable[[], bool] = lambda: False) -> bool:
        """Waits until the server that the first program started listens for more, or `unless()`
        holds (the first program has ended, say); returns whether it listens."""
        # NOTE: two Wine processes that both find no server both start one, and the loser ends
        # (its folder gone, or "chdir ... No such file or directory"); a second program is
        # started once the first one's server listens.
        wait_until(
            lambda: self._server_listens() or unless(), timeout=timeout, what=f"the Wine server of {self.prefix}"
        )
        return self._server_listens()

    def _server_listens(self) -> bool:
        # NOTE: the server's socket is server-DEV-INODE/socket (the prefix's device and inode)
        # in the folder that _server_folder names for Debian's Wine, or that is that folder.
        folder = self._server_folder()
        if folder is None:
            return False
        return (folder / "socket").exists() or (folder / self._server_name() / "socket").exists()

    def close(self) -> None:
        if self.prefix is None:
            return
        try:
            self._end_server()
        finally:
            self._remove_prefix()

    def _end_server(self) -> None:
        # NOTE: after the last program has gone, Wine's own processes (services, explorer,
        # winedevice) end a few seconds later; -w waits for that. Killing is the fallback, and
        # it reaches this prefix's server only.
        try:
            self.wait_for_programs_to_end()
        except WaitTimeout:
            self._wineserver("-k", COMMAND_TIMEOUT)
            self._wineserver("-w", COMMAND_TIMEOUT)

    def _wineserver(self, option: str, timeout: float) -> None:
        run_command(["wineserver", option], env=self.environment(), timeout=timeout, check=False)

    def _remove_prefix(self) -> None:
        server_folder = self._server_folder()
        if server_folder is not None:
            shutil.rmtree(server_folder, ignore_errors=True)
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.prefix = None

    def _server_folder(self) -> Optional[Path]:
        """The folder that held the ended server's socket, which Wine leaves behind."""
        # NOTE: Debian's Wine makes a folder wine-XXXXXX for it in $TMPDIR (or /tmp) and writes
        # that name into the prefix's file "wineserver"; upstream Wine uses
        # /tmp/.wine-UID/server-DEV-INODE.
        name_file = self.prefix / "wineserver"
        if name_file.is_file():
            name = name_file.read_text(errors="replace").strip()
            temporary = self.environment().get("TMPDIR") or "/tmp"
            return Path(temporary) / name if re.fullmatch(r"wine-[A-Za-z0-9]+", name) else None
        return Path(f"/tmp/.wine-{os.getuid()}") / self._server_name()

    def _server_name(self) -> str:
        """server-DEV-INODE: the name Wine gives the server of this prefix (its device and inode)."""
        status = self.prefix.stat()
        return f"server-{status.st_dev:x}-{status.st_ino:x}"
