#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while on seeds cut
# from the fixture images. Usage: fuzz/run.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build-fuzz
CXX=clang++ CC=clang cmake -S . -B "$build" -G Ninja -DUNDEL_FUZZ=ON \
  -DUNDEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(sed -n 's/^undel_add_fuzzer(\([a-z0-9_]*\) .*/\1/p' fuzz/CMakeLists.txt)
cmake --build "$build" --target $targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Seeds: every boot sector, and the first records of the sample's $MFT
# (cluster 4 of 4 KiB clusters).
mkdir -p "$work/seeds"
for image in tests/data/*.img.zst; do
  name=$(basename "$image" .img.zst)
  zstd -dqc "$image" | head -c 4194304 > "$work/$name.img" || true
  head -c 512 "$work/$name.img" > "$work/seeds/boot-$name"
done
for record in $(seq 0 40); do
  dd if="$work/sample.img" of="$work/seeds/record-$record" bs=1024 \
     skip=$((16 + record)) count=1 status=none
done
if [[ -f fuzz/fat_seeds.sh ]]; then source fuzz/fat_seeds.sh "$work"; fi
# LZNT1 seeds: the stored clusters of a compressed unit of the compressed
# fixture (its first compressed file lies in the clusters after the $MFT's
# first ones), behind the byte that picks 16 chunks.
zstd -dqc tests/data/ntfs-sparse-compressed.img.zst > "$work/compressed.img" || true
for cluster in $(seq 2600 2700 | awk 'NR % 10 == 1'); do
  { printf '\x0f'; dd if="$work/compressed.img" bs=4096 skip="$cluster" count=2 \
      status=none; } > "$work/seeds/lznt1-$cluster"
done

for target in $targets; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  cp "$work"/seeds/* "$corpus"/
  echo "== $target, ${seconds}s ==" >&2
  "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -timeout=10 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3
done
