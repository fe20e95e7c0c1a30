#!/usr/bin/env bash
# Saves the README's pictures of the console, drawn from its real windows
# without a display (Qt's offscreen platform):
#   docs/screenshots/drive-page.png   the drive page with the sample image listed
#   docs/screenshots/scan-dialog.png  the scan dialog, paused during the scan
#   docs/screenshots/result-page.png  the result page after a Quick Scan
#   docs/screenshots/filter-dialog.png, search-page.png, recovery-dialog.png
#                                     "Picture Files" found and recovered
#   docs/screenshots/skin-*.png       the result page in each of the five skins
#
#   scripts/screenshots.sh [--build-dir DIR] [--no-build]
#
# Builds undelex and bench/console_screenshots (Release, in build-screenshots/
# unless told otherwise) and scans tests/data/sample.img.zst. The drive list
# also shows the FAT and NTFS drives of the machine it runs on.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-screenshots"
build=1

usage() {
  sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit "$1"
}

while (($#)); do
  case "$1" in
    --build-dir) build_dir=$2; shift ;;
    --no-build) build=0 ;;
    -h | --help) usage 0 ;;
    *) echo "screenshots: unknown argument: $1" >&2; usage 2 ;;
  esac
  shift
done

command -v zstd > /dev/null || {
  echo "screenshots: zstd is missing (apt-get install zstd)" >&2
  exit 1
}

if ((build)); then
  echo "== building undelex and console_screenshots in $build_dir"
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DUNDEL_TESTS=OFF -DUNDEL_BENCH=ON -DUNDEL_CONSOLE=ON > /dev/null
  cmake --build "$build_dir" --target undelex console_screenshots > /dev/null
fi
program="$build_dir/bin/console_screenshots"
[[ -x "$program" ]] || { echo "screenshots: $program is missing" >&2; exit 1; }

scratch=$(mktemp -d /tmp/undelex-screenshots.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
zstd -q -dc "$repo/tests/data/sample.img.zst" > "$scratch/sample.img"
# A settings folder of its own: the remembered skin of the user stays out.
mkdir -p "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" \
  XDG_RUNTIME_DIR="$scratch/runtime" \
  "$program" "$scratch/sample.img" "$repo/docs/screenshots"
