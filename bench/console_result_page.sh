#!/usr/bin/env bash
# Times the console's result page after a scan of the large NTFS image: from
# the end of the scan to the folder tree built and the first folder listed,
# through the real windows off screen (Qt's offscreen platform).
#
#   bench/console_result_page.sh [--runs N] [--image IMAGE] [--build-dir DIR]
#                                [--no-build]
#
# Builds bench/console_result_page (Release, build-bench/ unless told
# otherwise), makes the image with make_large_ntfs.sh when it is missing
# (bench/cache/ntfs_large.img), then runs N (5) rounds of scan + result
# page in one process and prints each round and the median. The time
# includes the 100 ms the console waits before it lists the first folder.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/ntfs_large.img"
runs=5
build=1

bench=console_result_page
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"

bench_build console_result_page -- -DUNDEL_BENCH=ON -DUNDEL_CONSOLE=ON
program="$build_dir/bin/console_result_page"
bench_need_built "$program"

if [[ "$image" == "$repo/bench/cache/ntfs_large.img" ]]; then
  "$repo/bench/make_large_ntfs.sh"
fi
[[ -f "$image" ]] || { echo "console_result_page: no image at $image" >&2; exit 1; }

scratch=$(mktemp -d /tmp/console_result_page.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

echo "== image $image ($(stat -c %s "$image") bytes)"
if [[ -f "$image.manifest" ]]; then
  echo "   made with: $(grep -E '^(files|folders|deleted_files|deleted_folders)=' \
    "$image.manifest" | tr '\n' ' ')"
fi
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" \
  XDG_RUNTIME_DIR="$scratch/runtime" "$program" "$image" "$runs"
