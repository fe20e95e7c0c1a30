#!/usr/bin/env bash
# Thousands of damaged copies of the fixture images, each scanned (quick,
# full, unformat) and partly recovered through the exports under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a process of its own.
# The test suite runs a few hundred of the same copies; this runs the long
# tail. Prints, per image, how many copies ended cleanly.
#
#   bench/damaged_images.sh [--copies N] [--first K] [--seed S] [--keep DIR]
#                           [--no-build]
#
# --copies  copies per image (default 1000), starting at copy --first (0)
# --seed    the seed of the copies (default: the test suite's)
# --keep    a folder for every failing copy (default bench/cache/damaged)
set -euo pipefail
cd "$(dirname "$0")/.."

copies=1000
first=0
seed=""
keep=bench/cache/damaged
build=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --copies) copies="$2"; shift 2 ;;
    --first) first="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "damaged_images.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

dir=build-asan
if [[ $build -eq 1 ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUNDEL_SANITIZE=ON \
    -DUNDEL_BENCH=OFF -DUNDEL_CONSOLE=OFF >/dev/null
  cmake --build "$dir" --target damaged_images_api_tests
fi
mkdir -p "$keep"
export UNDEL_DAMAGED_COPIES="$copies" UNDEL_DAMAGED_FIRST="$first"
export UNDEL_DAMAGED_KEEP="$(cd "$keep" && pwd)"
if [[ -n $seed ]]; then export UNDEL_DAMAGED_SEED="$seed"; fi
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
start=$(date +%s)
status=0
"$dir/bin/damaged_images_api_tests" 2>&1 | tee "$keep/last-run.log" |
  grep -E 'ended cleanly|^  |copy [0-9]+ \(seed|FAILED|PASSED' || status=$?
echo "$(( $(date +%s) - start )) s for $copies copies of each image" >&2
grep -q '\[  FAILED  \]' "$keep/last-run.log" && exit 1
exit 0
