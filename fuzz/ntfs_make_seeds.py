#!/usr/bin/env python3
"""Writes seeds of ntfs_record_fuzzer that mkntfs volumes seldom hold.

The fuzzer reads its input as a volume of 512-byte sectors, 1 KiB clusters
and 1 KiB records with the $MFT from cluster 0, the first record being the
one decoded. The seed written here is a base record whose $ATTRIBUTE_LIST
lives in a cluster of its own (cluster 3) and names an extension record
(record 1) that holds the file's runs: the path through the record source
that resident lists never take.

Usage: ntfs_make_seeds.py OUTPUT_FOLDER
"""
import os
import struct
import sys

RECORD = 1024
SECTOR = 512
SEQUENCE = 7


def align8(n):
    return (n + 7) & ~7


def record(number, attributes, base=0, flags=1):
    out = bytearray(RECORD)
    body = b"".join(attributes) + struct.pack("<I", 0xFFFFFFFF)
    first = 0x38
    out[0:4] = b"FILE"
    struct.pack_into("<HH", out, 0x04, 0x30, RECORD // SECTOR + 1)
    struct.pack_into("<H", out, 0x10, 1)  # sequence number of the record
    struct.pack_into("<HH", out, 0x14, first, flags)
    struct.pack_into("<II", out, 0x18, align8(first + len(body)), RECORD)
    struct.pack_into("<Q", out, 0x20, base | (1 << 48) if base else 0)
    struct.pack_into("<I", out, 0x2C, number)
    out[first:first + len(body)] = body
    # The update sequence: the sector tails are saved in the array and
    # replaced by the sequence number.
    struct.pack_into("<H", out, 0x30, SEQUENCE)
    for sector in range(1, RECORD // SECTOR + 1):
        tail = sector * SECTOR - 2
        out[0x30 + 2 * sector:0x32 + 2 * sector] = out[tail:tail + 2]
        struct.pack_into("<H", out, tail, SEQUENCE)
    return bytes(out)


def resident(kind, value):
    length = align8(0x18 + len(value))
    head = struct.pack("<IIBBHHHIHBB", kind, length, 0, 0, 0x18, 0, 0,
                       len(value), 0x18, 0, 0)
    return (head + value).ljust(length, b"\0")


def non_resident(kind, runs, last_vcn, size):
    length = align8(0x40 + len(runs))
    head = struct.pack("<IIBBHHHQQHHIQQQ", kind, length, 1, 0, 0x40, 0, 0, 0,
                       last_vcn, 0x40, 0, 0, (size + 1023) // 1024 * 1024,
                       size, size)
    return (head + runs).ljust(length, b"\0")


def file_name(parent, name):
    encoded = name.encode("utf-16-le")
    value = struct.pack("<Q", parent | (1 << 48)) + bytes(56)
    value += struct.pack("<BB", len(name), 1) + encoded
    return resident(0x30, value)


def list_entry(kind, number):
    return struct.pack("<IHBBQQH", kind, 0x20, 0, 0x1A, 0,
                       number | (1 << 48), 0).ljust(0x20, b"\0")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    contents = list_entry(0x30, 0) + list_entry(0x80, 1)
    base = record(0, [
        non_resident(0x20, bytes([0x11, 0x01, 0x03, 0x00]), 0, len(contents)),
        file_name(5, "listed.bin"),
    ])
    extension = record(1, [
        non_resident(0x80, bytes([0x11, 0x02, 0x08, 0x00]), 1, 2000),
    ], base=0)
    extension = bytearray(extension)
    struct.pack_into("<Q", extension, 0x20, 0 | (1 << 48))  # base: record 0
    volume = bytearray(12 * 1024)
    volume[0:RECORD] = base
    volume[RECORD:2 * RECORD] = extension
    volume[3 * 1024:3 * 1024 + len(contents)] = contents
    with open(os.path.join(folder, "record-nonresident-list"), "wb") as out:
        out.write(volume)


if __name__ == "__main__":
    main()
