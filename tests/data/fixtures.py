#!/usr/bin/env python3
"""Builds and checks the fixture images of tests/data (driven by make_fixtures.sh).

Every image is made by the real tools: NTFS with mkntfs and an ntfs-3g FUSE mount of the
image file, FAT with mkfs.fat and mtools. This module writes the files through those tools
in a fixed order with fixed contents and times, keeps a record of every file and folder it
made, then reads the finished image back (The Sleuth Kit for NTFS, a small directory reader
of its own for FAT), checks that every item is where the manifest says, and writes the
manifest.

Usage (as root, from make_fixtures.sh):
  fixtures.py ntfs IMAGE WORKDIR MANIFEST LAYOUT     LAYOUT: ntfs | sample | reformat |
                                                             reformat-cs | times | sparse-compressed
  fixtures.py fat IMAGE WORKDIR MANIFEST LAYOUT      LAYOUT: fat12 | fat16 | fat32 |
                                                             reformat | times | fragments |
                                                             deleted-folders
  fixtures.py exfat IMAGE WORKDIR MANIFEST LAYOUT    LAYOUT: exfat | reformat

The manifest of a layout that gives its items access times has a ninth column, atime.
"""

import datetime as dt
import errno
import hashlib
import os
import re
import struct
import subprocess
import sys
import time

MANIFEST_HEADER = "state\tkind\tsize\tsha256\tmtime\trecord\tpath\tnotes"
ATIME_COLUMN = "atime"


def log(msg):
    print(f"  {msg}", file=sys.stderr, flush=True)


def fail(msg):
    raise SystemExit(f"fixtures: {msg}")


# ---------------------------------------------------------------------------------------
# Contents: every byte of every file comes from its path and a style, so a rebuild writes
# the same files.


def _stream(seed, size):
    out = bytearray()
    counter = 0
    key = seed.encode("utf-8")
    while len(out) < size:
        out += hashlib.sha256(key + counter.to_bytes(8, "little")).digest()
        counter += 1
    return bytes(out[:size])


def content(seed, size, style):
    """Deterministic file contents. 'text' is compressible and names its offset on every
    line (so a wrong cluster order shows); 'random' does not compress; 'jpeg' and 'png'
    are random bodies behind the format's signature; 'bmp' is a bitmap header and a
    compressible gradient; 'zero' is zeros."""
    if style == "zero":
        return bytes(size)
    if style == "random":
        return _stream(seed, size)
    if style == "text":
        out = bytearray()
        n = 0
        while len(out) < size:
            out += (f"{seed} | line {n:06d} | offset {len(out):08d} | "
                    "the quick brown fox jumps over the lazy dog\n").encode("utf-8")
            n += 1
        return bytes(out[:size])
    if style == "jpeg":
        head = bytes.fromhex("ffd8ffe000104a46494600010101004800480000")
        body = _stream(seed, max(0, size - len(head) - 2))
        return (head + body + b"\xff\xd9")[:size]
    if style == "png":
        head = bytes.fromhex("89504e470d0a1a0a0000000d49484452")
        body = _stream(seed, max(0, size - len(head)))
        return (head + body)[:size]
    if style == "bmp":
        width = 256
        header = b"BM" + struct.pack("<IHHI", size, 0, 0, 54)
        header += struct.pack("<IiiHHIIiiII", 40, width, 1 << 12, 1, 24, 0, 0, 2835, 2835,
                              0, 0)
        salt = hashlib.sha256(seed.encode("utf-8")).digest()[0]
        out = bytearray(header)
        row = 0
        while len(out) < size:
            out += bytes(((x + row + salt) & 0xFF) for x in range(width * 3))
            row += 1
        return bytes(out[:size])
    raise ValueError(style)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def sha256_zeros(size):
    h = hashlib.sha256()
    block = bytes(1 << 20)
    left = size
    while left:
        n = min(left, len(block))
        h.update(block[:n])
        left -= n
    return h.hexdigest()


# ---------------------------------------------------------------------------------------
# The record of what was made.


class Item:
    def __init__(self, path, kind, mtime, record, size=0, digest="-", notes=()):
        self.path = path
        self.kind = kind
        self.state = "live"
        self.size = size
        self.sha = digest
        self.mtime = mtime            # datetime, naive, whole seconds
        self.record = record          # NTFS: MFT record number; FAT: first cluster
        self.notes = list(notes)
        self.expect = set()           # notes the image must confirm
        self.atime = None             # datetime like mtime, when the layout sets one

    def note(self, tag):
        if tag not in self.notes:
            self.notes.append(tag)

    def line(self):
        rec = "-" if self.record is None else str(self.record)
        notes = ",".join(self.notes) if self.notes else "-"
        fields = [self.state, self.kind, str(self.size), self.sha,
                  self.mtime.strftime("%Y-%m-%dT%H:%M:%S"), rec, self.path, notes]
        if self.atime is not None:
            fields.append(self.atime.strftime("%Y-%m-%dT%H:%M:%S"))
        return "\t".join(fields)


class Clock:
    """Hands out modification times: distinct, whole even seconds, fixed sequence."""

    def __init__(self, start):
        self.t = start

    def next(self):
        self.t += dt.timedelta(hours=7, minutes=13, seconds=38)
        return self.t


def is_unicode(path):
    return any(ord(c) > 127 for c in path.rsplit("/", 1)[-1])


def write_manifest(items, path):
    header = MANIFEST_HEADER
    if any(it.atime is not None for it in items):
        if not all(it.atime is not None for it in items):
            fail("either every item of a manifest has an access time or none")
        header += "\t" + ATIME_COLUMN
    lines = [header] + [it.line() for it in items]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def faketime_env(when):
    """Environment that freezes the clock of a tool at `when` (UTC), so that the times the
    tool takes from the clock (creation times, folder times) are fixed too."""
    lib = os.environ.get("FIXTURE_FAKETIME_LIB")
    if not lib:
        fail("FIXTURE_FAKETIME_LIB is not set")
    env = dict(os.environ)
    env.update({"LD_PRELOAD": lib, "FAKETIME": when.strftime("%Y-%m-%d %H:%M:%S"),
                "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"})
    return env


def run(args, env=None, check=True):
    res = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and res.returncode != 0:
        fail(f"{' '.join(args)} failed ({res.returncode}): "
             f"{res.stderr.decode('utf-8', 'replace').strip()}")
    return res


# ---------------------------------------------------------------------------------------
# NTFS: mkntfs (by the shell script) and an ntfs-3g mount of the image file.

NTFS_CLOCK = dt.datetime(2024, 5, 1, 12, 0, 0)   # what ntfs-3g's clock reads


class NtfsBuilder:
    def __init__(self, image, workdir):
        self.image = image
        self.mnt = os.path.join(workdir, "mnt")
        self.pidfile = os.path.join(workdir, "ntfs-3g.pid")
        os.makedirs(self.mnt, exist_ok=True)
        self.proc = None
        self.items = []
        self.by_path = {}
        self.clock = Clock(dt.datetime(2022, 3, 14, 9, 26, 52))

    # -- mount ----------------------------------------------------------------------
    def mount(self):
        env = faketime_env(NTFS_CLOCK)
        self.proc = subprocess.Popen(["ntfs-3g", "-o", "no_detach", self.image, self.mnt],
                                     env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        with open(self.pidfile, "w") as f:
            f.write(f"{self.proc.pid} {self.mnt}\n")
        for _ in range(200):
            if os.path.ismount(self.mnt):
                return
            if self.proc.poll() is not None:
                fail(f"ntfs-3g exited with {self.proc.returncode}")
            time.sleep(0.05)
        fail("ntfs-3g did not mount")

    def unmount(self):
        if self.proc is None:
            return
        os.sync()
        for attempt in range(50):
            if subprocess.run(["umount", self.mnt]).returncode == 0:
                break
            time.sleep(0.2)
        else:
            fail("umount failed")
        # umount returns before ntfs-3g has written everything: wait for it to exit.
        self.proc.wait(timeout=120)
        if self.proc.returncode != 0:
            fail(f"ntfs-3g ended with {self.proc.returncode}")
        self.proc = None
        os.unlink(self.pidfile)

    # -- items ------------------------------------------------------------------------
    def host(self, path):
        return os.path.join(self.mnt, path)

    def _add(self, item):
        self.items.append(item)
        self.by_path[item.path] = item
        return item

    def mkdir(self, path, notes=()):
        os.mkdir(self.host(path))
        rec = os.stat(self.host(path)).st_ino
        it = self._add(Item(path, "dir", self.clock.next(), rec, notes=notes))
        if is_unicode(path):
            it.note("unicode")
        return it

    def mkfile(self, path, size=0, style="text", notes=(), data=None):
        if data is None:
            data = content(path, size, style)
        with open(self.host(path), "wb") as f:
            f.write(data)
        return self._file_item(path, data, notes)

    def _file_item(self, path, data, notes):
        rec = os.stat(self.host(path)).st_ino
        it = self._add(Item(path, "file", self.clock.next(), rec, len(data), sha256(data),
                            notes))
        if is_unicode(path):
            it.note("unicode")
        if not data:
            it.note("empty")
        return it

    def precreate(self, path):
        """Creates an empty file now (so it takes its MFT record now); fill() writes it."""
        open(self.host(path), "wb").close()
        return self._file_item(path, b"", ())

    def fill(self, path, data, notes=()):
        with open(self.host(path), "r+b") as f:
            f.write(data)
        it = self.by_path[path]
        it.size = len(data)
        it.sha = sha256(data)
        if "empty" in it.notes:
            it.notes.remove("empty")
        for n in notes:
            it.note(n)
        return it

    def sparse(self, path, head, gap, tail, notes=()):
        with open(self.host(path), "wb") as f:
            f.write(head)
            f.seek(len(head) + gap)
            f.write(tail)
        data = head + bytes(gap) + tail
        return self._file_item(path, data, notes)

    def pieces(self, path, size, pieces, notes=()):
        """Writes each (offset, bytes) piece at its offset and sets the size: what lies
        between the pieces and after the last one is never written, so ntfs-3g leaves
        holes there."""
        data = bytearray(size)
        with open(self.host(path), "wb") as f:
            for offset, piece in pieces:
                f.seek(offset)
                f.write(piece)
                data[offset:offset + len(piece)] = piece
            f.truncate(size)
        return self._file_item(path, bytes(data), notes)

    def set_times(self, items=None):
        for it in (items if items is not None else self.items):
            if it.state == "live":
                ts = it.mtime.replace(tzinfo=dt.timezone.utc).timestamp()
                ats = ts if it.atime is None else \
                    it.atime.replace(tzinfo=dt.timezone.utc).timestamp()
                os.utime(self.host(it.path), (ats, ts))

    def children(self, path):
        prefix = path + "/"
        return [it for it in self.items
                if it.path.startswith(prefix) and "/" not in it.path[len(prefix):]
                and it.state == "live"]

    def delete(self, path, tree_note=False):
        """Deletes a file, or a folder with everything below it (children first). A
        folder gets its own time back just before it goes, since deleting its children
        changed it."""
        it = self.by_path[path]
        if it.kind == "dir" or tree_note:
            it.note("deleted-tree")
        if it.kind == "dir":
            for child in self.children(path):
                self.delete(child.path, tree_note=True)
            self.set_times([it])
            os.rmdir(self.host(path))
        else:
            os.unlink(self.host(path))
        it.state = "deleted"


def ntfs_fill_volume(b, filler_dir, count):
    """Fills the volume: `count` one-cluster fillers, then one filler over all the space
    left. Returns (small fillers, big filler)."""
    smalls = [b.mkfile(f"{filler_dir}/f{i:04d}.bin", 4096, "zero", notes=("filler",))
              for i in range(1, count + 1)]
    path = f"{filler_dir}/rest.bin"
    fd = os.open(b.host(path), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        for chunk in (1 << 20, 1 << 16, 4096):
            block = bytes(chunk)
            while True:
                try:
                    os.write(fd, block)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
                    break
    finally:
        os.close(fd)
    size = os.stat(b.host(path)).st_size
    rec = os.stat(b.host(path)).st_ino
    big = b._add(Item(path, "file", b.clock.next(), rec, size, sha256_zeros(size),
                      ("filler",)))
    return smalls, big


def layout_ntfs(b):
    """The main NTFS fixture."""
    b.mount()
    # Record 64 (the first free one) goes to the folder whose record a new file takes
    # later, so that nothing below it is free when that file is made.
    archive = b.mkdir("Archive")
    b.mkfile("Archive/budget.xls", 12_000, "random")
    b.mkfile("Archive/old notes.txt", 400, "text")
    b.mkdir("Archive/2019")
    b.mkfile("Archive/2019/taxes.pdf", 9_000, "random")

    b.mkdir("Documents")
    b.mkdir("Documents/Reports")
    b.mkdir("Documents/Reports/2023")
    b.mkdir("Documents/Reports/2023/Quarterly")
    b.mkfile("Documents/Reports/2023/Quarterly/q4-final.txt", 7_000, "text")
    b.mkfile("Documents/Reports/2023/Q1 summary.txt", 5_000, "text")
    b.mkfile("Documents/Reports/2023/Отчёт.txt", 1_500, "text")
    b.mkfile("Documents/Reports/annual report.txt", 20_000, "text")
    b.mkfile("Documents/Résumé café.txt", 900, "text")
    b.mkfile("Documents/文件.txt", 100, "text")
    b.mkfile("Documents/empty.txt", 0)
    tiny = [b.mkfile("Documents/tiny.txt", 1, "text"),
            b.mkfile("Documents/note100.txt", 100, "text"),
            b.mkfile("Documents/memo600.txt", 600, "text"),
            b.mkfile("Documents/draft.txt", 300, "text")]
    for it in tiny:
        it.expect.add("resident")    # small enough to stay in the MFT record
    b.mkfile("Documents/letter.doc", 20_480, "text")
    b.mkfile("Documents/Копия 文件 é.txt", 2_000, "text")

    b.mkdir("Pictures")
    b.mkfile("Pictures/photo1.jpg", 51_200, "jpeg")
    b.mkdir("Pictures/Holiday 2022")
    b.mkfile("Pictures/Holiday 2022/panorama.bmp", 307_200, "bmp")
    b.mkfile("Pictures/Holiday 2022/sunset.jpg", 30_000, "jpeg")
    b.mkfile("Pictures/Holiday 2022/Café de Flore.jpg", 12_000, "jpeg")

    b.mkdir("Data")
    b.mkfile("Data/just over a cluster.bin", 4_097, "random")
    b.mkfile("Data/two clusters.bin", 8_192, "random")
    b.mkfile("Data/fifty.bin", 51_200, "text")
    b.mkdir("Data/Compressed")
    # FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_DIRECTORY: new files inside are compressed
    run(["setfattr", "-n", "system.ntfs_attrib_be", "-v", "0x00000810",
         b.host("Data/Compressed")])
    b.mkfile("Data/Compressed/compressible.txt", 131_072, "text", notes=("compressed",))
    b.sparse("Data/sparse.bin", content("Data/sparse.bin/head", 4_096, "random"),
             1 << 20, content("Data/sparse.bin/tail", 4_096, "random"), notes=("sparse",))

    b.mkdir("Old Project")
    b.mkfile("Old Project/readme.txt", 200, "text")
    b.mkfile("Old Project/build.log", 10_000, "text")
    b.mkdir("Old Project/src")
    b.mkfile("Old Project/src/main.c", 3_000, "text")
    b.mkdir("Old Project/src/util")
    b.mkfile("Old Project/src/util/helpers.c", 5_000, "text")

    # Files written later into the holes between fillers: made now, so their records
    # are taken now.
    frag = b.precreate("Data/fragmented.dat")
    frag_del = b.precreate("Data/fragmented deleted.dat")
    al = b.precreate("Data/attrlist.dat")
    b.set_times()

    # ntfs-3g hardly fragments: fill the volume, free every other filler, write into the
    # holes.
    b.mkdir("Filler")
    smalls, big = ntfs_fill_volume(b, "Filler", 800)
    b.set_times()
    # ntfs-3g does not lay consecutive files in consecutive clusters: free every other
    # filler in the order of their clusters, read from the image while it is unmounted.
    b.unmount()
    smalls.sort(key=lambda it: istat_info(b.image, it.record)["clusters"][0])
    b.mount()
    for it in smalls[0::2]:
        b.delete(it.path)
    b.fill(frag.path, content(frag.path, 23_000, "text"), notes=("fragmented",))
    b.fill(frag_del.path, content(frag_del.path, 18_000, "text"), notes=("fragmented",))
    # So many runs that they no longer fit the file record: ntfs-3g moves attributes to
    # extension records and lists them in an $ATTRIBUTE_LIST. (A deleted file of this kind
    # is not made: ntfs-3g's unlink removes the $FILE_NAME from the extension record and
    # drops the later $DATA extents from the list, so little of it is left to find.)
    b.fill(al.path, content(al.path, 1_350_000, "text"), notes=("fragmented", "attrlist"))
    for it in (frag, frag_del, al):
        it.expect.add("fragmented")
    al.expect.add("attrlist")
    b.set_times()
    b.delete(big.path)

    # The orphan case: delete a folder tree, then make one new file, which takes the
    # folder's record (ntfs-3g takes the lowest free record after a mount). The folder's
    # former children now point at a record that holds a file.
    b.delete("Archive")
    archive.note("record-reused")
    b.unmount()
    b.mount()
    reuse = b.mkfile("Reused record.txt", 250, "text", notes=("reuses-record",))
    if reuse.record != archive.record:
        fail(f"new file took record {reuse.record}, not {archive.record}")
    for it in b.items:
        if it.path.startswith("Archive/") and it.path.count("/") == 1:
            it.note("orphan")
            it.note(f"orphan-of={archive.record}")
    b.set_times([reuse])

    # Everything else is deleted last, so that no new file or cluster takes their place.
    for path in ["Documents/draft.txt", "Documents/letter.doc", "Documents/Копия 文件 é.txt",
                 "Documents/Reports/2023/Quarterly/q4-final.txt",
                 "Pictures/Holiday 2022/sunset.jpg", frag_del.path]:
        b.delete(path)
    b.delete("Old Project")
    b.set_times()
    b.unmount()


def layout_sparse_compressed(b):
    """Compressed files (LZNT1 in units of 16 clusters) and sparse files, some deleted."""
    b.mount()
    b.mkdir("Compressed")
    run(["setfattr", "-n", "system.ntfs_attrib_be", "-v", "0x00000810",
         b.host("Compressed")])
    packed = ("compressed",)
    for name, size in (("small.txt", 5_000), ("medium.txt", 70_000),
                       ("large.txt", 300_000), ("one unit.txt", 65_536),
                       ("one unit and a byte.txt", 65_537)):
        b.mkfile(f"Compressed/{name}", size, "text", notes=packed)
    b.mkfile("Compressed/random.bin", 100_000, "random", notes=packed)
    b.mkfile("Compressed/one unit random.bin", 65_536, "random", notes=packed)
    b.mkfile("Compressed/bitmap.bmp", 200_000, "bmp", notes=packed)
    # Units never written inside a compressed file are holes of whole units.
    b.pieces("Compressed/holes inside.txt", 400_000,
             [(0, content("holes inside/a", 40_000, "text")),
              (262_144, content("holes inside/b", 30_000, "text"))],
             notes=packed + ("holes",))
    b.mkfile("Compressed/deleted small.txt", 9_000, "text", notes=packed)
    b.mkfile("Compressed/deleted large.txt", 200_001, "text", notes=packed)
    b.mkfile("Compressed/deleted random.bin", 80_000, "random", notes=packed)
    b.pieces("Compressed/deleted holes inside.txt", 300_000,
             [(70_000, content("deleted holes inside", 20_000, "text"))],
             notes=packed + ("holes",))

    b.mkdir("Sparse")
    hole = ("sparse",)
    b.pieces("Sparse/hole first.bin", 70_000,
             [(65_536, content("hole first", 4_464, "random"))], notes=hole)
    b.pieces("Sparse/hole in the middle.bin", 208_333,
             [(0, content("middle/a", 5_000, "random")),
              (205_000, content("middle/b", 3_333, "random"))], notes=hole)
    b.pieces("Sparse/hole at the end.bin", 300_000,
             [(0, content("hole at the end", 10_000, "random"))], notes=hole)
    b.pieces("Sparse/all hole.bin", 200_000, [], notes=hole)
    b.pieces("Sparse/several holes.bin", 500_001,
             [(i * 100_000 + 7, content(f"several/{i}", 9_999, "random"))
              for i in range(5)], notes=hole)
    b.pieces("Sparse/deleted hole first.bin", 150_000,
             [(131_072, content("deleted hole first", 18_928, "text"))], notes=hole)
    b.pieces("Sparse/deleted several holes.bin", 333_333,
             [(i * 81_920 + 100, content(f"deleted several/{i}", 4_000, "random"))
              for i in range(4)], notes=hole)
    b.pieces("Sparse/deleted all hole.bin", 123_457, [], notes=hole)
    b.set_times()
    for path in ["Compressed/deleted small.txt", "Compressed/deleted large.txt",
                 "Compressed/deleted random.bin", "Compressed/deleted holes inside.txt",
                 "Sparse/deleted hole first.bin", "Sparse/deleted several holes.bin",
                 "Sparse/deleted all hole.bin"]:
        b.delete(path)
    b.set_times()
    b.unmount()


def layout_sample(b):
    """The small bundled sample: a dozen live files, a few deleted ones."""
    b.mount()
    b.mkdir("Documents")
    b.mkfile("Documents/Meeting notes.txt", 2_300, "text")
    b.mkfile("Documents/Budget 2024.csv", 18_000, "text")
    b.mkfile("Documents/Quarterly report.docx", 28_000, "text")
    b.mkfile("Documents/shopping list.txt", 200, "text")
    b.mkdir("Documents/Letters")
    b.mkfile("Documents/Letters/To the bank.txt", 1_200, "text")
    b.mkfile("Documents/Letters/Résumé.txt", 800, "text")
    b.mkdir("Photos")
    b.mkfile("Photos/IMG_0001.jpg", 24_000, "jpeg")
    b.mkfile("Photos/IMG_0002.jpg", 20_000, "jpeg")
    b.mkfile("Photos/IMG_0042.jpg", 48_000, "jpeg")
    b.mkdir("Photos/Trip")
    b.mkfile("Photos/Trip/map.bmp", 60_000, "bmp")
    b.mkdir("Music")
    b.mkfile("Music/playlist.m3u", 300, "text")
    b.mkfile("Music/song.mp3", 16_000, "random")
    b.mkdir("Projects")
    b.mkfile("Projects/todo.txt", 500, "text")
    b.mkfile("Projects/plan.txt", 6_000, "text")
    b.mkdir("Projects/Old draft")
    b.mkfile("Projects/Old draft/outline.txt", 3_000, "text")
    b.mkfile("Projects/Old draft/figure.png", 10_000, "png")
    b.mkfile("Read me.txt", 700, "text")
    b.set_times()
    for path in ["Documents/Quarterly report.docx", "Documents/shopping list.txt",
                 "Photos/IMG_0042.jpg"]:
        b.delete(path)
    b.delete("Projects/Old draft")
    b.set_times()
    b.unmount()


# -- re-formatted volumes: a populated volume formatted again with mkntfs -------------

# Cluster sizes of the first and the second format. With the same cluster size mkntfs puts
# the new $MFT where the old one began; with 64 KiB clusters first the old $MFT lies at
# byte 128 KiB, away from the new one (byte 16 KiB, 27 records).
REFORMAT_CLUSTERS = {"reformat": (4096, 4096), "reformat-cs": (65536, 4096)}


def layout_reformat(b):
    """A small tree, all live; the script formats the volume again afterwards."""
    b.mount()
    b.mkdir("Documents")
    b.mkfile("Documents/report.txt", 9_000, "text")
    b.mkfile("Documents/short note.txt", 300, "text")
    b.mkdir("Documents/Letters")
    b.mkfile("Documents/Letters/to the bank.txt", 1_800, "text")
    b.mkfile("Documents/Letters/Résumé.txt", 5_000, "text")
    b.mkdir("Photos")
    b.mkfile("Photos/IMG_0001.jpg", 60_000, "jpeg")
    b.mkdir("Photos/Trip")
    b.mkfile("Photos/Trip/beach.png", 120_000, "png")
    b.mkfile("Read me.txt", 700, "text")
    b.set_times()
    b.unmount()


def mft_record_bytes(image, record, cluster_bytes, mft_clusters, record_bytes=1024):
    """The raw bytes of a record of the $MFT whose clusters are `mft_clusters`."""
    offset = record * record_bytes
    cluster = mft_clusters[offset // cluster_bytes]
    with open(image, "rb") as f:
        f.seek(cluster * cluster_bytes + offset % cluster_bytes)
        return f.read(record_bytes)


def reformat_ntfs(b, image, layout):
    """Formats the checked volume again (mkntfs -Q writes only its own structures) and
    marks every item deleted; a file whose clusters, or whose record when its data is
    resident, the new format overwrote is `reused`, an item whose record it overwrote is
    `record-reused` too."""
    old_cs, new_cs = REFORMAT_CLUSTERS[layout]
    mft_clusters = istat_info(image, 0)["clusters"]
    before = {}
    for it in b.items:
        info = istat_info(image, it.record) if it.kind == "file" else {"clusters": []}
        before[it.path] = (mft_record_bytes(image, it.record, old_cs, mft_clusters),
                           info["clusters"])
    run(["mkntfs", "-F", "-Q", "-T", "-s", "512", "-c", str(new_cs), "-L", "REFORMAT",
         image])
    with open(image, "rb") as f:
        for it in b.items:
            it.state = "deleted"
            record, clusters = before[it.path]
            if mft_record_bytes(image, it.record, old_cs, mft_clusters) != record:
                it.note("record-reused")
                it.note("reused")
            if it.kind != "file" or not clusters:
                continue
            data = b""
            for c in clusters:
                f.seek(c * old_cs)
                data += f.read(old_cs)
            if sha256(data[:it.size]) != it.sha:
                it.note("reused")


# -- reading an NTFS image back with The Sleuth Kit -----------------------------------


def tsk_lines(args):
    out = run(args).stdout.decode("utf-8", "replace")
    return [ln for ln in out.split("\n") if ln]


FLS_RE = re.compile(r"^(\S+)\s+(\*\s+)?(\d+)(?:-(\d+)-(\d+))?(\(realloc\))?:\t(.*)$")


def ntfs_listing(image):
    """fls -r -p: (deleted?, record, path) for every name, live and deleted."""
    rows = []
    for ln in tsk_lines(["fls", "-r", "-p", image]):
        m = FLS_RE.match(ln)
        if not m:
            fail(f"unexpected fls line: {ln!r}")
        rows.append((m.group(2) is not None, int(m.group(3)), m.group(7),
                     m.group(6) is not None))
    return rows


def ntfs_body_mtimes(image, field=8):
    """fls -m: modification time (field 8; 7 is the access time) of
    $STANDARD_INFORMATION per (record, path)."""
    times = {}
    for ln in tsk_lines(["fls", "-r", "-m", "", image]):
        f = ln.split("|")
        name, inode, mtime = f[1], f[2], int(f[field])
        if name.endswith(" ($FILE_NAME)"):
            continue
        deleted = name.endswith(" (deleted)")
        if deleted:
            name = name[:-len(" (deleted)")]
        rec = int(inode.split("-")[0])
        times[(rec, name.lstrip("/"))] = dt.datetime.fromtimestamp(mtime, dt.timezone.utc)
    return times


def tsk_same_path(listed, path):
    """Whether fls's `listed` path is `path`: The Sleuth Kit cuts long names short, so a
    long part of `path` may show as its beginning."""
    listed_parts, parts = listed.split("/"), path.split("/")
    return len(listed_parts) == len(parts) and all(
        a == b or (len(a) >= 64 and b.startswith(a)) for a, b in zip(listed_parts, parts))


def istat_info(image, record):
    out = run(["istat", image, str(record)]).stdout.decode("utf-8", "replace")
    allocated = "\nAllocated" in out
    names = re.findall(r"^Name: (.*)$", out, re.M)
    has_list = "$ATTRIBUTE_LIST (32-" in out
    listed = re.findall(r"^Type: (\d+)-\d+ \tMFT Entry: (\d+) \tVCN: (\d+)$", out, re.M)
    data = re.search(r"^Type: \$DATA \(128-\d+\)\s+Name: N/A\s+(Resident|Non-Resident)(.*)$",
                     out, re.M)
    resident = bool(data) and data.group(1) == "Resident"
    flags = re.search(r"^\$STANDARD_INFORMATION Attribute Values:\nFlags: (.*)$", out, re.M)
    clusters = []
    if data and not resident:
        tail = out[data.end():]
        nxt = re.search(r"^Type: ", tail, re.M)
        block = tail[:nxt.start()] if nxt else tail
        clusters = [int(x) for x in block.split()]
    return {"allocated": allocated, "names": names, "attrlist": has_list, "listed": listed,
            "resident": resident, "clusters": clusters,
            "flags": flags.group(1) if flags else "", "text": out}


def count_runs(clusters):
    runs = 0
    prev = None
    for c in clusters:
        if c == 0:          # sparse cluster
            prev = None
            continue
        if prev is None or c != prev + 1:
            runs += 1
        prev = c
    return runs


def check_ntfs(b, image):
    """Reads the finished image with The Sleuth Kit, adds what it shows to the notes, and
    fails on anything that is not where the record of the build says."""
    rows = ntfs_listing(image)
    live = {(rec, path) for deleted, rec, path, _ in rows if not deleted}
    deleted_rows = {}
    for deleted, rec, path, realloc in rows:
        if deleted and not realloc:
            deleted_rows.setdefault(rec, []).append(path)
    mtimes = ntfs_body_mtimes(image)
    atimes = ntfs_body_mtimes(image, field=7)
    for it in b.items:
        filler = "filler" in it.notes
        if it.state == "live":
            if (it.record, it.path) not in live:
                fail(f"live {it.path} not at record {it.record}")
            key = (it.record, it.path)
            seen = mtimes.get(key)
        elif "record-reused" in it.notes:
            info = istat_info(image, it.record)
            if not info["allocated"] or it.path.rsplit("/", 1)[-1] in info["names"]:
                fail(f"record {it.record} of {it.path} was not reused")
            continue
        else:
            paths = deleted_rows.get(it.record, [])
            if filler and not paths:
                info = istat_info(image, it.record)
                if info["allocated"]:
                    it.note("record-reused")
                    continue
            # Below a folder whose record now holds another file, The Sleuth Kit lists
            # the item under $OrphanFiles, with the path from the orphan down.
            expected = it.path
            for other in b.items:
                if "record-reused" in other.notes and other.kind == "dir" and \
                        it.path.startswith(other.path + "/"):
                    expected = "$OrphanFiles/" + it.path[len(other.path) + 1:]
            want = [p for p in paths if tsk_same_path(p, expected)]
            if not want:
                fail(f"deleted {it.path} (record {it.record}) not listed by fls -d: {paths}")
            key = (it.record, want[0])
            seen = mtimes.get(key)
        if seen is None or seen.replace(tzinfo=None) != it.mtime:
            fail(f"{it.path}: fls shows mtime {seen}, expected {it.mtime}")
        if it.atime is not None:
            seen_atime = atimes.get(key)
            if seen_atime is None or seen_atime.replace(tzinfo=None) != it.atime:
                fail(f"{it.path}: fls shows atime {seen_atime}, expected {it.atime}")
        if it.kind != "file" or (filler and it.state == "live"):
            continue
        info = istat_info(image, it.record)
        if info["resident"]:
            it.note("resident")
        if info["attrlist"]:
            it.note("attrlist")
            if any(t == "48" and int(r) != it.record for t, r, _ in info["listed"]):
                it.note("name-in-extension")
            if any(t == "128" and int(r) != it.record for t, r, _ in info["listed"]):
                it.note("data-in-extension")
        runs = count_runs(info["clusters"])
        if runs > 1 and "compressed" not in it.notes and "sparse" not in it.notes:
            it.note("fragmented")
        if "fragmented" in it.notes and not filler:
            it.note(f"runs={runs}")
        if "compressed" in it.notes and "Compressed" not in info["flags"]:
            fail(f"{it.path} is not compressed: {info['flags']}")
        if "sparse" in it.notes and "Sparse" not in info["flags"]:
            fail(f"{it.path} is not sparse: {info['flags']}")
        for tag in it.expect:
            if tag not in it.notes:
                fail(f"{it.path} should be {tag} but the image says otherwise")
        if "fragmented" in it.expect and not 3 <= runs <= 10 and "attrlist" not in it.expect:
            fail(f"{it.path} has {runs} runs, wanted 3 to 10")
        got = run(["icat", image, str(it.record)]).stdout
        if sha256(got) != it.sha:
            if it.state == "deleted" and filler:
                it.note("overwritten")
            else:
                fail(f"{it.path}: icat content differs from what was written")
    # The orphans' former parent holds another file now.
    for it in b.items:
        for n in it.notes:
            if n.startswith("orphan-of="):
                parent = int(n.split("=")[1])
                new = [x for x in b.items if x.record == parent and x.state == "live"]
                info = istat_info(image, parent)
                if len(new) != 1 or new[0].kind != "file" or not info["allocated"] or \
                        new[0].path.rsplit("/", 1)[-1] not in info["names"]:
                    fail(f"{it.path}: record {parent} does not hold a new file")


# -- recorded times and names longer than Linux holds ----------------------------------

# Linux takes names of at most 255 bytes; NTFS and FAT long names hold 255 UTF-16 units.
# Two long names that differ only near their end, and a long folder name.
LONG_NAME_A = "ü" * 200 + " a.txt"      # 406 bytes in UTF-8
LONG_NAME_B = "ü" * 200 + " b.txt"
LONG_FOLDER = "é" * 140                 # 280 bytes

# mtools cuts long names at about 255 bytes of UTF-8. On FAT the long names are written
# with a stand-in ASCII letter for each of their non-ASCII characters (as many UTF-16
# units), which widen_long_names then turns into the real ones.
FAT_STAND_INS = {"ü": "Q", "é": "X"}


def give_access_times(items):
    """An access time for each item, some days after its modification time and distinct
    from every other time of the image."""
    for n, it in enumerate(items):
        it.atime = it.mtime + dt.timedelta(days=3 + n, hours=5, minutes=17, seconds=22)


def times_tree(b, fs):
    """The tree of the times layouts; returns what is deleted last (files, then folders
    with everything below them)."""
    def name(text):
        return text.translate(str.maketrans(FAT_STAND_INS)) if fs == "fat" else text

    b.mkdir("Letters")
    b.mkfile("Letters/kept.txt", 300, "text")
    b.mkfile("Letters/old letter.txt", 5_000, "text")
    b.mkdir("Gone")
    b.mkfile("Gone/inside.txt", 700, "text")
    b.mkdir("Gone/Deeper")
    b.mkfile("Gone/Deeper/deep.txt", 6_000, "text")
    b.mkfile("root deleted.bin", 9_000, "random")
    b.mkdir("Long")
    b.mkfile("Long/" + name(LONG_NAME_A), 1_200, "text", notes=("long-name",))
    b.mkfile("Long/" + name(LONG_NAME_B), 1_300, "text", notes=("long-name",))
    b.mkdir("Long/" + name(LONG_FOLDER), notes=("long-name",))
    b.mkfile("Long/" + name(LONG_FOLDER) + "/in a long folder.txt", 800, "text")
    return ["Letters/old letter.txt", "root deleted.bin"], ["Gone", "Long"]


def layout_ntfs_times(b):
    """$STANDARD_INFORMATION times (set with utime, recorded in the manifest) that differ
    from the $FILE_NAME times (ntfs-3g's clock when each item was made), deleted files and
    folders, and names longer than Linux holds."""
    b.mount()
    files, folders = times_tree(b, "ntfs")
    give_access_times(b.items)
    b.set_times()
    for path in files + folders:
        b.delete(path)
    # Deleting changed the times of the folders that held what went.
    b.set_times()
    b.unmount()


def main_ntfs(image, workdir, manifest, layout):
    b = NtfsBuilder(image, workdir)
    try:
        {"ntfs": layout_ntfs, "sample": layout_sample, "reformat": layout_reformat,
         "reformat-cs": layout_reformat, "times": layout_ntfs_times,
         "sparse-compressed": layout_sparse_compressed}[layout](b)
    finally:
        if b.proc is not None:
            subprocess.run(["umount", b.mnt])
            b.proc.wait(timeout=120)
    log(f"{layout}: {len(b.items)} items made, checking the image")
    check_ntfs(b, image)
    if layout in REFORMAT_CLUSTERS:
        reformat_ntfs(b, image, layout)
    write_manifest(b.items, manifest)


# ---------------------------------------------------------------------------------------
# FAT: mkfs.fat (by the shell script) and mtools.


class FatVolume:
    """A small reader of FAT12/16/32 images: boot sector, FAT, and every directory entry
    it can reach, live or deleted (deleted folders are read from their first cluster
    on, one cluster or as many as the caller knows they had)."""

    def __init__(self, image):
        with open(image, "rb") as f:
            self.raw = f.read()
        r = self.raw
        self.bps = struct.unpack_from("<H", r, 11)[0]
        self.spc = r[13]
        self.reserved = struct.unpack_from("<H", r, 14)[0]
        self.nfats = r[16]
        self.root_entries = struct.unpack_from("<H", r, 17)[0]
        tot16 = struct.unpack_from("<H", r, 19)[0]
        fatsz16 = struct.unpack_from("<H", r, 22)[0]
        tot32 = struct.unpack_from("<I", r, 32)[0]
        self.total = tot16 or tot32
        self.fatsz = fatsz16 or struct.unpack_from("<I", r, 36)[0]
        self.root_dir_sectors = (self.root_entries * 32 + self.bps - 1) // self.bps
        self.first_data = self.reserved + self.nfats * self.fatsz + self.root_dir_sectors
        self.clusters = (self.total - self.first_data) // self.spc
        self.bits = 12 if self.clusters < 4085 else 16 if self.clusters < 65525 else 32
        self.cluster_size = self.bps * self.spc
        self.root_cluster = struct.unpack_from("<I", r, 44)[0] if self.bits == 32 else 0
        self.fsinfo = struct.unpack_from("<H", r, 48)[0] if self.bits == 32 else 0
        fat_off = self.reserved * self.bps
        self.fat = r[fat_off:fat_off + self.fatsz * self.bps]

    def next(self, c):
        if self.bits == 12:
            v = struct.unpack_from("<H", self.fat, c + c // 2)[0]
            return v >> 4 if c & 1 else v & 0xFFF
        if self.bits == 16:
            return struct.unpack_from("<H", self.fat, c * 2)[0]
        return struct.unpack_from("<I", self.fat, c * 4)[0] & 0x0FFFFFFF

    def chain(self, c):
        out = []
        end = {12: 0xFF8, 16: 0xFFF8, 32: 0x0FFFFFF8}[self.bits]
        while 2 <= c < end and len(out) <= self.clusters:
            out.append(c)
            c = self.next(c)
        return out

    def cluster(self, c, count=1):
        off = (self.first_data + (c - 2) * self.spc) * self.bps
        return self.raw[off:off + count * self.cluster_size]

    def guess_skipping_used(self, first, size):
        """The clusters a deleted file of `size` bytes from `first` most likely had: the
        first one, then the next clusters the FAT marks free, skipping those in use."""
        n = (size + self.cluster_size - 1) // self.cluster_size
        out = [first]
        c = first + 1
        while len(out) < n and c < self.clusters + 2:
            if self.next(c) == 0:
                out.append(c)
            c += 1
        return out

    def root_bytes(self):
        if self.bits == 32:
            return b"".join(self.cluster(c) for c in self.chain(self.root_cluster))
        off = (self.reserved + self.nfats * self.fatsz) * self.bps
        return self.raw[off:off + self.root_entries * 32]

    @staticmethod
    def decode_time(t, d):
        return dt.datetime(1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63,
                           (t & 31) * 2)

    def entries(self, data):
        lfn = []
        for off in range(0, len(data) - 31, 32):
            e = data[off:off + 32]
            if e[0] == 0:
                break
            attr = e[11]
            if attr == 0x0F:
                lfn.append(e)
                continue
            deleted = e[0] == 0xE5
            name = e[0:8].decode("latin-1").rstrip()
            ext = e[8:11].decode("latin-1").rstrip()
            if e[12] & 0x08:
                name = name.lower()
            if e[12] & 0x10:
                ext = ext.lower()
            short = name + ("." + ext if ext else "")
            longname = None
            if lfn:
                chk = 0
                for ch in e[0:11]:
                    chk = (((chk & 1) << 7) + (chk >> 1) + ch) & 0xFF
                ok = all(x[13] == chk for x in lfn) if not deleted else \
                    all(x[0] == 0xE5 for x in lfn)
                if ok:
                    units = b"".join(x[1:11] + x[14:26] + x[28:32] for x in reversed(lfn))
                    text = units.decode("utf-16-le", "replace")
                    longname = text.split("\x00", 1)[0]
            lfn = []
            if attr & 0x08 or short in (".", ".."):
                continue
            cl = struct.unpack_from("<H", e, 26)[0]
            if self.bits == 32:
                cl |= struct.unpack_from("<H", e, 20)[0] << 16
            yield {"deleted": deleted, "dir": bool(attr & 0x10), "short": short,
                   "long": longname, "cluster": cl, "size": struct.unpack_from("<I", e, 28)[0],
                   "mtime": self.decode_time(*struct.unpack_from("<HH", e, 22)),
                   "adate": self.decode_time(0, struct.unpack_from("<H", e, 18)[0])}

    def walk(self, dir_clusters=None):
        """Every entry under the root: path (long name, else short name; a deleted short
        name keeps its lost first character as '?'), flags, cluster, size, time."""
        dir_clusters = dir_clusters or {}
        out = []

        def visit(data, prefix, parent_deleted):
            for e in self.entries(data):
                name = e["long"] or (("?" + e["short"][1:]) if e["deleted"] else e["short"])
                e["path"] = prefix + name
                e["deleted"] = e["deleted"] or parent_deleted
                out.append(e)
                if e["dir"] and e["cluster"] >= 2:
                    if e["deleted"]:
                        sub = self.cluster(e["cluster"], dir_clusters.get(e["cluster"], 1))
                    else:
                        sub = b"".join(self.cluster(c) for c in self.chain(e["cluster"]))
                    visit(sub, e["path"] + "/", e["deleted"])

        visit(self.root_bytes(), "", False)
        return out


class FatBuilder:
    def __init__(self, image, workdir):
        self.image = image
        self.stage = os.path.join(workdir, "stage")
        os.makedirs(self.stage, exist_ok=True)
        self.items = []
        self.by_path = {}
        self.seen = {}        # path -> last directory entry read while it was live
        self.clock = Clock(dt.datetime(2021, 6, 7, 8, 9, 10))
        self.nstage = 0
        self.vol = FatVolume(image)

    def mt(self, args, when):
        env = faketime_env(when)
        env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "MTOOLS_SKIP_CHECK": "1"})
        run([args[0], "-i", self.image] + args[1:], env=env)

    def snapshot(self):
        """Reads every live entry (with its cluster chain) from the image as it is now."""
        vol = FatVolume(self.image)
        for e in vol.walk():
            if not e["deleted"]:
                e["chain"] = vol.chain(e["cluster"])
                self.seen[e["path"]] = e

    def _add(self, item):
        if is_unicode(item.path):
            item.note("unicode")
        self.items.append(item)
        self.by_path[item.path] = item
        return item

    def mkdir(self, path, notes=()):
        # mmd takes the folder's times from the clock, which faketime holds at mtime.
        it = self._add(Item(path, "dir", self.clock.next(), None, notes=notes))
        self.mt(["mmd", "::/" + path], it.mtime)
        return it

    def mkfile(self, path, size=0, style="text", notes=()):
        data = content(path, size, style)
        it = self._add(Item(path, "file", self.clock.next(), None, len(data), sha256(data),
                            notes))
        if not data:
            it.note("empty")
        self.nstage += 1
        src = os.path.join(self.stage, f"f{self.nstage}")
        with open(src, "wb") as f:
            f.write(data)
        ts = it.mtime.replace(tzinfo=dt.timezone.utc).timestamp()
        os.utime(src, (ts, ts))
        self.mt(["mcopy", "-m", src, "::/" + path], it.mtime)
        os.unlink(src)
        return it

    def widen_long_names(self, stand_ins):
        """Turns the stand-in letters of every long-name piece of the image (live or
        deleted) into the characters they stand for, and the paths of the record with
        them. The pieces' checksum covers the short name only, so it still holds."""
        wide = {ord(v): ord(k) for k, v in stand_ins.items()}
        units = [*range(1, 11, 2), *range(14, 26, 2), *range(28, 32, 2)]
        with open(self.image, "r+b") as f:
            raw = bytearray(f.read())
            changed = 0
            for off in range(0, len(raw), 32):
                if raw[off + 11] != 0x0F or raw[off] == 0:
                    continue
                for u in units:
                    unit = struct.unpack_from("<H", raw, off + u)[0]
                    if unit in wide:
                        struct.pack_into("<H", raw, off + u, wide[unit])
                        changed += 1
            f.seek(0)
            f.write(raw)
        table = str.maketrans({v: k for k, v in stand_ins.items()})
        expected = sum(ch in stand_ins.values() for it in self.items
                       for ch in it.path.rpartition("/")[2])
        if changed != expected:
            fail(f"{changed} stand-in letters in long names, {expected} expected")
        for it in self.items:
            it.path = it.path.translate(table)
            if is_unicode(it.path):
                it.note("unicode")
        self.by_path = {it.path: it for it in self.items}
        self.seen = {path.translate(table): e for path, e in self.seen.items()}

    def delete(self, path):
        """mdel for a file, mdeltree for a folder and everything below it."""
        self.snapshot()
        it = self.by_path[path]
        if it.kind == "dir":
            self.mt(["mdeltree", "::/" + path], it.mtime)
            for other in self.items:
                if other.path == path or other.path.startswith(path + "/"):
                    other.state = "deleted"
                    other.note("deleted-tree")
        else:
            self.mt(["mdel", "::/" + path], it.mtime)
            it.state = "deleted"

    def reset_next_free(self):
        """FAT32: mtools allocates from the FSInfo next-free hint on; point it back at
        cluster 2 so that the freed holes are used."""
        vol = FatVolume(self.image)
        if vol.bits != 32:
            return
        with open(self.image, "r+b") as f:
            f.seek(vol.fsinfo * vol.bps + 0x1EC)
            f.write(struct.pack("<I", 2))


def layout_fat(b, name):
    cs = b.vol.cluster_size
    big = {"fat12": 20_000, "fat16": 300_000, "fat32": 300_000}[name]
    photo = {"fat12": 8_000, "fat16": 40_000, "fat32": 40_000}[name]

    b.mkdir("Documents")
    b.mkdir("Documents/Reports")
    b.mkdir("Documents/Reports/2023")
    b.mkfile("Documents/Reports/2023/Quarterly summary.txt", 3 * cs + 100, "text")
    b.mkfile("Documents/Reports/old report.txt", 2 * cs + 10, "text")
    b.mkfile("Documents/Résumé café.txt", 900, "text")
    b.mkfile("Documents/Отчёт.txt", 1_500, "text")
    b.mkfile("Documents/文件.txt", 100, "text")
    b.mkfile("Documents/Удалённый файл.txt", 700, "text")
    b.mkfile("Documents/empty.txt", 0)
    b.mkfile("Documents/tiny.txt", 1, "text")
    b.mkfile("Documents/notes.txt", 1_000, "text")
    b.mkfile("Documents/Just over a cluster.bin", cs + 1, "random")
    b.mkdir("Pictures")
    b.mkfile("Pictures/Holiday photo.jpg", photo, "jpeg")
    b.mkfile("Pictures/Deleted photo.jpg", photo // 2, "jpeg")
    b.mkfile("Pictures/Big picture.bmp", big, "bmp")
    b.mkfile("Long file name with spaces.txt", 2_500, "text")
    b.mkfile("Deleted in root.txt", 1_800, "text")
    b.mkfile("README.TXT", 300, "text")
    b.mkdir("Old Stuff")
    b.mkfile("Old Stuff/Letter to Bob.txt", 1_200, "text")
    b.mkdir("Old Stuff/Sub Folder")
    b.mkfile("Old Stuff/Sub Folder/Data file.bin", 3 * cs, "random")
    b.mkdir("Data")

    # Fragmentation: fillers, every other one freed, then one file over the holes.
    b.mkdir("Fill")
    fillers = [b.mkfile(f"Fill/FILL{i:02d}.BIN", cs, "zero", notes=("filler",))
               for i in range(1, 13)]
    for it in fillers[0::2]:
        b.delete(it.path)
    b.reset_next_free()
    frag = b.mkfile("Data/Fragmented file.bin", 8 * cs - 100, "text")
    frag.expect.add("fragmented")

    deletes = ["Deleted in root.txt", "Documents/notes.txt", "Documents/Удалённый файл.txt",
               "Documents/Reports/old report.txt", "Pictures/Deleted photo.jpg"]
    if name == "fat32":
        # Files whose first cluster is above 65,535, so that the high half of the cluster
        # number in the entry matters.
        b.mkfile("Data/ZEROS.BIN", 66_000 * cs, "zero", notes=("filler",))
        b.mkfile("Data/High cluster.txt", 3_000, "text")
        b.mkfile("Data/High cluster deleted.txt", 2_000, "text")
        deletes.append("Data/High cluster deleted.txt")

    # Deleted last, so that nothing takes their clusters.
    for path in deletes:
        b.delete(path)
    b.delete("Old Stuff")
    b.snapshot()


def check_fat(b):
    """Reads the finished image back and fails on anything that is not as made."""
    vol = FatVolume(b.image)
    dir_sizes = {e["cluster"]: len(e["chain"]) for e in b.seen.values() if e["dir"]}
    for it in b.items:
        e = b.seen.get(it.path)
        if e is None:
            fail(f"{it.path} was never seen live")
        it.record = e["cluster"]
        if e["long"] is None:
            it.note("no-lfn")
            if it.state == "deleted":
                it.note("first-char-lost")
        if it.kind == "file" and e["size"] != it.size:
            fail(f"{it.path}: size {e['size']} on disk, {it.size} written")
        if e["mtime"] != it.mtime:
            fail(f"{it.path}: time {e['mtime']} on disk, {it.mtime} set")
        if it.record > 0xFFFF:
            it.note("high-cluster")
        chain = e["chain"] if it.kind == "file" else []
        runs = sum(1 for i, c in enumerate(chain) if i == 0 or c != chain[i - 1] + 1)
        if runs > 1:
            it.note("fragmented")
            it.note(f"runs={runs}")
    final = {}
    for e in vol.walk(dir_sizes):
        final.setdefault(e["path"], []).append(e)
    for it in b.items:
        path = it.path
        if "first-char-lost" in it.notes:
            head, _, base = path.rpartition("/")
            path = (head + "/" if head else "") + "?" + b.seen[it.path]["short"][1:]
        found = [e for e in final.get(path, []) if e["deleted"] == (it.state == "deleted")]
        if len(found) != 1:
            fail(f"{it.state} {it.path} found {len(found)} times in the final image")
        e = found[0]
        if e["cluster"] != it.record or e["mtime"] != it.mtime or \
                (it.kind == "file" and e["size"] != it.size):
            fail(f"{it.path}: final entry {e} does not match")
        if it.kind == "file" and it.size:
            if it.state == "live":
                data = b"".join(vol.cluster(c) for c in vol.chain(e["cluster"]))
            else:
                n = (it.size + vol.cluster_size - 1) // vol.cluster_size
                data = vol.cluster(e["cluster"], n)
                if sha256(data[:it.size]) != it.sha and "fragmented" in it.notes:
                    # One run from the first cluster passes through other files'
                    # clusters; skipping the clusters in use may still find the file.
                    it.note("contiguous-wrong")
                    data = b"".join(vol.cluster(c)
                                    for c in vol.guess_skipping_used(e["cluster"], it.size))
                    if sha256(data[:it.size]) != it.sha:
                        it.note("skip-used-wrong")
                        data = None
            if data is None:
                if "reused-fragments" not in it.notes:
                    fail(f"{it.path}: neither guess finds its clusters")
            elif sha256(data[:it.size]) != it.sha:
                if it.state == "deleted" and "filler" in it.notes:
                    it.note("overwritten")
                else:
                    fail(f"{it.state} {it.path}: content from cluster {e['cluster']} differs")
        for tag in it.expect:
            if tag not in it.notes:
                fail(f"{it.path} should be {tag}")


# -- FAT volumes with fragmented deleted files and deleted folders ------------------------


def layout_fat_fragments(b):
    """Deleted files whose fragments lie between live spacer files: mtools fills the
    lowest free clusters first, so spacers with every other one deleted leave holes that
    the next file fills. Contiguous runs from their first cluster pass through the live
    spacers; skipping the clusters in use gives the files back."""
    cs = b.vol.cluster_size
    b.mkfile("Before.txt", 3 * cs + 5, "text")
    # A folder for each group of spacers, made first: a folder made later would take a
    # hole, and a file written into a folder takes the entry of one deleted there.
    for group in ("One", "Two", "Mixed", "Gone"):
        b.mkdir(group)
    one = [b.mkfile(f"One/ONE{i:02d}.BIN", cs, "zero", notes=("filler",))
           for i in range(12)]
    for it in one[0::2]:
        b.delete(it.path)
    b.mkfile("Holes of one cluster.txt", 6 * cs - 300, "text").expect.add("fragmented")
    two = [b.mkfile(f"Two/TWO{i:02d}.BIN", 2 * cs, "zero", notes=("filler",))
           for i in range(8)]
    for it in two[0::2]:
        b.delete(it.path)
    b.mkfile("Holes of two clusters.jpg", 7 * cs + 100, "jpeg").expect.add("fragmented")
    # Holes of 3, 1 and 2 clusters and then the free space after everything.
    mixed = [b.mkfile(f"Mixed/MIX{i:02d}.BIN", n * cs, "zero", notes=("filler",))
             for i, n in enumerate([3, 1, 1, 1, 2, 1])]
    for it in mixed[0::2]:
        b.delete(it.path)
    b.mkfile("Mixed holes and tail.bin", 9 * cs - 1, "random").expect.add("fragmented")
    b.mkfile("Whole deleted.txt", 2 * cs + 40, "text")
    b.mkfile("Live fragmented neighbour.txt", 500, "text")
    # Fragments around spacers that are deleted afterwards: the freed spacers read as free,
    # so no guess from the FAT can tell them from the file's own clusters.
    gone = [b.mkfile(f"Gone/GONE{i:02d}.BIN", cs, "zero", notes=("filler",))
            for i in range(6)]
    for it in gone[0::2]:
        b.delete(it.path)
    lost = b.mkfile("Around deleted spacers.txt", 3 * cs, "text",
                    notes=("reused-fragments",))
    lost.expect.add("fragmented")
    for it in gone[1::2]:
        b.delete(it.path)
    for path in ["Holes of one cluster.txt", "Holes of two clusters.jpg",
                 "Mixed holes and tail.bin", "Whole deleted.txt",
                 "Around deleted spacers.txt"]:
        b.delete(path)
    b.snapshot()


def layout_fat_deleted_folders(b):
    """Deleted folder trees, one in the root and one below a live folder, with files and
    subfolders inside."""
    cs = b.vol.cluster_size
    b.mkdir("Trip 2021")
    b.mkfile("Trip 2021/beach.jpg", 5 * cs + 7, "jpeg")
    b.mkfile("Trip 2021/Route plan.txt", 2 * cs + 3, "text")
    b.mkfile("Trip 2021/notes.txt", 700, "text")
    b.mkdir("Trip 2021/Day 2")
    b.mkfile("Trip 2021/Day 2/Sunset photo.jpg", 9 * cs, "jpeg")
    b.mkfile("Trip 2021/Day 2/diary.txt", 1_500, "text")
    b.mkdir("Trip 2021/Day 2/Extra")
    b.mkfile("Trip 2021/Day 2/Extra/Map of the bay.png", 3 * cs, "png")
    b.mkdir("Keep")
    b.mkfile("Keep/Kept file.txt", 1_000, "text")
    b.mkdir("Keep/Gone")
    b.mkfile("Keep/Gone/Gone file.txt", 2 * cs + 1, "text")
    b.mkdir("Keep/Gone/Deeper")
    b.mkfile("Keep/Gone/Deeper/Deep file.bin", cs + 9, "random")
    b.mkfile("Root file.txt", 1_200, "text")
    b.delete("Trip 2021")
    b.delete("Keep/Gone")
    b.snapshot()


def move_fat32_root(image, cluster):
    """Moves the root directory of a fresh FAT32 volume from cluster 2 to `cluster` (the
    boot sector field at 0x2C, in the boot sector and its backup, and both FATs), as a
    formatter that puts the root elsewhere does."""
    vol = FatVolume(image)
    if vol.bits != 32 or vol.root_cluster != 2:
        fail("move_fat32_root needs a fresh FAT32 volume")
    backup = struct.unpack_from("<H", vol.raw, 50)[0]
    with open(image, "r+b") as f:
        for sector in (0, backup):
            f.seek(sector * vol.bps + 44)
            f.write(struct.pack("<I", cluster))
        for n in range(vol.nfats):
            fat = (vol.reserved + n * vol.fatsz) * vol.bps
            f.seek(fat + 2 * 4)
            f.write(struct.pack("<I", 0))
            f.seek(fat + cluster * 4)
            f.write(struct.pack("<I", 0x0FFFFFFF))
        old = vol.cluster(2)
        f.seek((vol.first_data + cluster - 2) * vol.bps * vol.spc)
        f.write(old)
        f.seek(vol.first_data * vol.bps)
        f.write(bytes(len(old)))


def set_sub_seconds(b, image):
    """Fills the fields that Windows and the Linux kernel write and mtools leaves at 0:
    the creation time's 10 ms units (0x0D, 0 to 199) and the last access date (0x12, the
    write date). Entries in deleted folders, and their dot entries, get 100 and more."""
    vol = FatVolume(image)
    deleted_dirs = {e["cluster"] for e in b.seen.values() if e["dir"]
                    and b.by_path[e["path"]].state == "deleted"}
    live_dirs = [b.seen[it.path] for it in b.items
                 if it.kind == "dir" and it.state == "live"]
    clusters = [(c, False) for c in vol.chain(vol.root_cluster)]
    for e in live_dirs:
        clusters += [(c, False) for c in e["chain"]]
    for e in b.seen.values():
        if e["dir"] and e["cluster"] in deleted_dirs:
            clusters += [(c, True) for c in e["chain"]]
    counter = 0
    with open(image, "r+b") as f:
        for c, in_deleted in clusters:
            base = (vol.first_data + (c - 2) * vol.spc) * vol.bps
            data = vol.cluster(c)
            for off in range(0, len(data), 32):
                e = data[off:off + 32]
                if e[0] == 0:
                    break
                if e[11] == 0x0F or e[11] & 0x08:
                    continue
                counter += 1
                tens = 100 + (counter * 37) % 100 if in_deleted else (counter * 53) % 200
                f.seek(base + off + 13)
                f.write(bytes([tens]))
                f.seek(base + off + 18)
                f.write(e[24:26])
    # Deleted folders' own entries in live folders get a value of 100 and more too.
    with open(image, "r+b") as f:
        for c, _ in clusters:
            base = (vol.first_data + (c - 2) * vol.spc) * vol.bps
            data = vol.cluster(c)
            for off in range(0, len(data), 32):
                e = data[off:off + 32]
                if e[0] == 0xE5 and e[11] & 0x10 and e[11] != 0x0F:
                    cl = struct.unpack_from("<H", e, 26)[0] | \
                        struct.unpack_from("<H", e, 20)[0] << 16
                    if cl in deleted_dirs:
                        f.seek(base + off + 13)
                        f.write(bytes([150 + cl % 50]))


# -- FAT volumes formatted again ----------------------------------------------------------

# Where the deep pass of a FAT scan shows the folders it finds without their entry.
FAT_UNKNOWN_FOLDER = "$Unknow Folder"


def layout_fat_reformat(b):
    """A small tree, all live, every folder one cluster; the script formats the volume
    again afterwards. `Music/Old` takes the cluster of the deleted `spacer.bin`, so it lies
    before its parent's; `Projects/Archive` lies after its parent's."""
    cs = b.vol.cluster_size
    b.mkdir("Projects")
    b.mkfile("Projects/plan.txt", 3 * cs + 50, "text")
    b.mkfile("Projects/budget 2021.txt", cs // 2, "text")
    b.mkfile("spacer.bin", cs, "zero", notes=("filler",))
    b.mkdir("Music")
    b.mkfile("Music/playlist.txt", 2 * cs, "text")
    b.mkdir("Projects/Archive")
    b.mkfile("Projects/Archive/old plan.txt", cs + 10, "text")
    b.mkfile("Read me.txt", 700, "text")
    b.delete("spacer.bin")
    b.reset_next_free()
    b.mkdir("Music/Old")
    b.mkfile("Music/Old/song list.txt", 900, "text")
    b.snapshot()


def fat_shown_paths(b):
    """Where the deep pass over the re-made volume shows each item, by its rules: the
    free clusters are read in increasing order; a folder's first cluster is read unless
    the entry naming the folder was read first (that entry marks it); a folder read
    before its entry is a placeholder Dir<cluster> under the unknown folder, hung under
    its parent when the parent's folder is known by then, and takes its name when its
    entry turns up; files of a folder whose cluster was read come back with a guessed
    extent; everything in the root and in folders never read is lost."""
    items = {it.path: it for it in b.items}
    folders = sorted((it for it in b.items if it.kind == "dir"), key=lambda it: it.record)
    parent_of = {p: p.rpartition("/")[0] for p in items}
    marked, read, named, known_at = set(), set(), set(), {}
    order = {}
    for n, f in enumerate(folders):
        order[f.path] = n
        if f.record not in marked:
            read.add(f.path)
            known_at.setdefault(f.path, n)
        for c in folders:
            if parent_of[c.path] == f.path:
                marked.add(c.record)
                if c.path in read:
                    named.add(c.path)
                known_at.setdefault(c.path, n)
    shown = {}

    def folder_shown(path):
        if path in shown:
            return shown[path]
        it, parent = items[path], parent_of[path]
        name = path.rpartition("/")[2]
        if path not in read:
            out = folder_shown(parent) + "/" + name
        elif path in named:
            out = FAT_UNKNOWN_FOLDER + "/" + name
        elif parent and known_at.get(parent, len(folders)) < order[path]:
            out = folder_shown(parent) + "/Dir" + str(it.record)
        else:
            out = FAT_UNKNOWN_FOLDER + "/Dir" + str(it.record)
        shown[path] = out
        return out

    for it in b.items:
        parent = parent_of[it.path]
        if it.kind == "dir":
            yield it, folder_shown(it.path)
        elif parent and parent in read:
            yield it, folder_shown(parent) + "/" + it.path.rpartition("/")[2]
        else:
            yield it, None


def reformat_fat(b, image):
    """Formats the checked volume again with the same geometry (mkfs.fat empties the
    FATs and the root directory and leaves the data area) and marks every item deleted,
    with where the deep pass shows it (`shown=`) or `lost`; a file whose guessed run of
    clusters no longer holds its content is `reused`."""
    before = FatVolume(image)
    for it in b.items:
        if it.kind == "dir" and len(b.seen[it.path]["chain"]) != 1:
            fail(f"{it.path}: a folder of more than one cluster")
    run(["mkfs.fat", "--invariant", "-F", str(before.bits), "-S", str(before.bps),
         "-s", str(before.spc), "-n", "OLDVOLUME", image])
    after = FatVolume(image)
    if (after.first_data, after.cluster_size, after.clusters) != \
            (before.first_data, before.cluster_size, before.clusters):
        fail("the new format has another layout")
    if list(after.walk()):
        fail("the new format left entries in the root directory")
    for it, shown in fat_shown_paths(b):
        it.state = "deleted"
        if shown is None:
            it.note("lost")
            continue
        if "," in shown:
            fail(f"{shown}: a comma in a shown path")
        it.note("shown=" + shown)
        if it.kind == "file" and it.size:
            n = (it.size + after.cluster_size - 1) // after.cluster_size
            if sha256(after.cluster(it.record, n)[:it.size]) != it.sha:
                it.note("reused")


def layout_fat_times(b):
    """Write times that mcopy -m and mmd set, the access dates mtools writes, deleted
    files and folders, and names longer than Linux holds."""
    files, folders = times_tree(b, "fat")
    for path in files + folders:
        b.delete(path)
    b.snapshot()
    b.widen_long_names(FAT_STAND_INS)


def record_fat_access_dates(b):
    """mtools chooses the access date itself: the manifest records the one on disk (a
    date; its time of day is midnight)."""
    for it in b.items:
        it.atime = b.seen[it.path]["adate"]


def main_fat(image, workdir, manifest, layout):
    if layout == "deleted-folders":
        move_fat32_root(image, 9)
    b = FatBuilder(image, workdir)
    if layout == "reformat":
        layout_fat_reformat(b)
    elif layout == "times":
        layout_fat_times(b)
    elif layout == "fragments":
        layout_fat_fragments(b)
    elif layout == "deleted-folders":
        layout_fat_deleted_folders(b)
    else:
        layout_fat(b, layout)
    log(f"{layout}: {len(b.items)} items made, FAT{b.vol.bits}, checking the image")
    check_fat(b)
    if layout == "times":
        record_fat_access_dates(b)
    if layout == "reformat":
        reformat_fat(b, image)
    if layout == "deleted-folders":
        set_sub_seconds(b, image)
        check_fat(b)
    write_manifest(b.items, manifest)


# ---------------------------------------------------------------------------------------
# exFAT: mkfs.exfat (by the shell script) and an exfat-fuse mount of a loop device over the
# image file. exfat-fuse writes local times with their offset from UTC; it runs in a zone
# half an hour off the hour so that the offsets are not whole hours.

EXFAT_ZONE = "Asia/Kolkata"    # UTC+05:30, no daylight saving
EXFAT_ZONE_OFFSET = dt.timedelta(hours=5, minutes=30)


class ExfatVolume:
    """A small reader of exFAT images: boot sector, FAT, allocation bitmap and every
    directory entry set it can reach, live or deleted."""

    def __init__(self, image):
        with open(image, "rb") as f:
            self.raw = f.read()
        r = self.raw
        if r[3:11] != b"EXFAT   ":
            fail(f"{image} is not exFAT")
        self.bps = 1 << r[108]
        self.cluster_size = self.bps << r[109]
        self.fat_offset = struct.unpack_from("<I", r, 80)[0] * self.bps
        self.heap = struct.unpack_from("<I", r, 88)[0] * self.bps
        self.clusters = struct.unpack_from("<I", r, 92)[0]
        self.root = struct.unpack_from("<I", r, 96)[0]
        self.bitmap = b""
        root = self.chain_bytes(self.root, None, False)
        for off in range(0, len(root), 32):
            if root[off] == 0x81:
                first, length = struct.unpack_from("<IQ", root, off + 20)
                self.bitmap = self.run_bytes(first, length)

    def next(self, c):
        return struct.unpack_from("<I", self.raw, self.fat_offset + 4 * c)[0]

    def chain(self, c):
        out = []
        while 2 <= c < self.clusters + 2 and len(out) <= self.clusters:
            out.append(c)
            c = self.next(c)
        return out

    def used(self, c):
        i = c - 2
        return bool(self.bitmap[i // 8] >> (i % 8) & 1)

    def cluster(self, c, count=1):
        off = self.heap + (c - 2) * self.cluster_size
        return self.raw[off:off + count * self.cluster_size]

    def run_bytes(self, first, length):
        n = (length + self.cluster_size - 1) // self.cluster_size
        return self.cluster(first, n)[:length]

    def chain_bytes(self, first, length, contiguous):
        if contiguous:
            return self.run_bytes(first, length)
        data = b"".join(self.cluster(c) for c in self.chain(first))
        return data if length is None else data[:length]

    def guess_skipping_used(self, first, size):
        n = (size + self.cluster_size - 1) // self.cluster_size
        out = [first]
        c = first + 1
        while len(out) < n and c < self.clusters + 2:
            if not self.used(c):
                out.append(c)
            c += 1
        return out

    @staticmethod
    def decode_time(stamp, offset):
        local = dt.datetime(1980 + (stamp >> 25), (stamp >> 21) & 15, (stamp >> 16) & 31,
                            (stamp >> 11) & 31, (stamp >> 5) & 63, (stamp & 31) * 2)
        if offset & 0x80:
            minutes = ((offset & 0x7F) ^ 0x40) - 0x40
            local -= dt.timedelta(minutes=15 * minutes)
        return local

    def entries(self, data):
        """The entry sets of a folder's bytes, live and deleted (a deleted set keeps its
        entries with the in-use bit cleared)."""
        off = 0
        while off + 32 <= len(data):
            kind = data[off]
            if kind == 0:
                break
            if kind & 0x7F != 0x05:
                off += 32
                continue
            count = data[off + 1]
            entries = [data[off + 32 * i:off + 32 * i + 32] for i in range(count + 1)]
            if len(entries[-1]) < 32 or entries[1][0] & 0x7F != 0x40:
                off += 32
                continue
            attr = struct.unpack_from("<H", entries[0], 4)[0]
            mstamp = struct.unpack_from("<I", entries[0], 12)[0]
            flags, name_len = entries[1][1], entries[1][3]
            valid, first, size = struct.unpack_from("<Q4xIQ", entries[1], 8)
            units = b"".join(e[2:32] for e in entries[2:])[:2 * name_len]
            name = units.decode("utf-16-le")
            yield {"deleted": kind == 0x05, "dir": bool(attr & 0x10), "name": name,
                   "cluster": first, "size": size, "valid": valid,
                   "contiguous": bool(flags & 2),
                   "mtime": self.decode_time(mstamp, entries[0][23])}
            off += 32 * (count + 1)

    def walk(self):
        out = []

        def visit(data, prefix, parent_deleted):
            for e in self.entries(data):
                e["path"] = prefix + e["name"]
                e["deleted"] = e["deleted"] or parent_deleted
                out.append(e)
                if e["dir"] and e["cluster"] >= 2:
                    visit(self.chain_bytes(e["cluster"], e["size"], e["contiguous"]),
                          e["path"] + "/", e["deleted"])

        visit(self.chain_bytes(self.root, None, False), "", False)
        return out


class ExfatBuilder(NtfsBuilder):
    """Writes through exfat-fuse on a loop device over the image; the item record is the
    same as NTFS's, with the first cluster as record."""

    def __init__(self, image, workdir):
        super().__init__(image, workdir)
        self.clock = Clock(dt.datetime(2023, 2, 3, 4, 5, 6))
        self.loop = None
        self.seen = {}

    def mount(self):
        self.loop = run(["losetup", "-f", "--show", self.image]).stdout.decode().strip()
        env = dict(os.environ, TZ=EXFAT_ZONE)
        run(["mount.exfat-fuse", self.loop, self.mnt], env=env)

    def unmount(self):
        os.sync()
        for _ in range(50):
            if subprocess.run(["umount", self.mnt]).returncode == 0:
                break
            time.sleep(0.2)
        else:
            fail("umount failed")
        run(["losetup", "-d", self.loop])
        self.loop = None

    def mkdir(self, path, notes=()):
        os.mkdir(self.host(path))
        it = self._add(Item(path, "dir", self.clock.next(), None, notes=notes))
        if is_unicode(path):
            it.note("unicode")
        return it

    def _file_item(self, path, data, notes):
        it = self._add(Item(path, "file", self.clock.next(), None, len(data), sha256(data),
                            notes))
        if is_unicode(path):
            it.note("unicode")
        if not data:
            it.note("empty")
        return it

    def set_times(self, items=None):
        # utime takes UTC seconds; exfat-fuse stores them as local time in its zone.
        super().set_times(items)

    def snapshot(self):
        """Unmounts, reads every live entry from the image, mounts again."""
        self.unmount()
        vol = ExfatVolume(self.image)
        for e in vol.walk():
            if not e["deleted"]:
                e["chain"] = (list(range(e["cluster"], e["cluster"] + (
                    e["size"] + vol.cluster_size - 1) // vol.cluster_size))
                    if e["contiguous"] else vol.chain(e["cluster"]))
                self.seen[e["path"]] = e
        self.mount()


def exfat_name(length, seed):
    """A Latin name of exactly `length` UTF-16 units."""
    stem = f"{seed}-{length}-"
    body = (stem + "abcdefghijklmnopqrstuvwxyz0123456789" * 8)[:max(0, length - 4)]
    return (body + ".txt")[-length:] if length >= 5 else "abcdefgh"[:length]


def layout_exfat(b):
    """Nested folders, names of 1 to 255 units (Latin, CJK, emoji), files of 0 bytes to a
    few MiB, fragmented files over the holes of deleted spacers (one live, one deleted),
    deleted files, and a deleted folder tree."""
    cs = ExfatVolume(b.image).cluster_size
    b.mount()
    b.mkdir("Documents")
    b.mkdir("Documents/Reports")
    b.mkdir("Documents/Reports/2023")
    b.mkfile("Documents/Reports/2023/annual report.txt", 5_000, "text")
    b.mkfile("Documents/Reports/old report.txt", 2 * cs + 11, "text")
    b.mkfile("Documents/empty.txt", 0)
    b.mkfile("Documents/one byte.txt", 1, "text")
    b.mkfile("Documents/exactly a cluster.bin", cs, "random")
    b.mkfile("Documents/just over a cluster.bin", cs + 1, "random")
    b.mkdir("Names")
    for n in (1, 15, 16, 30, 31, 255):
        b.mkfile("Names/" + exfat_name(n, "n"), 100 + n, "text")
    b.mkfile("Names/日本語のファイル名.txt", 1_500, "text")
    b.mkfile("Names/" + "長い名前" * 7 + ".txt", 1_700, "text")     # 32 units
    b.mkfile("Names/📷 photo 🎉.jpg", 3_000, "jpeg")
    b.mkfile("Names/" + exfat_name(30, "deleted"), 900, "text")
    b.mkfile("Names/削除された写真.jpg", 2_500, "jpeg")
    b.mkfile("Names/🗑 gone.txt", 800, "text")
    b.mkdir("Pictures")
    b.mkfile("Pictures/Holiday picture.bmp", 3 * (1 << 20) + 123, "bmp")
    b.mkfile("Pictures/Deleted photo.jpg", 40 * cs + 17, "jpeg")
    b.mkfile("Pictures/Bitmap.bmp", 60_000, "bmp")
    # Spacers, every other one deleted, then files over the holes: the first one is kept
    # (its FAT chain says where its pieces are), the second one is deleted.
    b.mkdir("Fill")
    spacers = [b.mkfile(f"Fill/spacer {i:02d}.bin", cs, "zero", notes=("filler",))
               for i in range(16)]
    b.set_times()
    b.snapshot()
    for it in spacers[0:8:2]:
        b.delete(it.path)
    b.mkfile("Fragmented live.txt", 4 * cs - 50, "text").expect.add("fragmented")
    for it in spacers[8::2]:
        b.delete(it.path)
    b.mkfile("Fragmented deleted.txt", 5 * cs + 70, "text").expect.add("fragmented")
    b.mkfile("Deleted in root.txt", 1_800, "text")
    b.mkdir("Trip")
    b.mkfile("Trip/beach.jpg", 5 * cs + 7, "jpeg")
    b.mkfile("Trip/route.txt", 2 * cs + 3, "text")
    b.mkdir("Trip/Day 2")
    b.mkfile("Trip/Day 2/sunset.jpg", 9 * cs, "jpeg")
    b.mkfile("Trip/Day 2/diary.txt", 1_500, "text")
    b.set_times()
    b.snapshot()
    for path in ["Names/" + exfat_name(30, "deleted"), "Names/削除された写真.jpg",
                 "Names/🗑 gone.txt", "Pictures/Deleted photo.jpg", "Fragmented deleted.txt",
                 "Deleted in root.txt", "Documents/Reports/old report.txt"]:
        b.delete(path)
    b.delete("Trip")
    # Deleting changed the times of the folders that held what went.
    b.set_times()
    b.unmount()


def layout_exfat_reformat(b):
    """A small tree, all live; the script formats the volume again afterwards."""
    cs = ExfatVolume(b.image).cluster_size
    b.mount()
    b.mkdir("Projects")
    b.mkfile("Projects/plan.txt", 3 * cs + 50, "text")
    b.mkfile("Projects/budget 2023.txt", cs // 2, "text")
    b.mkdir("Music")
    b.mkfile("Music/playlist.txt", 2 * cs, "text")
    b.mkdir("Projects/Archive")
    b.mkfile("Projects/Archive/old plan.txt", cs + 10, "text")
    b.mkfile("Read me.txt", 700, "text")
    b.set_times()
    b.snapshot()
    b.unmount()


def check_exfat(b):
    """Reads the finished image back and fails on anything that is not as made."""
    vol = ExfatVolume(b.image)
    for it in b.items:
        e = b.seen.get(it.path)
        if e is None:
            fail(f"{it.path} was never seen live")
        it.record = e["cluster"]
        runs = sum(1 for i, c in enumerate(e["chain"]) if i == 0 or c != e["chain"][i - 1] + 1)
        if it.kind == "file" and runs > 1:
            it.note("fragmented")
            it.note(f"runs={runs}")
        if it.kind == "file" and e["contiguous"] and it.size:
            it.note("no-fat-chain")
    final = {}
    for e in vol.walk():
        final.setdefault(e["path"], []).append(e)
    for it in b.items:
        found = [e for e in final.get(it.path, []) if e["deleted"] == (it.state == "deleted")]
        if len(found) != 1:
            fail(f"{it.state} {it.path} found {len(found)} times in the final image")
        e = found[0]
        if e["cluster"] != it.record or e["mtime"] != it.mtime or \
                (it.kind == "file" and e["size"] != it.size):
            fail(f"{it.path}: final entry {e} does not match {it.line()}")
        if it.kind == "file" and it.size:
            if it.state == "live":
                data = vol.chain_bytes(e["cluster"], e["size"], e["contiguous"])
            else:
                data = vol.run_bytes(e["cluster"], it.size)
                if sha256(data) != it.sha and "fragmented" in it.notes:
                    it.note("contiguous-wrong")
                    data = b"".join(vol.cluster(c)
                                    for c in vol.guess_skipping_used(e["cluster"], it.size))
                    if sha256(data[:it.size]) != it.sha:
                        fail(f"{it.path}: neither guess finds its clusters")
            if sha256(data[:it.size]) != it.sha:
                if it.state == "deleted" and "filler" in it.notes:
                    it.note("overwritten")
                else:
                    fail(f"{it.state} {it.path}: content from cluster {e['cluster']} differs")
        for tag in it.expect:
            if tag not in it.notes:
                fail(f"{it.path} should be {tag}")


def reformat_exfat(b, image):
    """Formats the checked volume again with the same cluster size (mkfs.exfat writes a
    new bitmap, up-case table and root and leaves the rest of the cluster heap) and marks
    every item deleted; a file whose clusters no longer hold its content is `reused`."""
    before = ExfatVolume(image)
    run(["mkfs.exfat", "-c", str(before.cluster_size), "-L", "NEWVOLUME", image],
        env=faketime_env(dt.datetime(2024, 1, 2, 3, 4, 5)))
    after = ExfatVolume(image)
    if (after.heap, after.cluster_size, after.clusters) != \
            (before.heap, before.cluster_size, before.clusters):
        fail("the new format has another layout")
    if any(not e["deleted"] for e in after.walk()):
        fail("the new format left entries in the root directory")
    for it in b.items:
        it.state = "deleted"
        it.note("reformatted")
        if it.kind == "file" and it.size and \
                sha256(after.run_bytes(it.record, it.size)) != it.sha:
            it.note("reused")


def main_exfat(image, workdir, manifest, layout):
    b = ExfatBuilder(image, workdir)
    try:
        if layout == "reformat":
            layout_exfat_reformat(b)
        else:
            layout_exfat(b)
    finally:
        if b.loop is not None:
            b.unmount()
    log(f"exfat {layout}: {len(b.items)} items made, checking the image")
    check_exfat(b)
    if layout == "reformat":
        reformat_exfat(b, image)
    write_manifest(b.items, manifest)


def main(argv):
    if len(argv) != 6 or argv[1] not in ("ntfs", "fat", "exfat"):
        fail(__doc__)
    _, fs, image, workdir, manifest, layout = argv
    main_of = {"ntfs": main_ntfs, "fat": main_fat, "exfat": main_exfat}
    main_of[fs](image, workdir, manifest, layout)


if __name__ == "__main__":
    main(sys.argv)
