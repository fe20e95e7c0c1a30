#!/usr/bin/env bash
# Times undelex-cli's recovery of every deleted file of a large NTFS image
# against copying the recovered tree with cp -a on the same file system, and
# against The Sleuth Kit's tsk_recover of the same files.
#
#   bench/ntfs_recover_bench.sh [--runs N] [--image IMAGE] [--target DIR]
#                               [--build-dir DIR] [--no-build] [--no-tsk]
#
# Builds undelex-cli in Release (build-bench/), makes the image with
# make_large_ntfs.sh when it is missing (bench/cache/ntfs_large.img), then
# runs, round by round, N times (5) after one untimed round:
#   ours   undelex-cli recover IMAGE --to DIR/ours        (the deleted files)
#   cp -a  cp -a DIR/ours DIR/copy                        (the same tree)
#   tsk    tsk_recover IMAGE DIR/tsk                      (deleted files; skipped
#                                                          with --no-tsk)
# Each command writes into a folder that does not exist yet; what it wrote is
# removed after its timing. DIR (a fresh folder in /tmp by default) should lie
# on the file system to measure. Prints the medians and the ratios ours/cp -a
# and tsk_recover/ours. Needs sleuthkit (tsk_recover) unless --no-tsk.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/ntfs_large.img"
target_parent=/tmp
runs=5
build=1
tsk=1

bench_own_option() {
  case "$1" in
    --target) target_parent=${2:?--target needs a folder}; taken=2 ;;
    --no-tsk) tsk=0; taken=1 ;;
    *) return 1 ;;
  esac
}
bench=ntfs_recover_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"
if ((tsk)); then bench_need tsk_recover sleuthkit; fi

bench_build undelex-cli
cli="$build_dir/bin/undelex-cli"
bench_need_built "$cli"

if [[ "$image" == "$repo/bench/cache/ntfs_large.img" ]]; then
  "$repo/bench/make_large_ntfs.sh"
fi
[[ -f "$image" ]] || { echo "ntfs_recover_bench: no image at $image" >&2; exit 1; }

scratch=$(mktemp -d "$target_parent/ntfs_recover_bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Runs "$@" once; appends its wall milliseconds, until what it wrote is on
# the disk, to $scratch/wall.$name.
timed() {
  local name=$1 start end
  shift
  # What the command before wrote goes to the disk first, outside the time.
  sync
  start=$(date +%s%N)
  if ! "$@" > /dev/null 2> "$scratch/stderr"; then
    echo "ntfs_recover_bench: '$name' failed:" >&2
    cat "$scratch/stderr" >&2
    exit 1
  fi
  sync
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))" >> "$scratch/wall.$name"
}

# One round; the untimed first one (round 0) warms the page cache.
round() {
  timed ours "$cli" recover "$image" --to "$scratch/ours"
  timed cp cp -a "$scratch/ours" "$scratch/copy"
  rm -rf "$scratch/copy"
  if ((tsk)); then
    timed tsk tsk_recover "$image" "$scratch/tsk"
    rm -rf "$scratch/tsk"
  fi
  if (($1 == 0)); then
    echo "   files recovered: $(find "$scratch/ours" -type f | wc -l)," \
      "$(du -sb "$scratch/ours" | cut -f1) bytes"
    rm -f "$scratch"/wall.*
  fi
  rm -rf "$scratch/ours"
  sync
}

echo "== image $image, target folders in $scratch"
echo "== warm-up round (untimed)"
round 0
echo "== $runs timed rounds"
for ((r = 1; r <= runs; r++)); do
  round "$r"
  printf '   round %d: ours %s ms, cp -a %s ms%s\n' "$r" \
    "$(tail -1 "$scratch/wall.ours")" "$(tail -1 "$scratch/wall.cp")" \
    "$( ((tsk)) && printf ', tsk_recover %s ms' "$(tail -1 "$scratch/wall.tsk")")"
done

ours=$(median "$scratch/wall.ours")
copy=$(median "$scratch/wall.cp")
echo "== result"
awk -v ours="$ours" -v copy="$copy" 'BEGIN {
  printf "   median wall: ours %s ms, cp -a %s ms; ratio ours/cp -a: %.2f\n",
    ours, copy, ours / copy
}'
if ((tsk)); then
  awk -v ours="$ours" -v tsk="$(median "$scratch/wall.tsk")" 'BEGIN {
    printf "   tsk_recover %s ms; ratio tsk_recover/ours: %.2f\n", tsk, tsk / ours
  }'
fi
