"""The shipped program's resources: one application manifest, under the id that Windows reads when
it creates the process, saying what the program needs; a version resource with the project's
version and names, as Windows shows them in the file's properties; and the window icons, whose
images are stored once. And its file header: a 32-bit program that may use 4 GiB of address
space."""

import argparse
import dataclasses
import sys
import unittest
from pathlib import Path

import resource_checks

# The GUIDs by which Windows recognises the versions a program says it was made for.
SUPPORTED_OS = {
    "Windows Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
COMMON_CONTROLS_6 = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
VOS_NT_WINDOWS32 = 0x00040004
VFT_APP = 0x00000001
LANGUAGE_US_ENGLISH = 0x0409
CODE_PAGE_UNICODE = 1200
MAIN_WINDOW_ICON_IDS = ["107", "108"]

expected = argparse.Namespace()


def version_quad(text):
    parts = [int(part) for part in text.split(".")]
    return tuple(parts + [0] * (4 - len(parts)))


class ApplicationManifestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = resource_checks.list_resources(expected.executable)
        cls.manifest = resource_checks.parse_manifest(
            resource_checks.resource_bytes(expected.executable, resource_checks.RT_MANIFEST,
                                           resource_checks.CREATEPROCESS_MANIFEST_RESOURCE_ID))

    def test_one_manifest_under_the_process_id(self):
        manifests = [resource for resource in self.resources if resource.type == str(resource_checks.RT_MANIFEST)]
        self.assertEqual([resource.name for resource in manifests],
                         [str(resource_checks.CREATEPROCESS_MANIFEST_RESOURCE_ID)])

    def test_identity_has_version_and_processor(self):
        self.assertEqual(self.manifest.identity["type"], "win32")
        self.assertEqual(self.manifest.identity["version"], ".".join(map(str, version_quad(expected.version))))
        self.assertEqual(self.manifest.identity["processorArchitecture"], expected.architecture)

    def test_depends_on_common_controls_6(self):
        self.assertEqual(self.manifest.dependencies, [COMMON_CONTROLS_6])

    def test_declares_every_windows_version(self):
        self.assertCountEqual(self.manifest.supported_os, SUPPORTED_OS.values())

    def test_is_per_monitor_dpi_aware(self):
        self.assertEqual(self.manifest.dpi_aware.lower(), "true/pm")
        self.assertEqual(self.manifest.dpi_awareness, ["PerMonitorV2", "PerMonitor"])

    def test_runs_with_the_users_rights(self):
        self.assertEqual(self.manifest.execution_level, {"level": "asInvoker", "uiAccess": "false"})


class VersionResourceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = resource_checks.list_resources(expected.executable)
        cls.version = resource_checks.parse_version_resource(
            resource_checks.resource_bytes(expected.executable, resource_checks.RT_VERSION, 1))

    def test_there_is_one_version_resource(self):
        versions = [resource for resource in self.resources if resource.type == str(resource_checks.RT_VERSION)]
        self.assertEqual([resource.name for resource in versions], ["1"])

    def test_fixed_versions_are_the_projects(self):
        self.assertEqual(self.version.file_version, version_quad(expected.version))
        self.assertEqual(self.version.product_version, version_quad(expected.version))

    def test_describes_a_released_application(self):
        self.assertEqual(self.version.file_os, VOS_NT_WINDOWS32)
        self.assertEqual(self.version.file_type, VFT_APP)
        self.assertEqual(self.version.file_flags & self.version.file_flags_mask, 0)

    def test_strings_name_the_product(self):
        strings = {
            "CompanyName": expected.vendor,
            "FileDescription": f"{expected.product} - {expected.description}",
            "FileVersion": expected.version,
            "InternalName": expected.product,
            "LegalCopyright": f"Copyright (C) {expected.vendor}",
            "OriginalFilename": expected.file_name,
            "ProductName": expected.product,
            "ProductVersion": expected.version,
        }
        self.assertEqual(self.version.strings, strings)

    def test_original_file_name_is_the_programs(self):
        self.assertEqual(self.version.strings["OriginalFilename"], Path(expected.executable).name)

    def test_translation_names_the_string_table(self):
        self.assertEqual(self.version.translations, [(LANGUAGE_US_ENGLISH, CODE_PAGE_UNICODE)])
        self.assertEqual(self.version.string_table_key.upper(), f"{LANGUAGE_US_ENGLISH:04X}{CODE_PAGE_UNICODE:04X}")


class IconTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = resource_checks.list_resources(expected.executable)
        cls.icon_file_images = resource_checks.parse_icon_file(Path(expected.icon).read_bytes())

    def resource_names(self, resource_type):
        return [resource.name for resource in self.resources if resource.type == str(resource_type)]

    def group(self, name):
        return resource_checks.parse_group_icon(
            resource_checks.resource_bytes(expected.executable, resource_checks.RT_GROUP_ICON, name))

    def test_main_window_icons_are_kept(self):
        self.assertEqual(sorted(self.resource_names(resource_checks.RT_GROUP_ICON)), MAIN_WINDOW_ICON_IDS)

    def test_both_groups_share_one_image_set(self):
        large, small = (self.group(name) for name in MAIN_WINDOW_ICON_IDS)
        self.assertEqual(large, small)
        ids = [entry.location for entry in large]
        self.assertEqual(len(set(ids)), len(self.icon_file_images))
        self.assertCountEqual(self.resource_names(resource_checks.RT_ICON), [str(icon_id) for icon_id in ids])

    def test_images_are_those_of_the_icon_file(self):
        entries = self.group(MAIN_WINDOW_ICON_IDS[0])
        self.assertEqual(len(entries), len(self.icon_file_images))
        for index, (entry, (file_entry, file_image)) in enumerate(zip(entries, self.icon_file_images)):
            with self.subTest(image=index, width=file_entry.width, bit_count=file_entry.bit_count):
                # The same fields but where the image is: an offset in the file, an id here.
                self.assertEqual(dataclasses.replace(entry, location=0), dataclasses.replace(file_entry, location=0))
                self.assertEqual(
                    resource_checks.resource_bytes(expected.executable, resource_checks.RT_ICON, entry.location),
                    file_image)


class FileHeaderTest(unittest.TestCase):
    def test_is_large_address_aware(self):
        characteristics = resource_checks.file_header_characteristics(expected.executable)
        self.assertTrue(characteristics & resource_checks.IMAGE_FILE_LARGE_ADDRESS_AWARE,
                        f"Characteristics {characteristics:#06x} lack IMAGE_FILE_LARGE_ADDRESS_AWARE")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--executable", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--vendor", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--description", required=True)
    parser.add_argument("--file-name", required=True)
    parser.add_argument("--architecture", required=True)
    parser.add_argument("--icon", required=True, help="the .ico file of the main window's icons")
    arguments, unittest_arguments = parser.parse_known_args()
    vars(expected).update(vars(arguments))
    unittest.main(argv=[sys.argv[0]] + unittest_arguments, verbosity=2)


if __name__ == "__main__":
    main()
