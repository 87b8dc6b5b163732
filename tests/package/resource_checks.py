"""Reads the resources of a Windows executable with wrestool (icoutils) and decodes the two that
tell Windows how to treat the program, the application manifest and the version resource, and
the icons; reads the flags of the executable's file header."""

import re
import struct
import subprocess
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass, field

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1

WRESTOOL_SECONDS = 30

# One line of `wrestool -l`, for example: --type=24 --name=1 --language=1033 [offset=0xae700 size=2621]
_LISTED_RESOURCE = re.compile(r"^--type=(?P<type>\S+) --name=(?P<name>\S+)(?: --language=(?P<language>\d+))? \[")


@dataclass(frozen=True)
class Resource:
    type: str
    name: str
    language: str


def list_resources(executable):
    """Every resource of the executable, as `wrestool -l` lists it."""
    listing = subprocess.run(["wrestool", "-l", str(executable)], capture_output=True, text=True, check=True,
                             timeout=WRESTOOL_SECONDS).stdout
    resources = []
    for line in listing.splitlines():
        match = _LISTED_RESOURCE.match(line)
        if match is None:
            raise ValueError(f"unexpected line in the output of wrestool -l: {line!r}")
        resources.append(Resource(match["type"], match["name"], match["language"] or ""))
    return resources


def resource_bytes(executable, resource_type, name):
    """The raw bytes of one resource."""
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={resource_type}", f"--name={name}", str(executable)],
                          capture_output=True, check=True, timeout=WRESTOOL_SECONDS).stdout


# --- The version resource ------------------------------------------------------------------------

VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
VS_FIXEDFILEINFO_SIZE = 52
VERSION_VALUE_TEXT = 1


@dataclass
class VersionNode:
    """One block of the version resource: a key, a value and the blocks inside it."""
    key: str
    value: object
    children: list = field(default_factory=list)

    def child(self, key):
        found = [node for node in self.children if node.key.lower() == key.lower()]
        if len(found) != 1:
            raise ValueError(f"expected one block {key!r} in {self.key!r}, found {len(found)}")
        return found[0]


def _aligned(offset):
    return (offset + 3) & ~3


def _parse_version_node(data, offset, end_of_parent):
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > end_of_parent:
        raise ValueError(f"block at {offset} has length {length}, past the end of its parent at {end_of_parent}")
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise ValueError(f"block at {offset} has no terminated key")
    key = data[key_start:key_end].decode("utf-16-le")
    position = _aligned(key_end + 2)

    # Text values count UTF-16 characters with the terminating zero, binary values count bytes.
    value_size = value_length * 2 if value_type == VERSION_VALUE_TEXT else value_length
    raw_value = data[position:position + value_size]
    if position + value_size > end:
        raise ValueError(f"the value of block {key!r} runs past the block's end")
    if value_type == VERSION_VALUE_TEXT:
        value = raw_value.decode("utf-16-le").rstrip("\0")
    else:
        value = raw_value
    position = _aligned(position + value_size)

    node = VersionNode(key, value)
    while position < end:
        child, position = _parse_version_node(data, position, end)
        node.children.append(child)
        position = _aligned(position)
    return node, end


@dataclass
class VersionInfo:
    file_version: tuple
    product_version: tuple
    file_flags_mask: int
    file_flags: int
    file_os: int
    file_type: int
    strings: dict
    string_table_key: str
    translations: list


def _version_quad(most_significant, least_significant):
    return (most_significant >> 16, most_significant & 0xFFFF, least_significant >> 16, least_significant & 0xFFFF)


def parse_version_resource(data):
    """Decodes a VS_VERSIONINFO resource: the fixed file information, the one string table of
    StringFileInfo and the translations of VarFileInfo."""
    root, _ = _parse_version_node(data, 0, len(data))
    if root.key != "VS_VERSION_INFO":
        raise ValueError(f"the root block is {root.key!r}, not VS_VERSION_INFO")
    if len(root.value) != VS_FIXEDFILEINFO_SIZE:
        raise ValueError(f"the fixed file information has {len(root.value)} bytes, not {VS_FIXEDFILEINFO_SIZE}")
    (signature, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, file_os, file_type, _, _,
     _) = struct.unpack("<13I", root.value)
    if signature != VS_FIXEDFILEINFO_SIGNATURE:
        raise ValueError(f"the fixed file information has the signature {signature:#x}")

    string_file_info = root.child("StringFileInfo")
    if len(string_file_info.children) != 1:
        raise ValueError(f"expected one string table, found {len(string_file_info.children)}")
    string_table = string_file_info.children[0]
    strings = {entry.key: entry.value for entry in string_table.children}

    translation = root.child("VarFileInfo").child("Translation").value
    translations = [struct.unpack_from("<HH", translation, offset) for offset in range(0, len(translation), 4)]

    return VersionInfo(_version_quad(file_ms, file_ls), _version_quad(product_ms, product_ls), flags_mask, flags,
                       file_os, file_type, strings, string_table.key, translations)


# --- The application manifest --------------------------------------------------------------------

ASSEMBLY_V1 = "urn:schemas-microsoft-com:asm.v1"
ASSEMBLY_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY_V1 = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WINDOWS_SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


@dataclass
class Manifest:
    identity: dict
    dependencies: list
    supported_os: list
    dpi_aware: str
    dpi_awareness: list
    execution_level: dict


def _one(parent, path, what):
    found = parent.findall(path)
    if len(found) != 1:
        raise ValueError(f"expected one {what} in the manifest, found {len(found)}")
    return found[0]


def parse_manifest(data):
    """Decodes the parts of an application manifest that decide how Windows runs the program."""
    root = ElementTree.fromstring(data)
    if root.tag != f"{{{ASSEMBLY_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        raise ValueError(f"the manifest's root is {root.tag} version {root.get('manifestVersion')}")
    v1 = f"{{{ASSEMBLY_V1}}}"
    v3 = f"{{{ASSEMBLY_V3}}}"
    identity = dict(_one(root, f"{v1}assemblyIdentity", "assembly identity").attrib)
    dependencies = [dict(element.attrib)
                    for element in root.findall(f"{v1}dependency/{v1}dependentAssembly/{v1}assemblyIdentity")]
    supported_os = [element.get("Id").lower() for element in
                    root.findall(f"{{{COMPATIBILITY_V1}}}compatibility/{{{COMPATIBILITY_V1}}}application/"
                                 f"{{{COMPATIBILITY_V1}}}supportedOS")]
    settings = _one(root, f"{v3}application/{v3}windowsSettings", "windows settings block")
    dpi_aware = _one(settings, f"{{{WINDOWS_SETTINGS_2005}}}dpiAware", "dpiAware setting").text.strip()
    dpi_awareness = [mode.strip() for mode in
                     _one(settings, f"{{{WINDOWS_SETTINGS_2016}}}dpiAwareness", "dpiAwareness setting").text.split(",")]
    execution_level = dict(_one(root, f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel",
                                "requested execution level").attrib)
    return Manifest(identity, dependencies, supported_os, dpi_aware, dpi_awareness, execution_level)


# --- Icons ---------------------------------------------------------------------------------------

ICONDIR_SIZE = 6
ICONDIRENTRY_SIZE = 16
GRPICONDIRENTRY_SIZE = 14


@dataclass(frozen=True)
class IconImageEntry:
    """One image of an icon directory: what Windows chooses by, and where the image is (its
    offset in an .ico file, or its RT_ICON resource id in a group directory)."""
    width: int
    height: int
    colour_count: int
    planes: int
    bit_count: int
    size: int
    location: int


def _icon_directory_count(data, what):
    reserved, icon_type, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or icon_type != 1:
        raise ValueError(f"{what} does not start with an icon directory (reserved {reserved}, type {icon_type})")
    return count


def parse_icon_file(data):
    """The entries of an .ico file, each with the bytes of its image."""
    images = []
    for index in range(_icon_directory_count(data, "the icon file")):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, ICONDIR_SIZE + index * ICONDIRENTRY_SIZE)
        if offset + size > len(data):
            raise ValueError(f"image {index} of the icon file runs past its end")
        images.append((IconImageEntry(width, height, colours, planes, bits, size, offset), data[offset:offset + size]))
    return images


def parse_group_icon(data):
    """The entries of an RT_GROUP_ICON resource; `location` is the RT_ICON id of each image."""
    count = _icon_directory_count(data, "the group icon resource")
    if len(data) != ICONDIR_SIZE + count * GRPICONDIRENTRY_SIZE:
        raise ValueError(f"a group icon directory of {count} images has {len(data)} bytes")
    entries = []
    for index in range(count):
        width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
            "<BBBBHHIH", data, ICONDIR_SIZE + index * GRPICONDIRENTRY_SIZE)
        entries.append(IconImageEntry(width, height, colours, planes, bits, size, icon_id))
    return entries


# --- The file header -----------------------------------------------------------------------------

PE_SIGNATURE = b"PE\0\0"
PE_HEADER_OFFSET_FIELD = 0x3C
IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020


def file_header_characteristics(executable):
    """The Characteristics flags of the executable's COFF file header."""
    with open(executable, "rb") as file:
        data = file.read(4096)
    (pe_offset,) = struct.unpack_from("<I", data, PE_HEADER_OFFSET_FIELD)
    if data[:2] != b"MZ" or data[pe_offset:pe_offset + 4] != PE_SIGNATURE:
        raise ValueError(f"{executable} is not a PE executable")
    # IMAGE_FILE_HEADER after the signature: Machine, NumberOfSections, TimeDateStamp,
    # PointerToSymbolTable, NumberOfSymbols, SizeOfOptionalHeader, Characteristics.
    (characteristics,) = struct.unpack_from("<H", data, pe_offset + 4 + 18)
    return characteristics
