#!/usr/bin/env bash
# Makes a large NTFS image for the scan benchmark with the real tools: mkntfs
# formats a sparse image file, an ntfs-3g FUSE mount of it is filled by one
# Python process (one process per file would take hours), then about a tenth
# of the files and a few whole folders are deleted.
#
#   bench/make_large_ntfs.sh [--force] [--files N] [--folders N] [--size-gib N]
#                            [--out IMAGE]
#
# The default image (bench/cache/ntfs_large.img, 200,000 files in 3,000
# folders) is made once; later calls reuse it while its manifest matches it.
# Beside the image lie IMAGE.manifest (what it holds, key=value) and
# IMAGE.files.tsv (every file and folder made: kind, deleted, size, path).
# Needs root (FUSE), mkntfs and ntfs-3g (package ntfs-3g), python3.
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

files=200000
folders=3000
size_gib=6
image="$bench_dir/cache/ntfs_large.img"
force=0
seed=20240611
# Raise when the generator changes what it makes, so old caches are rebuilt.
generator_version=1

usage() {
  sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit "$1"
}

while (($#)); do
  case "$1" in
    --force) force=1 ;;
    --files) files=$2; shift ;;
    --folders) folders=$2; shift ;;
    --size-gib) size_gib=$2; shift ;;
    --out) image=$2; shift ;;
    -h | --help) usage 0 ;;
    *) echo "make_large_ntfs: unknown argument: $1" >&2; usage 2 ;;
  esac
  shift
done

manifest="$image.manifest"
listing="$image.files.tsv"
wanted="generator=$generator_version files=$files folders=$folders size_gib=$size_gib seed=$seed"

# A cached image is valid when its manifest was written for the same request
# (the manifest is written last, so a half-made image has none), the image
# still has the size recorded there and still starts with an NTFS boot sector.
cache_is_valid() {
  [[ -f "$image" && -f "$manifest" ]] || return 1
  grep -qxF "request=$wanted" "$manifest" || return 1
  local recorded actual
  recorded=$(sed -n 's/^image_bytes=//p' "$manifest")
  actual=$(stat -c %s "$image")
  [[ "$recorded" == "$actual" ]] || return 1
  [[ "$(dd if="$image" bs=1 skip=3 count=8 status=none)" == "NTFS    " ]]
}

if ((!force)) && cache_is_valid; then
  echo "make_large_ntfs: reusing $image"
  sed 's/^/  /' "$manifest"
  exit 0
fi

for tool in mkntfs ntfs-3g python3; do
  command -v "$tool" > /dev/null || {
    echo "make_large_ntfs: $tool is missing (apt-get install ntfs-3g python3)" >&2
    exit 1
  }
done
[[ $(id -u) == 0 ]] || { echo "make_large_ntfs: FUSE mounts need root" >&2; exit 1; }

mkdir -p "$(dirname "$image")"
rm -f "$manifest"
partial="$image.partial"
mount_dir=$(mktemp -d /tmp/make_large_ntfs.XXXXXX)
summary_file="$mount_dir.summary"
mount_log="$mount_dir.log"
ntfs3g_pid=""

# Unmounting returns before ntfs-3g has written everything back: the image is
# complete only once the ntfs-3g process itself has exited.
unmount_and_wait() {
  if [[ -n "$ntfs3g_pid" ]]; then
    if mountpoint -q "$mount_dir"; then
      umount "$mount_dir" || umount -l "$mount_dir" || true
    fi
    wait "$ntfs3g_pid" || true
    ntfs3g_pid=""
  fi
}

cleanup() {
  unmount_and_wait
  rmdir "$mount_dir" 2> /dev/null || true
  rm -f "$summary_file" "$mount_log" "$partial"
}
trap cleanup EXIT

started=$(date +%s)
rm -f "$partial"
truncate -s "${size_gib}G" "$partial"
# mkntfs warns about the geometry an image file lacks; show it only on failure.
if ! mkntfs_output=$(mkntfs -F -Q -q -L undelbench "$partial" 2>&1); then
  echo "$mkntfs_output" >&2
  exit 1
fi

ntfs-3g -o no_detach,big_writes "$partial" "$mount_dir" > "$mount_log" 2>&1 &
ntfs3g_pid=$!
for _ in $(seq 100); do
  mountpoint -q "$mount_dir" && break
  kill -0 "$ntfs3g_pid" 2> /dev/null || break
  sleep 0.1
done
if ! mountpoint -q "$mount_dir"; then
  echo "make_large_ntfs: ntfs-3g did not mount $partial:" >&2
  cat "$mount_log" >&2
  exit 1
fi
echo "make_large_ntfs: writing $files files in $folders folders through ntfs-3g"

python3 - "$mount_dir" "$files" "$folders" "$seed" "$listing" "$summary_file" << 'PY'
import os
import random
import shutil
import sys
import time

root, file_count, folder_count, seed, listing_path, summary_path = sys.argv[1:]
file_count, folder_count, seed = int(file_count), int(folder_count), int(seed)
rng = random.Random(seed)

WORDS = ["report", "photo", "backup", "project", "notes", "invoice", "draft",
         "music", "video", "archive", "source", "data", "config", "letter",
         "budget", "scan", "holiday", "thesis", "build", "cache"]
# Some names outside ASCII, so names are not all one byte per character.
ACCENTED = ["résumé", "Übersicht", "文档", "файл", "niño", "café", "Ελληνικά"]
EXTENSIONS = ["txt", "jpg", "png", "doc", "docx", "pdf", "xls", "mp3", "zip",
              "c", "h", "log", "dat", "html", "bin"]


def word():
    if rng.random() < 0.03:
        return rng.choice(ACCENTED)
    return rng.choice(WORDS)


def file_name(number):
    stem = f"{word()}_{number:06d}"
    if rng.random() < 0.05:  # now and then a long name
        stem += "_" + "_".join(word() for _ in range(rng.randint(4, 9)))
    return f"{stem}.{rng.choice(EXTENSIONS)}"


def file_size():
    pick = rng.random()
    if pick < 0.02:
        return 0
    if pick < 0.60:  # small enough to stay resident in its file record
        return rng.randint(1, 600)
    if pick < 0.995:  # 1-64 KiB, evenly spread on a log scale
        return int(1024 * 64 ** rng.random())
    return int(128 * 1024 * 64 ** rng.random())  # 128 KiB - 8 MiB


# Folders: a few at the top, then each new one under a random folder less
# than four levels deep, so the tree is two to four levels deep.
top_count = max(4, folder_count // 150)
folder_paths, folder_depths = [], []
shallow = []  # folders that may still take subfolders
for number in range(folder_count):
    if number < top_count:
        parent, depth = root, 1
    else:
        index = rng.choice(shallow)
        parent, depth = folder_paths[index], folder_depths[index] + 1
    path = os.path.join(parent, f"{word()}_{number:04d}")
    folder_paths.append(path)
    folder_depths.append(depth)
    if depth < 4:
        shallow.append(number)

started = time.monotonic()
for path in folder_paths:
    os.mkdir(path)
print(f"  {folder_count} folders in {time.monotonic() - started:.1f} s", flush=True)

# Data: slices of one random block, each file stamped with its number, so
# files differ without paying for random bytes per file.
block = os.urandom(9 * 1024 * 1024)
files = []  # [path, size, folder index]
written_bytes = 0
started = time.monotonic()
# Files arrive in runs of a few to a folder, as a user would save them, so
# one folder's records are spread over the file table.
while len(files) < file_count:
    folder = rng.randrange(folder_count)
    for _ in range(min(rng.randint(1, 60), file_count - len(files))):
        path = os.path.join(folder_paths[folder], file_name(len(files)))
        size = file_size()
        stamp = f"{len(files)}\n".encode()
        offset = rng.randrange(len(block) - size)
        data = (stamp + block[offset:offset + size])[:size]
        with open(path, "wb") as out:
            out.write(data)
        files.append([path, size, folder])
        written_bytes += size
        if len(files) % 20000 == 0:
            elapsed = time.monotonic() - started
            print(f"  {len(files)} files, {written_bytes >> 20} MiB, "
                  f"{elapsed:.0f} s, {len(files) / elapsed:.0f} files/s", flush=True)
write_seconds = time.monotonic() - started
print(f"  {len(files)} files, {written_bytes >> 20} MiB in {write_seconds:.0f} s",
      flush=True)

# Deleting: a few whole folders deep in the tree (with all below them), then
# single files spread over every folder until about a tenth is gone.
started = time.monotonic()
deleted_file = [False] * len(files)
deleted_folder = [False] * folder_count
children_of = {}
for number, path in enumerate(folder_paths):
    children_of.setdefault(os.path.dirname(path), []).append(number)

def subtree(number):
    found, stack = [], [number]
    while stack:
        current = stack.pop()
        found.append(current)
        stack.extend(children_of.get(folder_paths[current], []))
    return found

files_in_folder = {}
for index, (_, _, folder) in enumerate(files):
    files_in_folder.setdefault(folder, []).append(index)

whole_folders = 0
for number in rng.sample(range(folder_count), folder_count):
    if whole_folders == 6:
        break
    if folder_depths[number] < 3 or deleted_folder[number]:
        continue
    shutil.rmtree(folder_paths[number])
    whole_folders += 1
    for gone in subtree(number):
        deleted_folder[gone] = True
        for index in files_in_folder.get(gone, []):
            deleted_file[index] = True

target = file_count // 10
alive = [i for i in range(len(files)) if not deleted_file[i]]
rng.shuffle(alive)
for index in alive[:max(0, target - sum(deleted_file))]:
    os.remove(files[index][0])
    deleted_file[index] = True
delete_seconds = time.monotonic() - started

prefix = len(root)
with open(listing_path, "w", encoding="utf-8") as listing:
    listing.write("kind\tdeleted\tsize\tpath\n")
    for number, path in enumerate(folder_paths):
        listing.write(f"folder\t{int(deleted_folder[number])}\t0\t{path[prefix:]}\n")
    for index, (path, size, _) in enumerate(files):
        listing.write(f"file\t{int(deleted_file[index])}\t{size}\t{path[prefix:]}\n")

with open(summary_path, "w") as summary:
    summary.write(f"files={len(files)}\n")
    summary.write(f"folders={folder_count}\n")
    summary.write(f"deleted_files={sum(deleted_file)}\n")
    summary.write(f"deleted_folders={sum(deleted_folder)}\n")
    summary.write(f"whole_folders_removed={whole_folders}\n")
    summary.write(f"max_depth={max(folder_depths)}\n")
    summary.write(f"resident_sized_files={sum(1 for f in files if f[1] < 700)}\n")
    summary.write(f"file_bytes={written_bytes}\n")
    summary.write(f"write_seconds={write_seconds:.0f}\n")
    summary.write(f"delete_seconds={delete_seconds:.0f}\n")
PY

echo "  unmounting (waiting for ntfs-3g to write back)"
unmount_and_wait
ntfsinfo -m "$partial" > /dev/null || { echo "make_large_ntfs: ntfsinfo cannot read the result" >&2; exit 1; }

mv "$partial" "$image"
{
  echo "request=$wanted"
  cat "$summary_file"
  echo "make_seconds=$(($(date +%s) - started))"
  echo "image_bytes=$(stat -c %s "$image")"
  echo "image_allocated_bytes=$(($(stat -c %b "$image") * $(stat -c %B "$image")))"
} > "$manifest.tmp"
mv "$manifest.tmp" "$manifest"

echo "make_large_ntfs: made $image"
sed 's/^/  /' "$manifest"
