"""A small reader for the parts of a 64-bit PE file that the resource tests look at: the
headers, the imported DLLs and the resource tree."""

import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


class PeFile:
    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no DOS header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        (self.machine, sections, _, self.symbol_table, self.symbol_count, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ file")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = struct.unpack_from("<I", data, optional + 108)[0]
        self._directories = [struct.unpack_from("<II", data, optional + 112 + 8 * i) for i in range(directories)]
        self._sections = []
        self.section_names = []
        table = optional + optional_size
        for i in range(sections):
            name, virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            self.section_names.append(self._section_name(name.rstrip(b"\0").decode("ascii")))
            self._sections.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def _section_name(self, name: str) -> str:
        """Long names ("/4") are offsets into the string table after the symbol table."""
        if not name.startswith("/"):
            return name
        start = self.symbol_table + 18 * self.symbol_count + int(name[1:])
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def offset(self, rva: int) -> int:
        for address, size, pointer in self._sections:
            if address <= rva < address + size:
                return pointer + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    def _c_string(self, rva: int) -> str:
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self) -> list[str]:
        rva, _ = self._directories[1]
        names = []
        position = self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, position)
            if not any(descriptor):
                return names
            names.append(self._c_string(descriptor[3]))
            position += 20

    def resources(self) -> dict[tuple[int, int, int], bytes]:
        """Every resource by (type, id, language). Named entries are reported with the name
        as a string in place of the id."""
        rva, _ = self._directories[2]
        base = self.offset(rva)
        found = {}

        def entries(directory: int):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        for kind, names in entries(0):
            for name, languages in entries(names & 0x7FFFFFFF):
                for language, leaf in entries(languages & 0x7FFFFFFF):
                    data_rva, size, _, _ = struct.unpack_from("<IIII", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found[(kind, name, language)] = self.data[start:start + size]
        return found


def version_tree(block: bytes, position: int = 0):
    """Parses one node of a VS_VERSIONINFO block: (key, value, children). Text values come
    back as str without their terminating NUL, others as bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", block, position)
    end = position + length
    key_start = position + 6
    key_end = key_start
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[key_start:key_end].decode("utf-16-le")
    cursor = _align(key_end + 2)
    if kind == 1:
        raw = block[cursor:cursor + 2 * value_length]
        value = raw.decode("utf-16-le").rstrip("\0")
        cursor += 2 * value_length
    else:
        value = block[cursor:cursor + value_length]
        cursor += value_length
    children = []
    cursor = _align(cursor)
    while cursor < end:
        child, cursor = _node_with_end(block, cursor)
        children.append(child)
    return key, value, children


def _node_with_end(block: bytes, position: int):
    length = struct.unpack_from("<H", block, position)[0]
    return version_tree(block, position), _align(position + length)


def _align(position: int) -> int:
    return (position + 3) & ~3
