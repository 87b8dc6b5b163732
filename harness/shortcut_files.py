"""What a Windows shortcut (.lnk) says: its target, its working folder and its other strings."""

import dataclasses
import struct
from typing import Dict

from .waits import HarnessError


@dataclasses.dataclass
class ShellLink:
    """What a shortcut (.lnk) says: the file it starts, and its strings by name: `name`
    (the comment), `relative_path`, `working_dir`, `arguments`, `icon_location`."""

    target: str
    strings: Dict[str, str]

    @property
    def working_directory(self) -> str:
        return self.strings.get("working_dir", "")


# Shell link layout: a fixed header, then the parts that its flags announce, in this order.
SHELL_LINK_HEADER_SIZE = 0x4C
_HAS_LINK_TARGET_ID_LIST = 0x01
_HAS_LINK_INFO = 0x02
_IS_UNICODE = 0x80
_SHELL_LINK_STRINGS = [
    (0x04, "name"),
    (0x08, "relative_path"),
    (0x10, "working_dir"),
    (0x20, "arguments"),
    (0x40, "icon_location"),
]
_VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


def _zero_terminated(data: bytes, offset: int) -> str:
    return data[offset : data.index(b"\0", offset)].decode("cp1252")


def read_shell_link(data: bytes) -> ShellLink:
    """Reads a shortcut's bytes: its target (the local path of its link information) and its
    strings."""
    (header_size,) = struct.unpack_from("<I", data, 0)
    if header_size != SHELL_LINK_HEADER_SIZE:
        raise HarnessError(f"not a shell link: header size {header_size}")
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = SHELL_LINK_HEADER_SIZE
    if flags & _HAS_LINK_TARGET_ID_LIST:
        (id_list_size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    target = ""
    if flags & _HAS_LINK_INFO:
        size, _, info_flags, _, local_base_path, _, common_path_suffix = struct.unpack_from("<7I", data, offset)
        if info_flags & _VOLUME_ID_AND_LOCAL_BASE_PATH:
            target = _zero_terminated(data, offset + local_base_path) + _zero_terminated(
                data, offset + common_path_suffix
            )
        offset += size
    strings = {}
    for flag, name in _SHELL_LINK_STRINGS:
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            offset += 2
            if flags & _IS_UNICODE:
                text = data[offset : offset + 2 * count].decode("utf-16-le")
                offset += 2 * count
            else:
                text = data[offset : offset + count].decode("cp1252")
                offset += count
            # NOTE: Wine counts the terminating zero as one of the characters; Windows does not.
            strings[name] = text.rstrip("\0")
    return ShellLink(target, strings)
