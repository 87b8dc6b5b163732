"""The harness's errors and time bounds, and the bounded wait for a condition."""

import time
from typing import Callable

# Generous bounds: the tests run side by side on shared machines, and none of them is a timing.
COMMAND_TIMEOUT = 20.0
DISPLAY_START_TIMEOUT = 20.0
WINDOW_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
SERVER_END_TIMEOUT = 30.0
INSTALLER_TIMEOUT = 120.0


class HarnessError(Exception):
    """Something the harness needed did not work (a tool failed, a file is missing)."""


class WaitTimeout(HarnessError):
    """A bounded wait ended before its condition held."""


def wait_until(condition: Callable[[], object], *, timeout: float, what: str, interval: float = 0.1):
    """Polls `condition` until it gives a true value, which is returned; raises after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"waited {timeout} s for {what}")
        time.sleep(interval)


def wait_or_false(condition: Callable[[], object], *, timeout: float) -> bool:
    try:
        wait_until(condition, timeout=timeout, what="")
        return True
    except WaitTimeout:
        return False
