#!/usr/bin/env bash
# Makes bench/cache/exfat_large.img once: a 2 GiB exFAT volume (4 KiB
# clusters) holding the same 50,000 files in 312 folders as the FAT32 image
# of fat_make_large.sh, a tenth of them deleted.
#
#   sudo bench/exfat_make_large.sh [--force]
#
# fat_make_tree.py writes the folder tree into a temporary folder; it is
# copied onto the freshly formatted image through exfat-fuse on a loop
# device (root: the kernel here has no exFAT driver), then single files
# spread over all folders and three whole folders are deleted there.
# Beside the image: exfat_large.img.manifest with the counts; time it with
#   bench/fat_scan_bench.sh --image bench/cache/exfat_large.img
# Needs exfatprogs, exfat-fuse, python3 and root.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
image="$repo/bench/cache/exfat_large.img"
force=0
[[ ${1:-} == --force ]] && force=1

if [[ -f "$image" && -f "$image.manifest" && $force == 0 ]]; then
  exit 0
fi
[[ $(id -u) -eq 0 ]] || { echo "exfat_make_large: run as root (exfat-fuse, losetup)" >&2; exit 1; }
for tool in mkfs.exfat mount.exfat-fuse losetup python3; do
  command -v "$tool" > /dev/null || {
    echo "exfat_make_large: $tool is missing (apt-get install exfatprogs exfat-fuse python3)" >&2
    exit 1
  }
done

mkdir -p "$(dirname "$image")"
work=$(mktemp -d /tmp/exfat_make_large.XXXXXX)
loop=""
cleanup() {
  if mountpoint -q "$work/mnt" 2>/dev/null; then umount "$work/mnt" || umount -l "$work/mnt"; fi
  if [[ -n $loop ]]; then losetup -d "$loop" || true; fi
  rm -rf "$work" "$image.part"
}
trap cleanup EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

echo "== writing the folder tree" >&2
python3 "$repo/bench/fat_make_tree.py" "$work/tree" "$work/delete.txt" \
  "$work/trees.txt" > "$work/counts"

echo "== formatting and copying through exfat-fuse" >&2
rm -f "$image.part"
truncate -s 2G "$image.part"
mkfs.exfat -c 4K -L BENCHEXFAT "$image.part" > /dev/null
loop=$(losetup -f --show "$image.part")
mkdir -p "$work/mnt"
mount.exfat-fuse "$loop" "$work/mnt"
cp -r "$work/tree/." "$work/mnt/"

echo "== deleting" >&2
# The lists name volume paths as mtools does ("::/folder/file").
sed 's|^::/||' "$work/delete.txt" | (cd "$work/mnt" && tr '\n' '\0' | xargs -0 rm -f --)
sed 's|^::/||' "$work/trees.txt" | (cd "$work/mnt" && tr '\n' '\0' | xargs -0 rm -rf --)
sync
umount "$work/mnt"
losetup -d "$loop"
loop=""

{
  echo "image=$(basename "$image")"
  cat "$work/counts"
} > "$image.manifest"
mv "$image.part" "$image"
cat "$image.manifest" >&2
