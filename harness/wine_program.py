"""A Windows program started under Wine: its exit code, Wine's log and its debugger output."""

import contextlib
import re
import subprocess
import time
from pathlib import Path
from typing import TYPE_CHECKING, Dict, List, Optional, Union

from .debugger_output import DebugString, parse_debugger_output
from .processes import end_process
from .waits import EXIT_TIMEOUT, HarnessError, WaitTimeout

if TYPE_CHECKING:
    from .wine_server import WineServer

# Wine hands a process exit code to Unix as one unsigned byte: the program's -1 shows as 255.
EXIT_CODE_MINUS_ONE = 255


def is_windows_path(path: Union[Path, str]) -> bool:
    """Whether `path` is a Windows path with a drive letter (C:\\...), not one of this machine."""
    return isinstance(path, str) and re.match(r"[A-Za-z]:\\", path) is not None


class WineProgram(contextlib.AbstractContextManager):
    """A Windows program started under Wine; its stderr (Wine's log) goes to a file."""

    def __init__(
        self,
        server: "WineServer",
        program: Union[Path, str],
        working_directory: Path,
        stderr_path: Path,
        arguments,
        environment: Optional[Dict[str, str]] = None,
    ):
        if not (server.unix_path(program) if is_windows_path(program) else Path(program)).is_file():
            raise HarnessError(f"no program at {program}")
        self.stderr_path = Path(stderr_path)
        self.stderr_path.parent.mkdir(parents=True, exist_ok=True)
        env = server.environment()
        env.update(environment or {})
        with open(self.stderr_path, "wb") as stderr:
            self._process = subprocess.Popen(
                ["wine", str(program), *arguments],
                cwd=working_directory,
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=stderr,
            )
        self.started_at = time.monotonic()

    def __exit__(self, *exception) -> None:
        self.stop()

    @property
    def pid(self) -> int:
        return self._process.pid

    def is_running(self) -> bool:
        return self._process.poll() is None

    @property
    def exit_code(self) -> Optional[int]:
        """The exit code once the program has ended (as `wait` gives it), else None."""
        return self._process.poll()

    def wait(self, timeout: float = EXIT_TIMEOUT) -> int:
        """Waits for the program to end and returns its exit code (0 to 255: -1 shows as 255)."""
        try:
            return self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as expired:
            raise WaitTimeout(f"the program did not end within {timeout} s") from expired

    def wait_until_running_for(self, seconds: float) -> None:
        """Returns once `seconds` have passed since the start (at once if they have)."""
        time.sleep(max(0.0, self.started_at + seconds - time.monotonic()))

    def stop(self) -> None:
        end_process(self._process)

    def log(self) -> str:
        return self.stderr_path.read_text(encoding="latin-1")

    def debugger_output(self) -> List[DebugString]:
        """What the program has written with OutputDebugStringA so far."""
        return parse_debugger_output(self.log())
