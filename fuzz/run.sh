#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on seeds cut from the
# fixture images.
#
#   fuzz/run.sh [SECONDS]     every target for SECONDS (default 30) on a
#                             fresh corpus: the short run of the tests
#   fuzz/run.sh --long HOURS  every target in turn, HOURS shared evenly
#                             among them, on the corpus kept in
#                             build-fuzz/corpus/<target> (it grows from run
#                             to run); findings go to
#                             build-fuzz/findings/<target>/. Prints each
#                             target's executions, executions per second,
#                             coverage and findings.
#   fuzz/run.sh ... --only TARGET   one target alone
set -euo pipefail
cd "$(dirname "$0")/.."

long_hours=""
seconds=30
only=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --long) long_hours="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) seconds="$1"; shift ;;
  esac
done

build=build-fuzz
CXX=clang++ CC=clang cmake -S . -B "$build" -G Ninja -DUNDEL_FUZZ=ON \
  -DUNDEL_TESTS=OFF -DUNDEL_CONSOLE=OFF -DUNDEL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(sed -n 's/^undel_add_\(scan_\)\{0,1\}fuzzer(\([a-z0-9_]*\) .*/\2/p' \
          fuzz/CMakeLists.txt)
if [[ -n $only ]]; then targets=$only; fi
cmake --build "$build" --target $targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Seeds: every boot sector, the first records of the sample's $MFT (cluster
# 4 of 4 KiB clusters), and for the whole-scan targets the first MiB of each
# image (a truncated image still scans: the rest reads as unreadable).
mkdir -p "$work/seeds" "$work/volumes-ntfs" "$work/volumes-fat" \
         "$work/volumes-exfat" "$work/seeds-exfat"
for image in tests/data/*.img.zst; do
  name=$(basename "$image" .img.zst)
  zstd -dqc "$image" | head -c 4194304 > "$work/$name.img" || true
  head -c 512 "$work/$name.img" > "$work/seeds/boot-$name"
  if [[ $name == *-disk ]]; then
    # A whole disk: its GPT header block and entry array seed the GPT
    # decoders; it is no volume to scan.
    # (dd, not tail | head: head closing the pipe early fails the script.)
    dd if="$work/$name.img" of="$work/seeds/table-$name" bs=512 skip=1 count=33 \
       status=none
  elif [[ $name == exfat* ]]; then
    # The boot region, and the root directory's first entries (the root
    # lies in the first cluster after the bitmap and up-case table) as
    # entry set seeds.
    head -c 6144 "$work/$name.img" > "$work/seeds/exfat-boot-$name"
    # mkfs.exfat puts the heap of a small volume 2 MiB in: 3 MiB hold it.
    head -c 3145728 "$work/$name.img" > "$work/volumes-exfat/$name"
    python3 - "$work/$name.img" "$work/seeds-exfat/$name" <<'PY'
import struct, sys
raw = open(sys.argv[1], "rb").read()
bps = 1 << raw[108]
cluster = bps << raw[109]
heap = struct.unpack_from("<I", raw, 88)[0] * bps
root = struct.unpack_from("<I", raw, 96)[0]
start = heap + (root - 2) * cluster
data = raw[start:start + cluster]
for n, off in enumerate(range(0, len(data), 32)):
    if data[off] & 0x7F == 0x05:
        open(f"{sys.argv[2]}-{n}", "wb").write(data[off:off + 19 * 32])
PY
  elif [[ $name == ntfs* || $name == sample ]]; then
    head -c 1048576 "$work/$name.img" > "$work/volumes-ntfs/$name"
  else
    head -c 1048576 "$work/$name.img" > "$work/volumes-fat/$name"
  fi
done
for record in $(seq 0 40); do
  dd if="$work/sample.img" of="$work/seeds/record-$record" bs=1024 \
     skip=$((16 + record)) count=1 status=none
done
# A record whose attribute list lives in a cluster of its own.
python3 fuzz/ntfs_make_seeds.py "$work/seeds"
if [[ -f fuzz/fat_seeds.sh ]]; then source fuzz/fat_seeds.sh "$work"; fi
cp "$work"/seeds/fat* "$work/volumes-fat/" 2>/dev/null || true

# LZNT1 seeds: the stored clusters of a compressed unit of the compressed
# fixture (its first compressed file lies in the clusters after the $MFT's
# first ones), behind the byte that picks 16 chunks.
zstd -dqc tests/data/ntfs-sparse-compressed.img.zst > "$work/compressed.img" || true
for cluster in $(seq 2600 2700 | awk 'NR % 10 == 1'); do
  { printf '\x0f'; dd if="$work/compressed.img" bs=4096 skip="$cluster" count=2 \
      status=none; } > "$work/seeds/lznt1-$cluster"
done

# Rescue map seeds: a map as ddrescue writes it, one as a person edits it
# (decimal, octal, comments after the fields), and one of the old logfile
# form without a pass number.
mkdir -p "$work/maps"
printf '# Mapfile. Created by GNU ddrescue version 1.27\n# current_pos  current_status  current_pass\n0x00120000     ?               1\n#      pos        size  status\n0x00000000  0x00100000  +\n0x00100000  0x00001000  -\n0x00101000  0x00000200  *\n0x00101200  0x00000E00  /\n0x00102000  0x0001E000  ?\n' \
  > "$work/maps/ddrescue"
printf '0 + 1\n0 1048576 + # start\n1048576 010000 -\n1052672 0x1000 +\n' \
  > "$work/maps/edited"
printf '# Rescue Logfile. Created by GNU ddrescue version 1.19\n0x00000000 +\n0x00000000 0x00200000 +\n' \
  > "$work/maps/logfile"

# The seeds, dictionary and input size of a target.
seeds_of() {
  case "$1" in
    ntfs_scan_fuzzer) echo "$work/volumes-ntfs" ;;
    fat_scan_fuzzer) echo "$work/volumes-fat" ;;
    rescue_map_fuzzer) echo "$work/maps" ;;
    exfat_scan_fuzzer) echo "$work/volumes-exfat" ;;
    exfat_entry_set_fuzzer) echo "$work/seeds-exfat" ;;
    *) echo "$work/seeds" ;;
  esac
}
options_of() {
  case "$1" in
    ntfs_scan_fuzzer) echo "-dict=fuzz/ntfs.dict -max_len=1048576" ;;
    fat_scan_fuzzer) echo "-dict=fuzz/fat.dict -max_len=1048576" ;;
    exfat_scan_fuzzer) echo "-max_len=3145728" ;;
    ntfs_*) echo "-dict=fuzz/ntfs.dict" ;;
    fat_*) echo "-dict=fuzz/fat.dict" ;;
  esac
}

count=$(wc -w <<<"$targets")
if [[ -n $long_hours ]]; then
  seconds=$(awk -v h="$long_hours" -v n="$count" \
            'BEGIN { s = int(h * 3600 / n); print (s < 1 ? 1 : s) }')
fi

summary=()
for target in $targets; do
  if [[ -n $long_hours ]]; then
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
  else
    corpus="$work/corpus-$target"
    findings="$work/findings-$target"
  fi
  mkdir -p "$corpus" "$findings"
  cp -n "$(seeds_of "$target")"/* "$corpus"/ 2>/dev/null || true
  echo "== $target, ${seconds}s ==" >&2
  log="$work/$target.log"
  # shellcheck disable=SC2046
  "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$findings/" \
      $(options_of "$target") "$corpus" >"$log" 2>&1 || status=$?
  status=${status:-0}
  tail -n 3 "$log" >&2
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  found=$(find "$findings" -type f | wc -l)
  rate=$(( ${executions:-0} / (seconds > 0 ? seconds : 1) ))
  summary+=("$target: ${executions:-0} executions (${rate}/s), coverage ${coverage:-?} edges, ${found} findings")
  if [[ $status -ne 0 ]]; then
    echo "$target stopped with a finding (status $status):" >&2
    grep -m 20 -E 'ERROR|SUMMARY|Test unit written' "$log" >&2 || true
    printf '%s\n' "${summary[@]}"
    exit 1
  fi
  unset status
done
printf '%s\n' "${summary[@]}"
