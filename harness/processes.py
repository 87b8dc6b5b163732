"""Commands run to their end within a bound, and child processes ended by their id."""

import contextlib
import os
import signal
import subprocess
from pathlib import Path
from typing import Dict, Optional, Sequence

from .waits import COMMAND_TIMEOUT, HarnessError, WaitTimeout


def run_command(
    arguments: Sequence[str],
    *,
    env: Optional[Dict[str, str]] = None,
    cwd: Optional[Path] = None,
    timeout: float = COMMAND_TIMEOUT,
    check: bool = True,
    stdin=subprocess.DEVNULL,
) -> subprocess.CompletedProcess:
    """Runs a command to its end within `timeout` seconds and returns its outcome (text)."""
    try:
        completed = subprocess.run(
            list(arguments),
            env=env,
            cwd=cwd,
            stdin=stdin,
            capture_output=True,
            timeout=timeout,
            text=True,
            errors="replace",
        )
    except subprocess.TimeoutExpired as expired:
        # NOTE: subprocess.run kills the child when the time is up, so nothing is left behind.
        raise WaitTimeout(f"{arguments[0]} did not end within {timeout} s: {' '.join(arguments)}") from expired
    except OSError as error:
        raise HarnessError(f"could not run {arguments[0]}: {error}") from error
    if check and completed.returncode != 0:
        raise HarnessError(
            f"{' '.join(arguments)} ended with {completed.returncode}: {completed.stderr.strip() or completed.stdout}"
        )
    return completed


def end_process(process: subprocess.Popen, *, grace: float = 5.0) -> None:
    """Ends a child that this harness started, by its pid: SIGTERM, then SIGKILL after `grace` s."""
    if process.poll() is not None:
        return
    with contextlib.suppress(ProcessLookupError):
        os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            os.kill(process.pid, signal.SIGKILL)
        process.wait(timeout=grace)
