#!/usr/bin/env bash
# Times the deep pass of a FAT full scan on the large FAT32 image against
# reading the whole image once with cat, both from a warm page cache.
#
#   bench/fat_deep_bench.sh [--runs N] [--image IMAGE] [--build-dir DIR] [--no-build]
#
# Builds undelex-cli in Release (build-fatdeep-bench/ unless --build-dir),
# makes the image with fat_make_large.sh when it is missing
# (bench/cache/fat32_large.img), then runs each command once untimed and N
# times (5) timed, round by round:
#   cat      cat IMAGE > /dev/null
#   quick    undelex-cli scan --quick IMAGE   (the first pass alone)
#   full     undelex-cli scan --full IMAGE    (first pass, then the deep pass)
# The deep pass costs full - quick; the ratio to cat says how close the pass
# comes to reading the volume once (it reads one cluster per read, and only
# the clusters that are free and not visited by the first pass).
# Needs GNU time (package time).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-fatdeep-bench"
image="$repo/bench/cache/fat32_large.img"
runs=5
build=1

bench=fat_deep_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"
[[ -x /usr/bin/time ]] || bench_fail "/usr/bin/time is missing (apt-get install time)"

bench_build undelex-cli
cli="$build_dir/bin/undelex-cli"
bench_need_built "$cli"

if [[ "$image" == "$repo/bench/cache/fat32_large.img" ]]; then
  "$repo/bench/fat_make_large.sh"
fi
[[ -f "$image" ]] || { echo "fat_deep_bench: no image at $image" >&2; exit 1; }

scratch=$(mktemp -d /tmp/fat_deep_bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

names=(cat quick full)
commands=(
  "$(printf '%q ' cat "$image")"
  "$(printf '%q ' "$cli" scan --quick "$image")"
  "$(printf '%q ' "$cli" scan --full "$image")"
)

echo "== image $image"
echo "   $(stat -c %s "$image") bytes"
echo "   (the page cache is not dropped: each command runs once untimed first,"
echo "    so every timed run reads a warm cache)"

# shellcheck source=bench/timing.sh
source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# One run of command $1: cat writes to /dev/null (2 GiB written to a file
# would time the writing), the scans' summary lines to $scratch/stdout.
run_pass() {
  local output="$scratch/stdout"
  [[ "${names[$1]}" != cat ]] || output=/dev/null
  run_once "$1" "$output"
}

echo "== warm-up (untimed)"
for index in "${!names[@]}"; do
  run_pass "$index"
  if [[ "${names[index]}" != cat ]]; then
    printf '   %-6s %s\n' "${names[index]}" "$(tail -1 "$scratch/stdout")"
  fi
done

echo "== $runs timed runs each (wall ms, peak RSS KiB)"
printf '   %-5s' run
for name in "${names[@]}"; do printf ' %22s' "$name"; done
printf '\n'
for ((round = 1; round <= runs; round++)); do
  printf '   %-5s' "$round"
  for index in "${!names[@]}"; do
    run_pass "$index"
    read -r wall rss < "$scratch/last"
    echo "$wall" >> "$scratch/wall.$index"
    echo "$rss" >> "$scratch/rss.$index"
    printf ' %10d ms %8d KiB' "$wall" "$rss"
  done
  printf '\n'
done


minimum() { sort -n "$1" | head -1; }

echo "== result"
echo "   median wall: cat $(median "$scratch/wall.0") ms; quick $(median "$scratch/wall.1") ms;" \
  "full $(median "$scratch/wall.2") ms"
# The fastest run of each is the least disturbed by other load on the machine;
# the deep pass is the difference of two such runs.
cat_ms=$(minimum "$scratch/wall.0")
quick_ms=$(minimum "$scratch/wall.1")
full_ms=$(minimum "$scratch/wall.2")
echo "   fastest wall: cat ${cat_ms} ms; quick ${quick_ms} ms; full ${full_ms} ms"
awk -v cat="$cat_ms" -v quick="$quick_ms" -v full="$full_ms" 'BEGIN {
  deep = full - quick
  printf "   deep pass (full - quick): %d ms\n", deep
  printf "   ratio deep pass/cat: %.2f; full scan/cat: %.2f\n",
    (cat > 0 ? deep / cat : 0), (cat > 0 ? full / cat : 0)
}'
