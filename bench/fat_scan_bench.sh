#!/usr/bin/env bash
# Times our FAT quick scan of a large FAT32 image side by side with The
# Sleuth Kit's fls, and measures the scan's peak memory.
#
#   bench/fat_scan_bench.sh [--runs N] [--image IMAGE] [--build-dir DIR] [--no-build]
#
# Builds undelex-cli and scan_image in Release (build-bench/ unless
# --build-dir), makes the image with fat_make_large.sh when it is missing
# (bench/cache/fat32_large.img), then runs each command once untimed and N
# times (5) timed, round by round:
#   ours      undelex-cli scan --json --all IMAGE   (lists live and deleted)
#   fls -d    fls -r -d IMAGE                       (deleted only)
#   fls       fls -r IMAGE                          (everything, for reference)
#   ours -d   undelex-cli scan IMAGE                (deleted only, as text)
#   engine    scan_image IMAGE                      (the exports alone: scan,
#                                                    then a walk of the tree)
# Prints the medians and the ratios ours/fls -r -d and ours -d/fls -r -d.
# Without undelex-cli only the engine and fls rows run.
# Needs sleuthkit (fls) and GNU time (package time).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/fat32_large.img"
runs=5
build=1

bench=fat_scan_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"

bench_need fls sleuthkit
[[ -x /usr/bin/time ]] || bench_fail "/usr/bin/time is missing (apt-get install time)"

bench_build scan_image undelex-cli
cli="$build_dir/bin/undelex-cli"
engine="$build_dir/bin/scan_image"
bench_need_built "$engine"

if [[ "$image" == "$repo/bench/cache/fat32_large.img" ]]; then
  "$repo/bench/fat_make_large.sh"
fi
[[ -f "$image" ]] || { echo "fat_scan_bench: no image at $image" >&2; exit 1; }

scratch=$(mktemp -d /tmp/fat_scan_bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

names=("fls -d" fls engine)
commands=(
  "$(printf '%q ' fls -r -d "$image")"
  "$(printf '%q ' fls -r "$image")"
  "$(printf '%q ' "$engine" "$image")"
)
if [[ -x "$cli" ]]; then
  names=(ours "${names[@]}" "ours -d")
  commands=(
    "$(printf '%q ' "$cli" scan --json --all "$image")"
    "${commands[@]}"
    "$(printf '%q ' "$cli" scan "$image")"
  )
fi
# The row whose memory and time are ours: the command line when there is
# one, else the engine alone.
ours_index=0
[[ "${names[0]}" == ours ]] || ours_index=2

echo "== image $image"
echo "   $(stat -c %s "$image") bytes"
items=0
if [[ -f "$image.manifest" ]]; then
  echo "   made with: $(grep -E '^(files|folders|deleted_files|deleted_folders)=' \
    "$image.manifest" | tr '\n' ' ')"
  items=$(awk -F= '$1 == "files" || $1 == "folders" { n += $2 } END { print n + 0 }' \
    "$image.manifest")
fi
echo "   (the page cache is not dropped, which needs privileges a run may lack:"
echo "    each command runs once untimed first, so every timed run reads a warm cache)"

# shellcheck source=bench/timing.sh
source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

echo "== warm-up (untimed), lines printed"
for index in "${!names[@]}"; do
  run_once "$index" "$scratch/listing.$index"
  printf '   %-8s %8d lines\n' "${names[index]}" "$(wc -l < "$scratch/listing.$index")"
  if [[ "${names[index]}" == engine ]]; then
    echo "            $(grep '^scan ' "$scratch/stderr" || true)"
  fi
done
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


echo "== result"
printf '   median wall:'
for index in "${!names[@]}"; do
  printf ' %s %s ms;' "${names[index]}" "$(median "$scratch/wall.$index")"
done
printf '\n'
fls_deleted_index=$((ours_index == 0 ? 1 : 0))
awk -v ours="$(median "$scratch/wall.$ours_index")" \
  -v deleted="$(median "$scratch/wall.$fls_deleted_index")" \
  -v name="${names[ours_index]}" 'BEGIN {
  printf "   ratio %s/fls -r -d: %.2f\n", name, (deleted > 0 ? ours / deleted : 0)
}'
if [[ "${names[-1]}" == "ours -d" ]]; then
  awk -v ours_deleted="$(median "$scratch/wall.$((${#names[@]} - 1))")" \
    -v deleted="$(median "$scratch/wall.$fls_deleted_index")" 'BEGIN {
    printf "   ratio ours -d/fls -r -d: %.3f\n", (deleted > 0 ? ours_deleted / deleted : 0)
  }'
fi
awk -v kib="$(maximum "$scratch/rss.$ours_index")" -v items="$items" \
  -v name="${names[ours_index]}" -v fls_kib="$(maximum "$scratch/rss.$fls_deleted_index")" 'BEGIN {
  printf "   peak RSS: %s %.1f MiB", name, kib / 1024
  if (items > 0) printf " (%.0f bytes per file or folder made, %d made)", kib * 1024 / items, items
  printf "; fls -r -d %.1f MiB\n", fls_kib / 1024
}'
