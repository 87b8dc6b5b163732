"""The unittest base class of the end-to-end tests, which starts and ends program sessions."""

import contextlib
import shutil
import tempfile
import unittest
from pathlib import Path
from typing import Callable, Optional

from .artifacts import claim_artifacts_folder
from .images import Colour, colour_is_near
from .program_session import ProgramSession
from .wine_server import WineServer
from .x_display import XDisplay


class ProgramTestCase(unittest.TestCase):
    """A test case that runs the program; each run gets its own display and Wine server, which
    end with the test. Artifacts go to <artifacts>/<test id>/<n>/, a folder for each run (see
    claim_artifacts_folder)."""

    def artifacts_folder(self) -> Path:
        """A new artifacts folder for one more run of the program in this test."""
        return claim_artifacts_folder(self.id())

    def start_program(self, working_directory: Optional[Path] = None, **options) -> ProgramSession:
        """Starts the program for this test (options as ProgramSession takes them); it ends, with
        its display and server if it has its own, after the test."""
        return _entered(ProgramSession(self.artifacts_folder(), working_directory, **options), self.addCleanup)

    @classmethod
    def class_artifacts_folder(cls) -> Path:
        """The artifacts folder of what runs for the whole class, claimed at its first use."""
        if "_class_artifacts" not in cls.__dict__:
            cls._class_artifacts = claim_artifacts_folder(f"{cls.__module__}.{cls.__qualname__}")
        return cls._class_artifacts

    @classmethod
    def start_program_for_class(cls, working_directory: Optional[Path] = None, **options) -> ProgramSession:
        """Starts the program once for all tests of the class (tests that only look at it)."""
        session = ProgramSession(cls.class_artifacts_folder(), working_directory, **options)
        return _entered(session, cls.addClassCleanup)

    @classmethod
    def start_wine_for_class(cls, **options) -> WineServer:
        """A display and a Wine server (options as WineServer takes them) for all tests of the
        class, for tests that run several programs in one place: an installer, the program it
        installed (`start_program(wine=...)`), the uninstaller. Both end after the class."""
        with contextlib.ExitStack() as stack:
            display = stack.enter_context(XDisplay())
            wine = stack.enter_context(WineServer(display, **options))
            cls.addClassCleanup(stack.pop_all().close)
        return wine

    def temporary_folder(self) -> Path:
        folder = Path(tempfile.mkdtemp(prefix="krv-e2e-"))
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def assertPixelNear(self, actual: Colour, expected: Colour, tolerance: int, message: str = "") -> None:
        if not colour_is_near(actual, expected, tolerance):
            self.fail(f"{message}: colour {actual} differs from {expected} by more than {tolerance}".lstrip(": "))


def _entered(session: ProgramSession, add_cleanup: Callable[..., None]) -> ProgramSession:
    """Starts `session` and has `add_cleanup` end it (after the test or after the class)."""
    session.__enter__()
    add_cleanup(session.__exit__, None, None, None)
    return session
