#!/usr/bin/env bash
# Builds the fixture images of tests/data with the real tools and writes, for each image,
# <name>.img.zst and <name>.manifest.tsv next to this script.
#
#   sudo tests/data/make_fixtures.sh            # all images
#   sudo tests/data/make_fixtures.sh fat12 ...  # only these (ntfs sample fat12 fat16 fat32
#                                               # ntfs-reformat ntfs-reformat-cs
#                                               # fat16-reformat fat32-reformat
#                                               # ntfs-times fat-times ntfs-sparse-compressed
#                                               # fat16-fragments fat32-deleted-folders
#                                               # exfat exfat-reformat
#                                               # mbr-disk gpt-disk gpt-4k-disk)
#
# Runs as root: ntfs-3g mounts the NTFS image files through FUSE, exfat-fuse a loop
# device over each exFAT image. The tests themselves need
# neither root nor FUSE; they read the committed compressed images.
#
# needs: ntfs-3g dosfstools mtools exfatprogs exfat-fuse sleuthkit zstd python3 attr faketime
#        fdisk mount (losetup)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
all_images=(ntfs sample fat12 fat16 fat32 ntfs-reformat ntfs-reformat-cs fat16-reformat
            fat32-reformat ntfs-times fat-times ntfs-sparse-compressed fat16-fragments
            fat32-deleted-folders exfat exfat-reformat mbr-disk gpt-disk gpt-4k-disk)

if [[ $(id -u) -ne 0 ]]; then
  echo "make_fixtures.sh: run as root (ntfs-3g mounts the image files)" >&2
  exit 1
fi
for tool in mkntfs ntfs-3g mkfs.fat fsck.fat mcopy mmd mdel mdeltree minfo fls istat icat \
            zstd python3 setfattr faketime sfdisk mmls mkfs.exfat mount.exfat-fuse losetup; do
  if ! command -v "$tool" >/dev/null; then
    echo "make_fixtures.sh: $tool is missing (packages: ntfs-3g dosfstools mtools" \
         "exfatprogs exfat-fuse sleuthkit zstd python3 attr faketime fdisk mount)" >&2
    exit 1
  fi
done
faketime_lib="$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1 || true)"
if [[ -z $faketime_lib ]]; then
  echo "make_fixtures.sh: libfaketimeMT.so.1 not found (package libfaketime)" >&2
  exit 1
fi
export FIXTURE_FAKETIME_LIB="$faketime_lib"
# Times are given and read in UTC; FAT keeps local wall time, which is then the same.
export TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 PYTHONDONTWRITEBYTECODE=1

work="$(mktemp -d /tmp/undelex-fixtures.XXXXXX)"

cleanup() {
  local status=$?
  # A mount left by a failed build: unmount it and wait for its ntfs-3g to end.
  if [[ -f $work/ntfs-3g.pid ]]; then
    local pid mnt
    read -r pid mnt <"$work/ntfs-3g.pid"
    if kill -0 "$pid" 2>/dev/null; then
      umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
      for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
      done
      kill "$pid" 2>/dev/null || true
    fi
  fi
  if mountpoint -q "$work/mnt" 2>/dev/null; then
    umount -l "$work/mnt" || true
  fi
  # A loop device left over an exFAT image of this run.
  local loop
  for loop in $(losetup -j "$work/exfat.img" -O NAME -n 2>/dev/null) \
              $(losetup -j "$work/exfat-reformat.img" -O NAME -n 2>/dev/null); do
    losetup -d "$loop" || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

build_ntfs() {  # name size_mib label [cluster_bytes [layout]]
  local name=$1 size=$2 label=$3 cluster=${4:-4096} layout=${5:-$1} img="$work/$1.img"
  truncate -s "${size}M" "$img"
  # -T: fixed times (and so a fixed serial number); -Q: quick; -F: a plain file is fine.
  if ! mkntfs -F -Q -T -s 512 -c "$cluster" -L "$label" "$img" >"$work/mkntfs.txt" 2>&1; then
    cat "$work/mkntfs.txt" >&2
    exit 1
  fi
  python3 "$here/fixtures.py" ntfs "$img" "$work" "$work/$name.manifest.tsv" "$layout"
  ntfsinfo -m "$img" >/dev/null   # ntfsprogs reads the volume
}

build_fat() {  # name bits size_kib layout extra mkfs.fat options...
  local name=$1 bits=$2 size=$3 layout=$4 img="$work/$1.img"
  shift 4
  truncate -s "${size}K" "$img"
  local label="${name%%-*}"   # at most 11 characters: fat16-reformat is FAT16FIX too
  mkfs.fat --invariant -F "$bits" -n "${label^^}FIX" "$@" "$img" >/dev/null
  python3 "$here/fixtures.py" fat "$img" "$work" "$work/$name.manifest.tsv" "$layout"
  fsck.fat -n "$img" >"$work/fsck.txt" 2>&1 || {
    cat "$work/fsck.txt" >&2
    echo "make_fixtures.sh: fsck.fat -n finds $name.img damaged" >&2
    exit 1
  }
  # mtools must take the volume for the FAT type meant (FAT32 needs 65,525 clusters): it
  # shows the FAT32 fields and the FSInfo sector only for FAT32.
  local fat32=no
  if minfo -i "$img" :: | grep -q '^Infosector:'; then fat32=yes; fi
  local want=no
  if [[ $bits == 32 ]]; then want=yes; fi
  if [[ $want != "$fat32" ]]; then
    echo "make_fixtures.sh: mtools does not take $name.img for FAT$bits" >&2
    exit 1
  fi
}

build_exfat() {  # name size_mib layout
  local name=$1 size=$2 layout=$3 img="$work/$1.img"
  truncate -s "${size}M" "$img"
  # mkfs.exfat takes the serial number from the clock: a frozen clock fixes it.
  LD_PRELOAD="$faketime_lib" FAKETIME="2023-02-03 04:05:06" \
    mkfs.exfat -c 4K -L "${name%%-*}FIX" "$img" >/dev/null
  python3 "$here/fixtures.py" exfat "$img" "$work" "$work/$name.manifest.tsv" "$layout"
  fsck.exfat -n "$img" >"$work/fsck.txt" 2>&1 || {
    cat "$work/fsck.txt" >&2
    echo "make_fixtures.sh: fsck.exfat -n finds $name.img damaged" >&2
    exit 1
  }
  fls -r -p "$img" >/dev/null   # The Sleuth Kit reads the volume
}

publish() {  # name
  local name=$1
  # -19 keeps the window at 8 MiB, which any zstd decoder takes; --ultra -22 saves ~1%.
  zstd -q -f -19 "$work/$name.img" -o "$work/$name.img.zst"
  mv -f "$work/$name.img.zst" "$here/$name.img.zst"
  mv -f "$work/$name.manifest.tsv" "$here/$name.manifest.tsv"
  rm -f "$work/$name.img"
  printf '%-8s %9s bytes compressed, %4s items\n' "$name" \
    "$(stat -c %s "$here/$name.img.zst")" "$(($(wc -l <"$here/$name.manifest.tsv") - 1))"
}

# A whole disk: a partition table written by sfdisk from `script`, then committed volume
# images copied to their partitions, so their manifests describe the partitions' contents.
# <name>.partitions.tsv says which volume each partition holds. With sector_bytes set
# (4096: a "4K native" disk) the table is written through a loop device of that logical
# sector size, since sfdisk takes the sector size from the device.
build_disk() {  # name size_mib script number:start_sector:volume...
  local name=$1 size=$2 script=$3 img="$work/$1.img" sector=${sector_bytes:-512}
  shift 3
  rm -f "$img"
  truncate -s "${size}M" "$img"
  if [[ $sector == 512 ]]; then
    printf '%b' "$script" | sfdisk -q "$img"
  else
    local loop
    loop=$(losetup --sector-size "$sector" -f --show "$img")
    printf '%b' "$script" | sfdisk -q "$loop"
    losetup -d "$loop"
  fi
  printf 'number\tstart\tlength\tvolume\n' >"$work/$name.partitions.tsv"
  local part number start volume
  for part in "$@"; do
    IFS=: read -r number start volume <<<"$part"
    zstd -q -d -f "$here/$volume.img.zst" -o "$work/$volume.part"
    dd if="$work/$volume.part" of="$img" bs=1M conv=notrunc oflag=seek_bytes \
       seek=$((start * sector)) status=none
    printf '%s\t%s\t%s\t%s\n' "$number" $((start * sector)) \
      "$(stat -c %s "$work/$volume.part")" "$volume" >>"$work/$name.partitions.tsv"
    rm -f "$work/$volume.part"
  done
  mmls -b "$sector" "$img" >&2
}

publish_disk() {  # name
  local name=$1
  zstd -q -f -19 "$work/$name.img" -o "$work/$name.img.zst"
  mv -f "$work/$name.img.zst" "$here/$name.img.zst"
  mv -f "$work/$name.partitions.tsv" "$here/$name.partitions.tsv"
  rm -f "$work/$name.img"
  printf '%-8s %9s bytes compressed, %4s partitions\n' "$name" \
    "$(stat -c %s "$here/$name.img.zst")" "$(($(wc -l <"$here/$name.partitions.tsv") - 1))"
}

# Basic data partitions, as Windows gives NTFS and FAT volumes on a GPT disk.
basic_data=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7

images=("$@")
[[ ${#images[@]} -gt 0 ]] || images=("${all_images[@]}")
for name in "${images[@]}"; do
  echo "building $name.img" >&2
  case $name in
    ntfs)   build_ntfs ntfs 32 UNDELEX_NTFS ;;
    sample) build_ntfs sample 8 SAMPLE ;;
    # Populated, then formatted again: with the same cluster size, and with 64 KiB
    # clusters first and 4 KiB after.
    ntfs-reformat)    build_ntfs ntfs-reformat 8 OLDVOLUME 4096 reformat ;;
    ntfs-reformat-cs) build_ntfs ntfs-reformat-cs 16 OLDVOLUME 65536 reformat-cs ;;
    # Compressed and sparse files, live and deleted.
    ntfs-sparse-compressed)
      build_ntfs ntfs-sparse-compressed 16 SPARSE 4096 sparse-compressed ;;
    fat12)  build_fat fat12 12 1440 fat12 ;;
    fat16)  build_fat fat16 16 16384 fat16 ;;
    fat32)  build_fat fat32 32 40960 fat32 -s 1 ;;
    # Populated, then made again by mkfs.fat with the same geometry: FATs and root
    # directory empty, the old folder clusters still in the data area.
    fat16-reformat) build_fat fat16-reformat 16 16384 reformat ;;
    fat32-reformat) build_fat fat32-reformat 32 40960 reformat -s 1 ;;
    # Recorded times that the recovery gives back, and names longer than Linux holds.
    ntfs-times) build_ntfs ntfs-times 8 TIMES 4096 times ;;
    fat-times)  build_fat fat-times 16 16384 times ;;
    # Deleted files whose fragments lie between live spacer files.
    fat16-fragments) build_fat fat16-fragments 16 8192 fragments -s 2 ;;
    # Deleted folder trees, the root directory at cluster 9, and the creation time's 10 ms
    # units and the access dates filled in as Windows and the Linux kernel write them.
    fat32-deleted-folders) build_fat fat32-deleted-folders 32 40960 deleted-folders -s 1 ;;
    # exFAT: nested folders, names of 1 to 255 units, fragmented and deleted files, a
    # deleted tree; and a populated volume formatted again.
    exfat)          build_exfat exfat 16 exfat ;;
    exfat-reformat) build_exfat exfat-reformat 8 reformat ;;
    # MBR: a primary FAT16 partition (1), an extended partition (2) holding a logical NTFS
    # partition (5); free space after it. Identifiers fixed so the image is the same each time.
    mbr-disk)
      build_disk mbr-disk 28 'label: dos\nlabel-id: 0x0d15c0de\nunit: sectors\nstart=2048, size=32768, type=6\nstart=34816, size=20480, type=5\nstart=36864, size=16384, type=7\n' \
        1:2048:fat16 5:36864:sample
      publish_disk mbr-disk; continue ;;
    # GPT: an NTFS partition (1) and a FAT12 partition (2), then free space and the backup
    # header and entries at the end.
    gpt-disk)
      build_disk gpt-disk 12 "label: gpt\nlabel-id: 6A1C2D3E-0000-4000-8000-00000000D15C\nunit: sectors\nstart=2048, size=16384, type=$basic_data, uuid=6A1C2D3E-0001-4000-8000-00000000D15C, name=sample\nstart=18432, size=2880, type=$basic_data, uuid=6A1C2D3E-0002-4000-8000-00000000D15C, name=fat12\n" \
        1:2048:sample 2:18432:fat12
      publish_disk gpt-disk; continue ;;
    # GPT of a disk with 4096-byte logical sectors: its LBAs count 4 KiB blocks. One FAT12
    # partition at 1 MiB.
    gpt-4k-disk)
      sector_bytes=4096 build_disk gpt-4k-disk 8 "label: gpt\nlabel-id: 6A1C2D3E-0000-4000-8000-0000000004C0\nunit: sectors\nstart=256, size=360, type=$basic_data, uuid=6A1C2D3E-0001-4000-8000-0000000004C0, name=fat12\n" \
        1:256:fat12
      publish_disk gpt-4k-disk; continue ;;
    *) echo "make_fixtures.sh: unknown image '$name' (${all_images[*]})" >&2; exit 2 ;;
  esac
  publish "$name"
done
