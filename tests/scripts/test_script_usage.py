"""The commands a user runs answer -h and --help with their usage on stdout and exit code 0, and
name an unknown option on stderr and end with exit code 2, before they start anything.

Each runs from a copy of the folders that hold the commands, in a temporary folder, with the
commands that install, build or run things (apt-get, cmake, wine, ...) replaced on PATH by ones
that record their call and fail, and with no PYTHONPATH: a script that took the option for
something else finds no sources to build, and what it reached is named. The Python scripts run
as a user runs them, `python3 scripts/run-program.py`, and find what they import themselves."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from typing import List

REPOSITORY_ROOT = Path(__file__).resolve().parents[2]
COPIED_FOLDERS = ("scripts", "benchmarks", "harness", "tests/e2e", "tools/icons", ".ci")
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
    "install_dependencies": "scripts/install-dependencies.sh",
    "wine_run": "scripts/wine-run.sh",
    "run_program": "scripts/run-program.py",
    "benchmarks": "benchmarks/run.sh",
    "benchmark_measurements": "benchmarks/measure_processes.py",
    "benchmark_profile": "benchmarks/profile_frame.py",
    "benchmark_smoke": "benchmarks/smoke_test.sh",
    "e2e_runner": "tests/e2e/run_e2e_test.py",
    "icons": "tools/icons/make_icons.py",
    "ci": ".ci/run",
}

# What a script must not reach when it is only asked for its usage, or misused.
RECORDED_COMMANDS = (
    "apt-get", "dpkg", "dpkg-query", "cmake", "ctest", "wine", "wineboot", "wineserver", "Xvfb", "perf",
    "shellcheck", "pyflakes3", "clang-format-14",
)
# What a recorded command ends with, so that a script that passes it on shows it.
RECORDED_EXIT_CODE = 97
RECORDING_COMMAND = f"""#!/bin/sh
# Records its name, the Wine prefix it was given and its arguments, each ended by a NUL byte.
printf '%s\\0' "${{0##*/}}" "${{WINEPREFIX-}}" "$@" >"$(mktemp "$KRV_RECORDED_CALLS/call.XXXXXX")"
exit {RECORDED_EXIT_CODE}
"""


class Answer:
    def __init__(self, completed: subprocess.CompletedProcess, calls: List[List[str]]):
        self.returncode = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr
        # Each recorded call: the command's name, WINEPREFIX as it saw it, then its arguments.
        self.calls = calls

    def said(self) -> str:
        reached = "".join(f"\n  {' '.join([call[0]] + call[2:])}" for call in self.calls) or " nothing"
        return f"stdout:\n{self.stdout}\nstderr:\n{self.stderr}\nreached:{reached}"


class ScriptTree(unittest.TestCase):
    """A copy of the folders that hold the commands, and the recording commands."""

    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="krv-script-usage-")
        cls.addClassCleanup(work.cleanup)
        cls.tree = Path(work.name) / "tree"
        for folder in COPIED_FOLDERS:
            shutil.copytree(REPOSITORY_ROOT / folder, cls.tree / folder, symlinks=True)
        cls.recording_commands = Path(work.name) / "recording-commands"
        cls.recording_commands.mkdir()
        for name in RECORDED_COMMANDS:
            command = cls.recording_commands / name
            command.write_text(RECORDING_COMMAND)
            command.chmod(0o755)
        cls.calls = Path(work.name) / "calls"
        cls.calls.mkdir()
        cls.wine_prefix = Path(work.name) / "wine-prefix"

    def answer(self, script: str, *arguments: str) -> Answer:
        """Runs the copy of `script` with `arguments` in a session of its own, which is ended whole
        if it does not answer in time."""
        for call in self.calls.iterdir():
            call.unlink()
        interpreter = [sys.executable] if script.endswith(".py") else ["bash"]
        environment = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
        environment.update(PATH=f"{self.recording_commands}{os.pathsep}{os.environ.get('PATH', os.defpath)}",
                           KRV_RECORDED_CALLS=str(self.calls), KRV_WINEPREFIX=str(self.wine_prefix))
        process = subprocess.Popen(
            interpreter + [script, *arguments],
            cwd=self.tree,
            env=environment,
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
            self.fail(f"{script} {' '.join(arguments)} did not end within {ANSWER_TIMEOUT:.0f} s")
        calls = [call.read_bytes().decode(errors="replace").split("\0")[:-1] for call in sorted(self.calls.iterdir())]
        return Answer(subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr), calls)


class ScriptUsageTest(ScriptTree):
    def check_answers(self, script: str) -> None:
        for option in ("-h", "--help"):
            with self.subTest(option=option):
                answer = self.answer(script, option)
                self.assertEqual(answer.returncode, 0, answer.said())
                self.assertRegex(answer.stdout, rf"^usage: {re.escape(script)}\b", answer.said())
                self.assertEqual(answer.stderr, "", answer.said())
                self.assertEqual(answer.calls, [], f"the script went on to run commands; {answer.said()}")
        with self.subTest(option=UNKNOWN_OPTION):
            answer = self.answer(script, UNKNOWN_OPTION)
            self.assertEqual(answer.returncode, 2, answer.said())
            self.assertIn(UNKNOWN_OPTION, answer.stderr, answer.said())
            self.assertEqual(answer.stdout, "", f"the script went on after the unknown option; {answer.said()}")
            self.assertEqual(answer.calls, [], f"the script went on to run commands; {answer.said()}")


def _add_test(name: str, script: str) -> None:
    def test(self):
        self.check_answers(script)

    test.__name__ = f"test_{name}"
    setattr(ScriptUsageTest, test.__name__, test)


for _name, _script in SCRIPTS.items():
    _add_test(_name, _script)


class WineRunTest(ScriptTree):
    """wine-run.sh is the test programs' emulator: what follows the program is the program's."""

    def test_the_arguments_after_the_program_reach_it_unchanged(self):
        for arguments in (["-h"], ["--help"], [UNKNOWN_OPTION, "--", "two words", ""]):
            with self.subTest(arguments=arguments):
                answer = self.answer("scripts/wine-run.sh", "C:\\test.exe", *arguments)
                self.assertEqual(answer.returncode, RECORDED_EXIT_CODE, answer.said())
                self.assertEqual(answer.calls, [["wine", str(self.wine_prefix), "C:\\test.exe", *arguments]],
                                 answer.said())

    def test_no_program_is_a_usage_error(self):
        answer = self.answer("scripts/wine-run.sh")
        self.assertEqual(answer.returncode, 2, answer.said())
        self.assertIn("no program given", answer.stderr, answer.said())
        self.assertEqual(answer.calls, [], answer.said())


class CheckScriptsTest(unittest.TestCase):
    """check-scripts.sh ends with the exit codes its usage names, in a tree of its own."""

    def test_ends_as_its_usage_says(self):
        for tool in ("shellcheck", "pyflakes3"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed (scripts/install-dependencies.sh installs it)")
        work = tempfile.TemporaryDirectory(prefix="krv-check-scripts-")
        self.addCleanup(work.cleanup)
        tree = Path(work.name)
        (tree / "scripts").mkdir()
        for name in ("check-scripts.sh", "common.sh", "wine-environment.sh"):
            shutil.copy2(REPOSITORY_ROOT / "scripts" / name, tree / "scripts" / name)
        shutil.copy2(REPOSITORY_ROOT / ".shellcheckrc", tree / ".shellcheckrc")
        (tree / "clean.py").write_text("import sys\n\nprint(sys.argv)\n")

        def run(*arguments: str) -> subprocess.CompletedProcess:
            return subprocess.run(["bash", "scripts/check-scripts.sh", *arguments], cwd=tree, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=ANSWER_TIMEOUT)

        usage = " ".join(run("--help").stdout.split())
        passing = run()
        self.assertEqual(passing.returncode, 0, passing.stdout + passing.stderr)
        self.assertIn("pass shellcheck and pyflakes", passing.stdout)
        self.assertIn(f"ends with exit code {passing.returncode}", usage)

        (tree / "unused.py").write_text("import os\n")
        failing = run()
        self.assertEqual(failing.returncode, 1, failing.stdout + failing.stderr)
        self.assertIn("unused.py:1:", failing.stdout + failing.stderr)
        self.assertIn(f"prints what they found and ends with {failing.returncode}", usage)


if __name__ == "__main__":
    unittest.main(verbosity=2)
