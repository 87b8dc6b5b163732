"""The texts that a program writes with OutputDebugStringA, read from Wine's log."""

import re
from typing import List, NamedTuple

from .waits import HarnessError

# NOTE: with WINEDEBUG=+debugstr, Wine writes each OutputDebugStringA text to stderr as
# `TID:warn:debugstr:OutputDebugStringA "text"`, escaping \n \r \t \" \\ and every other byte
# below 32 or above 126 as \xNN. A text longer than Wine's line buffer (291 bytes here) is cut
# and followed by `...` after the closing quote.
_DEBUG_STRING_LINE = re.compile(r'(?:^|:)warn:debugstr:OutputDebugStringA "(.*)"(\.\.\.)?$')
_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{2}|.)")
_SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}


class DebugString(NamedTuple):
    text: str
    complete: bool  # False when Wine cut the text: `text` is then only its beginning


def decode_c_escapes(escaped: str) -> str:
    """Undoes Wine's escaping; a \\xNN byte becomes the character U+00NN (bytes are Latin-1)."""

    def replace(match: "re.Match[str]") -> str:
        code = match.group(1)
        if code[0] == "x" and len(code) == 3:
            return chr(int(code[1:], 16))
        if code in _SIMPLE_ESCAPES:
            return _SIMPLE_ESCAPES[code]
        raise HarnessError(f"unexpected escape \\{code} in Wine's debugger output")

    return _ESCAPE.sub(replace, escaped)


def parse_debugger_output(log: str) -> List[DebugString]:
    """The OutputDebugStringA texts in a Wine stderr log, in the order they were written."""
    strings = []
    for line in log.splitlines():
        match = _DEBUG_STRING_LINE.search(line)
        if match:
            strings.append(DebugString(decode_c_escapes(match.group(1)), match.group(2) is None))
    return strings
