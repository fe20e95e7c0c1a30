#!/usr/bin/env bash
# Lists the deleted files of the bundled sample image: installs what the
# build needs, builds undelex-cli, unpacks tests/data/sample.img.zst to a
# temporary file and scans it. Extra arguments go to the scan, e.g. --all or
# --json.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target undelex-cli

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
image="$folder/sample.img"
zstd -d -q -f tests/data/sample.img.zst -o "$image"
build/bin/undelex-cli scan "$image" "$@"
