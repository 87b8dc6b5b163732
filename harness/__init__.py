"""Drives the real program under Wine on a private X display, for the end-to-end tests.

Python 3 standard library only. One module per concern; each piece that starts something is a
context manager that ends what it started:

- `settings`: where the program, the probes, the artifacts and the content tools are.
- `artifacts`: the folder that one run of a test leaves its files in.
- `waits`: the harness's errors and time bounds; every wait is bounded and raises `WaitTimeout`
  with what was being waited for.
- `processes`: commands run to their end within a bound, and child processes ended by their id.
- `images`: rectangles, colours and RGB pictures with their pixel probes.
- `image_difference`: how far a picture differs from a reference, pixel against pixel or within a
  pixel of position, and the limits within which a person would not notice; the host tools' test
  of the content's views uses it too.
- `x_display`: a private Xvfb (1280 x 1024 x 24) on a free display number, with the xdotool,
  xwininfo and ImageMagick helpers that find, focus, type into, click and photograph windows.
- `wine_server`: a private Wine server on that display, in a prefix of its own that shares
  drive C: with the project's prefix (see `scripts/wine-environment.sh`), or has a drive C: of
  its own for programs that install something; it starts programs, runs the probes and
  installers, and reads the prefix's registry.
- `wine_program`: a Windows program started under Wine, its exit code and its log.
- `debugger_output`: the `OutputDebugStringA` texts in Wine's log.
- `window_probe`: asks the Wine server about the program's windows (style, rectangles, the
  controls of a message box) through tests/e2e/probe/WindowProbe.cpp.
- `program_session`: all of the above for one run of the program (the built one, or a copy
  unpacked or installed elsewhere), as the tests use it.
- `program_test_case`: `ProgramTestCase`, the unittest base class that starts and ends sessions.
- `registry_files`: the keys and values of Wine's registry files.
- `shortcut_files`: the target and working folder of a Windows shortcut (.lnk).

tests/e2e/README.md shows how a test uses them.
"""
