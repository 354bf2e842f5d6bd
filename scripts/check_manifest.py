#!/usr/bin/env python3
"""Checks the application manifest a Windows program carries.

    scripts/check_manifest.py PROGRAM.exe

The manifest is the resource of type 24 and id 1. It must ask for the invoker's rights and name
Windows 7, 8, 8.1 and 10/11 as supported; it must not bring in common controls 6 or DPI settings,
which would change how the window looks. Exits 1 with a reason when it does not hold.
"""
import struct
import sys

RT_MANIFEST = 24
REQUIRED = [
    'level="asInvoker"',
    'uiAccess="false"',
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
]
FORBIDDEN = ["Common-Controls", "dpiAware", "dpiAwareness"]


def manifest_of(data):
    """The bytes of resource 24/1 (its first language), or None."""
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0:
        return None

    def offset(rva):
        table = optional + optional_size
        for i in range(sections):
            size, address, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError("address %#x in no section" % rva)

    root = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield name, target

    def find(directory, wanted):
        for name, target in entries(directory):
            if not name & 0x80000000 and (wanted is None or name == wanted):
                return target
        return None

    level = root
    for wanted in (RT_MANIFEST, 1, None):
        target = find(level, wanted)
        if target is None:
            return None
        level = root + (target & 0x7FFFFFFF)
        if not target & 0x80000000:
            break
    rva, size = struct.unpack_from("<II", data, level)
    start = offset(rva)
    return data[start : start + size]


def main():
    path = sys.argv[1]
    try:
        with open(path, "rb") as f:
            manifest = manifest_of(f.read())
    except (OSError, ValueError, struct.error) as e:
        print("%s: resources unreadable (%s)" % (path, e))
        return 1
    if manifest is None:
        print("%s: no application manifest" % path)
        return 1
    text = manifest.decode("utf-8")
    missing = [r for r in REQUIRED if r not in text]
    extra = [r for r in FORBIDDEN if r in text]
    if missing or extra:
        print("%s: manifest lacks %s, holds %s" % (path, missing, extra))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
