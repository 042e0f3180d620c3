"""Checks lorvane.exe as Windows sees the file: a 64-bit graphical program that needs only
the system's DLLs, with its version information, icon group and manifest.

    python3 resources_test.py <lorvane.exe> <icon.ico>
"""

import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from pe_file import RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, PeFile, version_tree

EXE_PATH = ICO_PATH = None
ENGLISH_US = 1033

# DLLs that are part of Windows. msvcrt.dll is the system's C library; the C++ runtime,
# libgcc and winpthreads must be linked in and never show up here.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
    "ws2_32.dll", "dwmapi.dll", "uxtheme.dll", "shcore.dll", "bcrypt.dll", "ntdll.dll", "dcomp.dll",
}


def ico_images(ico: bytes) -> list[tuple[int, int, bytes]]:
    reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert (reserved, kind) == (0, 1), "not an icon file"
    images = []
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((width or 256, i + 1, ico[offset:offset + size]))
    return images


class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE_PATH, "rb") as f:
            cls.pe = PeFile(f.read())
        with open(ICO_PATH, "rb") as f:
            cls.ico = f.read()
        cls.resources = cls.pe.resources()

    def test_x64_graphical_program(self):
        self.assertEqual(self.pe.machine, 0x8664)
        self.assertEqual(self.pe.subsystem, 2)  # Windows GUI: no console window

    def test_stripped_and_small_with_the_symbols_beside_it(self):
        self.assertLessEqual(len(self.pe.data), 2 * 1024 * 1024)
        self.assertEqual(self.pe.symbol_count, 0)
        self.assertEqual([name for name in self.pe.section_names if name.startswith(".debug")], [])
        self.assertIn(".gnu_debuglink", self.pe.section_names)
        with open(os.path.join(os.path.dirname(EXE_PATH), "lorvane.debug"), "rb") as f:
            self.assertGreater(PeFile(f.read()).symbol_count, 0)

    def test_imports_only_system_dlls(self):
        dlls = [name.lower() for name in self.pe.imported_dlls()]
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual([name for name in dlls if name not in SYSTEM_DLLS], [])

    def test_resources_are_exactly_version_icons_and_manifest_in_english(self):
        self.assertEqual(sorted(self.resources), [
            (RT_ICON, 1, ENGLISH_US), (RT_ICON, 2, ENGLISH_US), (RT_ICON, 3, ENGLISH_US),
            (RT_ICON, 4, ENGLISH_US), (RT_GROUP_ICON, 32512, ENGLISH_US),
            (RT_VERSION, 1, ENGLISH_US), (RT_MANIFEST, 1, ENGLISH_US)])

    def test_version_information(self):
        key, fixed, children = version_tree(self.resources[(RT_VERSION, 1, ENGLISH_US)])
        self.assertEqual(key, "VS_VERSION_INFO")
        (signature, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, file_os,
         file_type, file_subtype, _, _) = struct.unpack("<13I", fixed)
        self.assertEqual(signature, 0xFEEF04BD)
        self.assertEqual((file_ms, file_ls, product_ms, product_ls), (0, 0, 0, 0))
        self.assertEqual((flags_mask, flags), (0x3F, 0))
        self.assertEqual(file_os, 0x00040004)
        self.assertEqual((file_type, file_subtype), (1, 0))

        blocks = {name: grand for name, _, grand in children}
        self.assertEqual(list(blocks), ["StringFileInfo", "VarFileInfo"])
        tables = blocks["StringFileInfo"]
        self.assertEqual([name for name, _, _ in tables], ["000004b0"])
        strings = [(name, value) for name, value, _ in tables[0][2]]
        self.assertEqual(strings, [("ProductName", "Lorvane"), ("FileVersion", "0.0.0"),
                                   ("ProductVersion", "0.0.0"), ("FileDescription", "Lorvane")])
        variables = blocks["VarFileInfo"]
        self.assertEqual([(name, value) for name, value, _ in variables],
                         [("Translation", struct.pack("<HH", 0x0000, 0x04B0))])

    def test_icon_group_holds_the_four_images_of_icon_ico_in_order(self):
        group = self.resources[(RT_GROUP_ICON, 32512, ENGLISH_US)]
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 4))
        self.assertEqual(len(group), 6 + 14 * count)
        expected = ico_images(self.ico)
        self.assertEqual([size for size, _, _ in expected], [16, 32, 128, 256])
        for i, (size, icon_id, image) in enumerate(expected):
            with self.subTest(size=size):
                width, height, _, _, planes, bits, length, entry_id = struct.unpack_from(
                    "<BBBBHHIH", group, 6 + 14 * i)
                self.assertEqual((width, height), (size % 256, size % 256))
                self.assertEqual((planes, bits, length, entry_id), (1, 32, len(image), icon_id))
                stored = self.resources[(RT_ICON, icon_id, ENGLISH_US)]
                self.assertEqual(stored, image)
                if size == 256:
                    self.assertEqual(stored[:8], b"\x89PNG\r\n\x1a\n")
                else:
                    header, dib_width, dib_height, _, dib_bits, compression = struct.unpack_from(
                        "<IiiHHI", stored, 0)
                    self.assertEqual((header, dib_width, dib_height, dib_bits, compression),
                                     (40, size, 2 * size, 32, 0))

    def test_manifest_asks_for_common_controls_6_and_each_monitors_scale(self):
        namespace = "{urn:schemas-microsoft-com:asm.v1}"
        v3 = "{urn:schemas-microsoft-com:asm.v3}"
        root = ElementTree.fromstring(self.resources[(RT_MANIFEST, 1, ENGLISH_US)])
        self.assertEqual(root.tag, namespace + "assembly")
        self.assertEqual(root.get("manifestVersion"), "1.0")
        self.assertEqual([child.tag for child in root], [namespace + "dependency", v3 + "application"])
        identity = root.find(f"{namespace}dependency/{namespace}dependentAssembly/{namespace}assemblyIdentity")
        self.assertEqual(identity.attrib, {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"})
        settings = root.find(f"{v3}application/{v3}windowsSettings")
        self.assertEqual(
            {element.tag.split("}")[1]: element.text.strip() for element in settings},
            {"dpiAware": "true/pm", "dpiAwareness": "PerMonitorV2, PerMonitor"})

if __name__ == "__main__":
    EXE_PATH, ICO_PATH = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
