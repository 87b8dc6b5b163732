"""The folder that one run of a test leaves its files in (Wine's log, screenshots)."""

import fcntl
import itertools
import shutil
from pathlib import Path
from typing import List

from .settings import SETTINGS, Settings

# The locks (on their files ".in-use") by which this process holds its artifacts folders.
_ARTIFACTS_FOLDER_LOCKS: List[object] = []


def claim_artifacts_folder(name: str, settings: Settings = SETTINGS) -> Path:
    """A folder for what one run of a test (or class) `name` leaves: <artifacts>/<name>/<n>/,
    the first n that no running process holds; what an ended run left there is removed first.

    Two runs of one test side by side (two ctest runs of one build tree) thus never write into
    one folder, and an ended run's artifacts stay until the next run of the test."""
    parent = Path(settings.artifacts) / name
    for number in itertools.count(1):
        folder = parent / str(number)
        folder.mkdir(parents=True, exist_ok=True)
        lock = open(folder / ".in-use", "w")
        try:
            # NOTE: flock locks belong to an open file, so a second claim in this process
            # finds the folder held too; the lock goes with the process, however it ends.
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        for entry in folder.iterdir():
            if entry.name == ".in-use":
                continue
            if entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry)
            else:
                entry.unlink()
        _ARTIFACTS_FOLDER_LOCKS.append(lock)
        return folder
