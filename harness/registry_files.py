"""The keys and values of Wine's registry files (system.reg, user.reg)."""

import re
from typing import Dict, Optional

# NOTE: Wine's registry files (system.reg, user.reg) hold one section per key: a line
# `[Software\\Vendor\\Key] 1703200000` (backslashes doubled), then one line per value: `"Name"=`
# or `@=` (the default value), then `"text"` (REG_SZ), `str(2):"text"` (another string type),
# `dword:0000000a`, or `hex...:01,02,\` with the rest on the following lines. Texts escape
# \\ \" \n \r \t and write other characters as \xNNNN.
_REGISTRY_KEY_LINE = re.compile(r'^\[((?:[^\]\\]|\\.)*)\]')
_REGISTRY_VALUE_LINE = re.compile(r'^("(?:[^"\\]|\\.)*"|@)=(.*)$')
_REGISTRY_STRING = re.compile(r'^(?:str\(\d+\):)?"((?:[^"\\]|\\.)*)"$')
_REGISTRY_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{1,4}|.)")


def _decode_registry_text(escaped: str) -> str:
    def replace(match: "re.Match[str]") -> str:
        code = match.group(1)
        if code[0] == "x" and len(code) > 1:
            return chr(int(code[1:], 16))
        return {"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(code, code)

    return _REGISTRY_ESCAPE.sub(replace, escaped)


def _registry_value(data: str) -> object:
    text = _REGISTRY_STRING.match(data)
    if text:
        return _decode_registry_text(text.group(1))
    if data.startswith("dword:"):
        return int(data[len("dword:") :], 16)
    return data  # binary and other data, as written


def parse_registry(text: str) -> Dict[str, Dict[str, object]]:
    """The keys of a Wine registry file, by path relative to its root (`Software\\Vendor\\Key`),
    each with its values by name ("" for the default value): texts as str, DWORDs as int,
    anything else as the text Wine wrote."""
    keys: Dict[str, Dict[str, object]] = {}
    values: Optional[Dict[str, object]] = None
    lines = iter(text.splitlines())
    for line in lines:
        key = _REGISTRY_KEY_LINE.match(line)
        if key:
            values = keys.setdefault(_decode_registry_text(key.group(1)), {})
            continue
        value = _REGISTRY_VALUE_LINE.match(line)
        if value is None or values is None:
            continue  # the header, options (#time=...), blank lines
        name, data = value.groups()
        while data.endswith("\\") and not _REGISTRY_STRING.match(data):
            data = data[:-1] + next(lines, "").strip()
        values["" if name == "@" else _decode_registry_text(name[1:-1])] = _registry_value(data)
    return keys
