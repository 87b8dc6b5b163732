"""The commands a user runs answer -h and --help with their usage on stdout and exit code 0, and
name an unknown option on stderr and end with exit code 2, before they start anything.

Each runs from a copy of scripts/ and benchmarks/ in a temporary folder: the scripts find the
tree from where they are, so one that took the option for something else finds no sources there
and can build or run nothing in this tree."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

REPOSITORY_ROOT = Path(__file__).resolve().parents[2]
COPIED_FOLDERS = ("scripts", "benchmarks")
# Generous: an answer to --help comes at once, but the machines are shared.
ANSWER_TIMEOUT = 60.0
UNKNOWN_OPTION = "--frobnicate"

# Each test's name ends with the row's name.
SCRIPTS = {
    "run": "scripts/run.sh",
    "test": "scripts/test.sh",
    "host_tools": "scripts/host-tools.sh",
    "fuzz": "scripts/fuzz.sh",
    "check_format": "scripts/check-format.sh",
    "check_scripts": "scripts/check-scripts.sh",
    "benchmarks": "benchmarks/run.sh",
}


class ScriptUsageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="krv-script-usage-")
        cls.addClassCleanup(work.cleanup)
        cls.tree = Path(work.name)
        for folder in COPIED_FOLDERS:
            shutil.copytree(REPOSITORY_ROOT / folder, cls.tree / folder, symlinks=True)

    def answer(self, script: str, option: str) -> subprocess.CompletedProcess:
        """Runs the copy of `script` with `option` in a session of its own, which is ended whole
        if it does not answer in time."""
        process = subprocess.Popen(
            ["bash", str(self.tree / script), option],
            cwd=self.tree,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            errors="replace",
            start_new_session=True,
        )
        try:
            stdout, stderr = process.communicate(timeout=ANSWER_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            self.fail(f"{script} {option} did not end within {ANSWER_TIMEOUT:.0f} s")
        return subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)

    def check_answers(self, script: str) -> None:
        for option in ("-h", "--help"):
            with self.subTest(option=option):
                answer = self.answer(script, option)
                said = f"stdout:\n{answer.stdout}\nstderr:\n{answer.stderr}"
                self.assertEqual(answer.returncode, 0, said)
                self.assertRegex(answer.stdout, rf"^usage: {re.escape(script)}\b", said)
                self.assertEqual(answer.stderr, "", said)
        with self.subTest(option=UNKNOWN_OPTION):
            answer = self.answer(script, UNKNOWN_OPTION)
            said = f"stdout:\n{answer.stdout}\nstderr:\n{answer.stderr}"
            self.assertEqual(answer.returncode, 2, said)
            self.assertIn(UNKNOWN_OPTION, answer.stderr, said)
            self.assertEqual(answer.stdout, "", f"the script went on after the unknown option; {said}")


def _add_test(name: str, script: str) -> None:
    def test(self):
        self.check_answers(script)

    test.__name__ = f"test_{name}"
    setattr(ScriptUsageTest, test.__name__, test)


for _name, _script in SCRIPTS.items():
    _add_test(_name, _script)


if __name__ == "__main__":
    unittest.main(verbosity=2)
