#!/usr/bin/env bash
# Recovers the deleted files of the bundled sample image: installs what the
# build needs, builds undelex-cli, unpacks tests/data/sample.img.zst to a
# temporary file, scans it and copies its deleted files, in their folders,
# into a folder (by default /tmp/undelex-sample; set UNDELEX_SAMPLE_OUT to
# choose another), printing each file it wrote. Extra arguments go to the
# recovery, e.g. --all for live files too, or --json for JSON Lines.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target undelex-cli

out="${UNDELEX_SAMPLE_OUT:-/tmp/undelex-sample}"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
image="$folder/sample.img"
zstd -d -q -f tests/data/sample.img.zst -o "$image"
build/bin/undelex-cli recover "$image" --to "$out" "$@"
