#!/usr/bin/env bash
# Times undelex-cli's scan of a large NTFS image side by side with The Sleuth
# Kit's fls, and measures the scan's peak memory.
#
#   bench/ntfs_scan_bench.sh [--runs N] [--image IMAGE] [--no-build]
#
# Builds undelex-cli in Release (build-bench/), makes the image with
# make_large_ntfs.sh when it is missing (bench/cache/ntfs_large.img), then
# runs each command once untimed and N times (5) timed, round by round:
#   ours      undelex-cli scan --json --all IMAGE   (lists live and deleted)
#   fls -d    fls -r -d IMAGE                       (deleted only)
#   fls       fls -r IMAGE                          (everything, for reference)
#   ours -d   undelex-cli scan IMAGE                (deleted only, as text:
#                                                    fls -r -d's match, for reference)
#   fls -p    fls -r -p IMAGE                       (everything, with full paths:
#                                                    the match of ours)
#   ntfsundel ntfsundelete -s IMAGE                 (deleted only: the match of
#                                                    ours -d; when installed)
# Prints the medians and the ratios ours/fls -r -p and ours -d/ntfsundelete.
# Needs sleuthkit (fls, istat, fsstat) and GNU time (package time).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/ntfs_large.img"
runs=5
build=1

bench=ntfs_scan_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"

bench_need fls sleuthkit
bench_need istat sleuthkit
bench_need fsstat sleuthkit
[[ -x /usr/bin/time ]] || bench_fail "/usr/bin/time is missing (apt-get install time)"

bench_build undelex-cli
cli="$build_dir/bin/undelex-cli"
bench_need_built "$cli"

if [[ "$image" == "$repo/bench/cache/ntfs_large.img" ]]; then
  "$repo/bench/make_large_ntfs.sh"
fi
[[ -f "$image" ]] || { echo "ntfs_scan_bench: no image at $image" >&2; exit 1; }

# The file table's size from its own $DATA attribute (record 0), divided by
# the record size, counts every record a scan walks, used or not.
record_bytes=$(fsstat "$image" | sed -n 's/^Size of MFT Entries: \([0-9]*\) bytes$/\1/p')
# shellcheck disable=SC2016  # the $ in the pattern is istat's, not ours
mft_bytes=$(istat "$image" 0 | sed -n 's/^Type: \$DATA (128-[0-9]*) .* size: \([0-9]*\) .*/\1/p' | head -1)
if [[ -z "$record_bytes" || -z "$mft_bytes" ]]; then
  echo "ntfs_scan_bench: cannot read the file table's size from $image" >&2
  exit 1
fi
mft_records=$((mft_bytes / record_bytes))

scratch=$(mktemp -d /tmp/ntfs_scan_bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

names=(ours "fls -d" fls "ours -d" "fls -p")
commands=(
  "$(printf '%q ' "$cli" scan --json --all "$image")"
  "$(printf '%q ' fls -r -d "$image")"
  "$(printf '%q ' fls -r "$image")"
  "$(printf '%q ' "$cli" scan "$image")"
  "$(printf '%q ' fls -r -p "$image")"
)
if command -v ntfsundelete > /dev/null; then
  names+=(ntfsundel)
  commands+=("$(printf '%q ' ntfsundelete -s "$image")")
fi

echo "== image $image"
echo "   $(stat -c %s "$image") bytes, $mft_records file records of $record_bytes bytes"
if [[ -f "$image.manifest" ]]; then
  echo "   made with: $(grep -E '^(files|folders|deleted_files|deleted_folders)=' \
    "$image.manifest" | tr '\n' ' ')"
fi
echo "   (the page cache cannot be dropped without privileges this run may lack:"
echo "    each command runs once untimed first, so every timed run reads a warm cache)"

# shellcheck source=bench/timing.sh
source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

echo "== warm-up (untimed), lines printed"
for index in "${!names[@]}"; do
  run_once "$index" "$scratch/listing.$index"
  printf '   %-8s %8d lines\n' "${names[index]}" "$(wc -l < "$scratch/listing.$index")"
done
echo "   ours: $(grep '"type":"summary"' "$scratch/listing.0" || echo 'no summary line')"
rm -f "$scratch"/listing.*

echo "== $runs timed runs each (wall ms, peak RSS KiB)"
printf '   %-5s' run
for name in "${names[@]}"; do printf ' %22s' "$name"; done
printf '\n'
for ((round = 1; round <= runs; round++)); do
  printf '   %-5s' "$round"
  for index in "${!names[@]}"; do
    run_once "$index" /dev/null
    read -r wall rss < "$scratch/last"
    echo "$wall" >> "$scratch/wall.$index"
    echo "$rss" >> "$scratch/rss.$index"
    printf ' %10d ms %8d KiB' "$wall" "$rss"
  done
  printf '\n'
done


ours_ms=$(median "$scratch/wall.0")
fls_deleted_ms=$(median "$scratch/wall.1")
fls_all_ms=$(median "$scratch/wall.2")
ours_deleted_ms=$(median "$scratch/wall.3")
fls_paths_ms=$(median "$scratch/wall.4")
ours_peak_kib=$(maximum "$scratch/rss.0")

echo "== result"
printf '   median wall: ours %s ms, fls -r -d %s ms, fls -r %s ms, ours -d %s ms\n' \
  "$ours_ms" "$fls_deleted_ms" "$fls_all_ms" "$ours_deleted_ms"
awk -v ours="$ours_ms" -v deleted="$fls_deleted_ms" -v all="$fls_all_ms" \
  -v ours_deleted="$ours_deleted_ms" 'BEGIN {
  printf "   ratio ours/fls -r -d: %.2f   ours/fls -r: %.2f   ours -d/fls -r -d: %.2f\n",
    ours / deleted, ours / all, ours_deleted / deleted
}'
awk -v ours="$ours_ms" -v paths="$fls_paths_ms" 'BEGIN {
  printf "   ratio ours/fls -r -p: %.3f (fls -r -p %s ms)\n", ours / paths, paths
}'
if [[ -f "$scratch/wall.5" ]]; then
  awk -v ours_deleted="$ours_deleted_ms" -v undelete="$(median "$scratch/wall.5")" 'BEGIN {
    printf "   ratio ours -d/ntfsundelete -s: %.2f (ntfsundelete -s %s ms)\n",
      ours_deleted / undelete, undelete
  }'
fi
awk -v kib="$ours_peak_kib" -v records="$mft_records" \
  -v fls_kib="$(maximum "$scratch/rss.1")" -v fls_all_kib="$(maximum "$scratch/rss.2")" 'BEGIN {
  printf "   peak RSS: ours %.1f MiB (%.0f bytes per file record, %d records)\n",
    kib / 1024, kib * 1024 / records, records
  printf "             fls -r -d %.1f MiB, fls -r %.1f MiB\n", fls_kib / 1024, fls_all_kib / 1024
}'
