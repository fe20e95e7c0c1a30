#!/usr/bin/env python3
"""Writes small FAT12/16/32 volume images as seeds for fat_directory_fuzzer.

Each image holds a folder with dot entries, long names, a deleted file and a
deleted folder, a leftover entry after the end marker, and one damaged chain
that loops. Usage: fat_make_seeds.py OUTPUT_DIR
"""
import os
import struct
import sys

SECTOR = 512
DATE = ((2021 - 1980) << 9) | (6 << 5) | 8
TIME = (13 << 11) | (3 << 5) | 21


def boot_sector(fat_type, reserved, fats, root_entries, sectors_per_fat, total):
    b = bytearray(SECTOR)
    b[0:3] = b"\xEB\x3C\x90"
    b[3:11] = b"mkfs.fat"
    struct.pack_into("<HBHBH", b, 0x0B, SECTOR, 1, reserved, fats, root_entries)
    b[0x15] = 0xF8
    if fat_type == 32:
        struct.pack_into("<I", b, 0x20, total)
        struct.pack_into("<I", b, 0x24, sectors_per_fat)
        struct.pack_into("<I", b, 0x2C, 2)
        b[0x52:0x5A] = b"FAT32   "
    else:
        struct.pack_into("<H", b, 0x13, total)
        struct.pack_into("<H", b, 0x16, sectors_per_fat)
        b[0x36:0x3E] = b"FAT%d   " % fat_type
    struct.pack_into("<H", b, 0x1FE, 0xAA55)
    return b


def short_entry(name11, attributes, cluster, size, ten_ms=50):
    e = bytearray(32)
    e[0:11] = name11.ljust(11, b" ")
    e[0x0B] = attributes
    e[0x0D] = ten_ms
    struct.pack_into("<HHHHHHHI", e, 0x0E, TIME, DATE, DATE, cluster >> 16,
                     TIME, DATE, cluster & 0xFFFF, size)
    return e


def checksum(name11):
    s = 0
    for c in name11.ljust(11, b" "):
        s = (((s & 1) << 7) + (s >> 1) + c) & 0xFF
    return s


def long_entries(name, name11, attributes, cluster, size):
    units = [ord(c) for c in name] + [0]
    while len(units) % 13:
        units.append(0xFFFF)
    pieces = [units[i:i + 13] for i in range(0, len(units), 13)]
    out = []
    for n in range(len(pieces), 0, -1):
        p = bytearray(32)
        p[0] = n | (0x40 if n == len(pieces) else 0)
        p[0x0B] = 0x0F
        p[0x0D] = checksum(name11)
        u = pieces[n - 1]
        struct.pack_into("<5H", p, 0x01, *u[0:5])
        struct.pack_into("<6H", p, 0x0E, *u[5:11])
        struct.pack_into("<2H", p, 0x1C, *u[11:13])
        out.append(p)
    out.append(short_entry(name11, attributes, cluster, size))
    return out


def volume(fat_type):
    reserved, fats, sectors_per_fat = 1, 1, 1
    root_entries = 0 if fat_type == 32 else 16
    root_sectors = root_entries * 32 // SECTOR
    total = reserved + fats * sectors_per_fat + root_sectors + 30
    image = bytearray(total * SECTOR)
    image[0:SECTOR] = boot_sector(fat_type, reserved, fats, root_entries,
                                  sectors_per_fat, total)
    fat_at = reserved * SECTOR
    data_at = (reserved + fats * sectors_per_fat + root_sectors) * SECTOR
    end = {12: 0xFFF, 16: 0xFFFF, 32: 0x0FFFFFFF}[fat_type]

    def set_fat(cluster, value):
        if fat_type == 12:
            at = fat_at + cluster // 2 * 3 + cluster % 2
            pair = struct.unpack_from("<H", image, at)[0]
            pair = (pair & 0xF000) | value if cluster % 2 == 0 else \
                (pair & 0x000F) | (value << 4)
            struct.pack_into("<H", image, at, pair & 0xFFFF)
        else:
            struct.pack_into("<H" if fat_type == 16 else "<I", image,
                             fat_at + cluster * (fat_type // 8), value)

    def chain(*clusters):
        for a, b in zip(clusters, clusters[1:]):
            set_fat(a, b)
        set_fat(clusters[-1], end)

    def put(cluster, entries, first=0):
        at = data_at + (cluster - 2) * SECTOR + first * 32
        for i, e in enumerate(entries):
            image[at + i * 32:at + i * 32 + 32] = e

    set_fat(0, end & ~7)
    set_fat(1, end)
    root = (long_entries("Annual report.doc", b"ANNUAL~1DOC", 0x20, 10, 1000)
            + [short_entry(b"DOCS", 0x10, 3, 0),
               short_entry(b"\xE5LDSTUFF", 0x10, 12, 0),
               short_entry(b"LABEL", 0x08, 0, 0),
               short_entry(b"\xE5ELETED TXT", 0x20, 14, 700),
               short_entry(b"LOOPING TXT", 0x20, 16, 3000)])
    if fat_type == 32:
        chain(2, 20)  # the root directory spans two clusters
        put(2, root)
        put(20, [short_entry(b"SECOND  TXT", 0x20, 10, 1000)])
    else:
        at = (reserved + fats * sectors_per_fat) * SECTOR
        for i, e in enumerate(root):
            image[at + i * 32:at + i * 32 + 32] = e
    chain(10, 11)
    chain(3, 5)  # DOCS spans clusters 3 and 5
    put(3, [short_entry(b".", 0x10, 3, 0), short_entry(b"..", 0x10, 0, 0)]
        + long_entries("Quarterly summary.txt", b"QUARTE~1TXT", 0x20, 6, 600)
        + [short_entry(b"SUB", 0x10, 7, 0),
           bytearray(32),  # end marker
           short_entry(b"\xE5EFTOVERTXT", 0x20, 8, 100),
           short_entry(b"ODDONE  TXT", 0x20, 9, 100, ten_ms=150)])
    put(5, [short_entry(b"MORE    TXT", 0x20, 9, 10)])
    chain(6, 17)
    chain(9)
    chain(7)
    put(7, [short_entry(b".", 0x10, 7, 0), short_entry(b"..", 0x10, 3, 0),
            short_entry(b"BACK", 0x10, 3, 0)])
    set_fat(16, 18)
    set_fat(18, 16)  # a chain that loops
    return bytes(image)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for fat_type in (12, 16, 32):
        with open(os.path.join(out, "fat%d-volume" % fat_type), "wb") as f:
            f.write(volume(fat_type))


if __name__ == "__main__":
    main()
