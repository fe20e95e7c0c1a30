#!/usr/bin/env bash
# Makes bench/cache/fat32_large.img once: a 2 GiB FAT32 volume (4 KiB
# clusters) holding 50,000 files in 312 folders, a tenth of them deleted.
#
#   bench/fat_make_large.sh [--force]
#
# fat_make_tree.py writes the folder tree into a temporary folder; one
# `mcopy -s` copies it onto the freshly formatted image (mtools is slow when
# started once per file); `mdel` (1000 names per call) and `mdeltree` then
# delete single files spread over all folders and three whole folders.
# Beside the image: fat32_large.img.manifest with the counts.
# Needs dosfstools, mtools and python3. No root, no mounting.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
image="$repo/bench/cache/fat32_large.img"
force=0
[[ ${1:-} == --force ]] && force=1

if [[ -f "$image" && -f "$image.manifest" && $force == 0 ]]; then
  exit 0
fi
for tool in mkfs.fat mcopy mdel mdeltree python3; do
  command -v "$tool" > /dev/null || {
    echo "fat_make_large: $tool is missing (apt-get install dosfstools mtools python3)" >&2
    exit 1
  }
done

mkdir -p "$(dirname "$image")"
work=$(mktemp -d /tmp/fat_make_large.XXXXXX)
trap 'rm -rf "$work" "$image.part"' EXIT
export MTOOLS_SKIP_CHECK=1 LANG=C.UTF-8 LC_ALL=C.UTF-8

echo "== writing the folder tree" >&2
python3 "$repo/bench/fat_make_tree.py" "$work/tree" "$work/delete.txt" \
  "$work/trees.txt" > "$work/counts"

echo "== formatting and copying (mcopy -s)" >&2
rm -f "$image.part"
truncate -s 2G "$image.part"
# 524,288 clusters of 4 KiB: well above the 65,525 that FAT32 needs (mtools
# takes a volume with fewer for FAT16).
mkfs.fat -F 32 -s 8 -n BENCHFAT --invariant "$image.part" > /dev/null
(cd "$work/tree" && mcopy -s -i "$image.part" ./* ::)

echo "== deleting" >&2
tr '\n' '\0' < "$work/delete.txt" | xargs -0 -n 1000 mdel -i "$image.part"
tr '\n' '\0' < "$work/trees.txt" | xargs -0 mdeltree -i "$image.part"

{
  echo "image=$(basename "$image")"
  cat "$work/counts"
} > "$image.manifest"
mv "$image.part" "$image"
cat "$image.manifest" >&2
