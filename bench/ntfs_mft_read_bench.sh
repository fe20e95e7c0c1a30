#!/usr/bin/env bash
# Times the engine's NTFS quick scan against reading the $MFT alone.
#
#   bench/ntfs_mft_read_bench.sh [--runs N] [--image IMAGE] [--build-dir DIR] [--no-build]
#
# The quick scan reads every record of the $MFT once and decodes it into the
# result tree; its floor is the time to read those bytes. This script takes
# the runs of the $MFT's $DATA from `istat IMAGE 0`, and times, round by
# round after one untimed round each (warm page cache):
#   engine   scan_image IMAGE   (the scan through the exports, no output)
#   dd       one dd per run of the $MFT, 4 MiB blocks, to /dev/null
# and prints the medians and engine/dd. Builds scan_image in Release
# (build-bench/) unless --no-build. Needs sleuthkit (istat, fsstat).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/ntfs_large.img"
runs=5
build=1

bench=ntfs_mft_read_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"
bench_need istat sleuthkit
bench_need fsstat sleuthkit

bench_build scan_image
scan_image="$build_dir/bin/scan_image"
bench_need_built "$scan_image"
if [[ "$image" == "$repo/bench/cache/ntfs_large.img" ]]; then
  "$repo/bench/make_large_ntfs.sh"
fi
[[ -f "$image" ]] || { echo "ntfs_mft_read_bench: no image at $image" >&2; exit 1; }

scratch=$(mktemp -d /tmp/ntfs_mft_read_bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The $MFT's clusters, as istat lists them after its $DATA line, folded into
# runs of "first-byte byte-count".
cluster_bytes=$(fsstat "$image" | sed -n 's/^Cluster Size: \([0-9]*\)$/\1/p')
# shellcheck disable=SC2016  # the $ in the patterns is istat's, not ours
istat "$image" 0 | awk -v size="$cluster_bytes" '
  /^Type: \$DATA \(128-/ { inside = 1; next }
  /^Type: / { inside = 0 }
  inside {
    for (i = 1; i <= NF; i++) {
      c = $i + 0
      if (c == 0) continue            # holes and the list end
      if (count > 0 && c == first + count) { count++; continue }
      if (count > 0) print first * size, count * size
      first = c; count = 1
    }
  }
  END { if (count > 0) print first * size, count * size }' > "$scratch/runs"
[[ -s "$scratch/runs" ]] || { echo "ntfs_mft_read_bench: no \$MFT runs in $image" >&2; exit 1; }
mft_bytes=$(awk '{ total += $2 } END { print total }' "$scratch/runs")

# One dd per run of the $MFT.
{
  echo 'set -e'
  while read -r offset length; do
    printf 'dd if=%q of=/dev/null bs=4M iflag=skip_bytes,count_bytes skip=%d count=%d status=none\n' \
      "$image" "$offset" "$length"
  done < "$scratch/runs"
} > "$scratch/read_mft.sh"

names=(engine dd)
commands=(
  "$(printf '%q ' "$scan_image" "$image")"
  "$(printf '%q ' bash "$scratch/read_mft.sh")"
)

echo "== image $image"
echo "   \$MFT: $mft_bytes bytes in $(wc -l < "$scratch/runs") runs"
# shellcheck source=bench/timing.sh
source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

for index in "${!names[@]}"; do run_once "$index" /dev/null; done
echo "== $runs timed runs each (wall ms)"
for ((round = 1; round <= runs; round++)); do
  printf '   %-5s' "$round"
  for index in "${!names[@]}"; do
    run_once "$index" /dev/null
    read -r wall _ < "$scratch/last"
    echo "$wall" >> "$scratch/wall.$index"
    printf ' %8s %6d ms' "${names[index]}" "$wall"
  done
  printf '\n'
done

engine_ms=$(median "$scratch/wall.0")
dd_ms=$(median "$scratch/wall.1")
echo "== result"
awk -v engine="$engine_ms" -v dd="$dd_ms" 'BEGIN {
  printf "   median wall: engine %s ms, dd of the $MFT %s ms; ratio engine/dd %.2f\n",
    engine, dd, engine / dd
}'
