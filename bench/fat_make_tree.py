#!/usr/bin/env python3
"""Writes the folder tree that fat_make_large.sh copies onto a FAT32 image.

  fat_make_tree.py TREE_DIR DELETE_LIST TREE_LIST [--files N] [--seed S]

Makes 12 top folders of 25 folders each (300 folders holding files) and
spreads N files (50,000) over them: 55 % under 4 KiB, 38 % 4-32 KiB, 6.8 %
32-256 KiB, 0.2 % 1-4 MiB (about 1.1 GiB in all). Names are a mix of long
names with blanks, lower-case names that fit 8.3 (stored without a long name),
upper-case 8.3 names and non-ASCII long names; none holds [ ] * ? (mdel reads
them as wildcards). Picks three folders to be removed whole (TREE_LIST, for
mdeltree) and, outside them, writes to DELETE_LIST the volume paths of
single files, spread over all folders, until a tenth of all files are to be
deleted; one path a line. Prints the counts.
"""
import argparse
import os
import random


def size_of(rng):
    roll = rng.random()
    if roll < 0.55:
        return rng.randint(0, 4095)
    if roll < 0.93:
        return rng.randint(4096, 32767)
    if roll < 0.998:
        return rng.randint(32768, 262143)
    return rng.randint(1 << 20, 4 << 20)


def name_of(rng, number):
    kind = number % 4
    if kind == 0:
        return "Report %05d final version.txt" % number
    if kind == 1:
        return "f%05d.dat" % number  # lower case, fits 8.3
    if kind == 2:
        return "D%07d.BIN" % number
    return "Résumé café %05d.txt" % number


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("delete_list")
    parser.add_argument("tree_list")
    parser.add_argument("--files", type=int, default=50000)
    parser.add_argument("--seed", type=int, default=20210608)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    blob = rng.randbytes(4 << 20)

    folders = []
    for top in range(12):
        for sub in range(25):
            path = os.path.join("Top folder %02d" % top, "sub%02d" % sub)
            os.makedirs(os.path.join(args.tree, path), exist_ok=True)
            folders.append(path)

    total_bytes = 0
    files = []
    for number in range(args.files):
        folder = folders[number % len(folders)]
        relative = os.path.join(folder, name_of(rng, number))
        size = size_of(rng)
        start = rng.randint(0, len(blob) - size)
        with open(os.path.join(args.tree, relative), "wb") as f:
            f.write(blob[start:start + size])
        total_bytes += size
        files.append(relative)

    removed_folders = rng.sample(folders, 3)
    in_removed = [f for f in files if os.path.dirname(f) in removed_folders]
    outside = [f for f in files if os.path.dirname(f) not in removed_folders]
    singles = rng.sample(outside, max(0, len(files) // 10 - len(in_removed)))
    with open(args.delete_list, "w", encoding="utf-8") as f:
        for relative in sorted(singles):
            f.write("::/" + relative + "\n")
    with open(args.tree_list, "w", encoding="utf-8") as f:
        for folder in sorted(removed_folders):
            f.write("::/" + folder + "\n")
    print("folders=%d" % (len(folders) + 12))
    print("files=%d" % len(files))
    print("bytes=%d" % total_bytes)
    print("deleted_folders=%d" % len(removed_folders))
    print("deleted_files=%d" % (len(singles) + len(in_removed)))
    # A quick scan walks live folders only: these are the deleted files it
    # finds.
    print("deleted_files_in_live_folders=%d" % len(singles))

if __name__ == "__main__":
    main()
