#!/usr/bin/env bash
# Times reading every deleted file of a large NTFS image through
# `undelex-cli mount` against `undelex-cli recover` of the same files.
#
#   bench/read_in_place_bench.sh [--runs N] [--image IMAGE] [--build-dir DIR]
#                                [--no-build] [--to FOLDER]
#
# Builds undelex-cli in Release (build-bench/, or DIR) unless --no-build,
# makes the image with make_large_ntfs.sh when it is missing
# (bench/cache/ntfs_large.img), then runs each side once untimed and N
# times (3) timed, round by round:
#   recover   undelex-cli recover IMAGE --to DIR      (scan, then every
#                                                      deleted file written)
#   mount     undelex-cli mount IMAGE MNT, then       (scan, then every
#             tar -cf - . | cat > /dev/null in MNT     deleted file read)
# GNU tar does not read the files when its archive is /dev/null itself,
# hence the pipe. The mount side is timed from its start to the end of the
# tar, with the scan's part (until the mount appears) shown beside it.
# The recovered files go below FOLDER (a scratch folder in /tmp unless
# given; a tmpfs such as /dev/shm keeps the disk's write speed out of the
# comparison). Prints the medians and the ratio mount/recover. Needs root
# and FUSE.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/ntfs_large.img"
runs=3
build=1
to=

bench_own_option() {
  case "$1" in
    --to) to=${2:?--to needs a folder}; taken=2 ;;
    *) return 1 ;;
  esac
}
bench=read_in_place_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"
[[ $(id -u) -eq 0 && -e /dev/fuse ]] || {
  echo "read_in_place_bench: mounting needs root and /dev/fuse" >&2
  exit 1
}
bench_need fusermount3 fuse3

bench_build undelex-cli -- -DUNDEL_CONSOLE=OFF
cli="$build_dir/bin/undelex-cli"
bench_need_built "$cli"

if [[ "$image" == "$repo/bench/cache/ntfs_large.img" ]]; then
  "$repo/bench/make_large_ntfs.sh"
fi
[[ -f "$image" ]] || { echo "read_in_place_bench: no image at $image" >&2; exit 1; }

scratch=$(mktemp -d /tmp/read_in_place_bench.XXXXXX)
out=$(mktemp -d "${to:-$scratch}/recovered.XXXXXX")
mount_pid=
cleanup() {
  if [[ -n "$mount_pid" ]]; then kill -TERM "$mount_pid" 2> /dev/null || true; fi
  fusermount3 -uz "$scratch/mnt" 2> /dev/null || true
  rm -rf "$out" "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/mnt"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One recovery into a fresh folder; writes "wall-ms files bytes".
run_recover() {
  rm -rf "$out/files"
  local start end
  start=$(now_ms)
  "$cli" recover "$image" --to "$out/files" --json > "$scratch/recover.json" \
    2> "$scratch/recover.err" || {
    echo "read_in_place_bench: recover failed:" >&2
    cat "$scratch/recover.err" >&2
    exit 1
  }
  end=$(now_ms)
  echo "$((end - start)) $(find "$out/files" -type f | wc -l) $(du -sb "$out/files" | cut -f1)" \
    > "$scratch/last"
}

# One mount, tar over it, unmount; writes "wall-ms scan-ms files bytes".
run_mount() {
  local start mounted end
  start=$(now_ms)
  "$cli" mount "$image" "$scratch/mnt" > "$scratch/mount.log" 2>&1 &
  mount_pid=$!
  until grep -q " $scratch/mnt " /proc/self/mountinfo; do
    kill -0 "$mount_pid" 2> /dev/null || {
      echo "read_in_place_bench: mount ended early:" >&2
      cat "$scratch/mount.log" >&2
      exit 1
    }
    sleep 0.01
  done
  mounted=$(now_ms)
  (cd "$scratch/mnt" && tar -cf - . | cat > /dev/null)
  end=$(now_ms)
  local files bytes
  files=$(find "$scratch/mnt" -type f | wc -l)
  bytes=$(find "$scratch/mnt" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  fusermount3 -u "$scratch/mnt"
  wait "$mount_pid"
  mount_pid=
  echo "$((end - start)) $((mounted - start)) $files $bytes" > "$scratch/last"
}

echo "== image $image ($(stat -c %s "$image") bytes)"
if [[ -f "$image.manifest" ]]; then
  echo "   made with: $(grep -E '^(files|deleted_files)=' "$image.manifest" | tr '\n' ' ')"
fi
echo "   (each side runs once untimed first, so every timed run reads a warm"
echo "    page cache; the recovered files go to $out)"

echo "== warm-up (untimed)"
run_recover
read -r _ recover_files recover_bytes < "$scratch/last"
run_mount
read -r _ _ mount_files mount_bytes < "$scratch/last"
echo "   recover wrote $recover_files files ($recover_bytes bytes with folders)"
echo "   mount showed $mount_files files ($mount_bytes bytes)"

echo "== $runs timed runs each (wall ms)"
printf '   %-5s %12s %12s %12s\n' run recover mount "mount's scan"
for ((round = 1; round <= runs; round++)); do
  run_recover
  read -r recover_ms _ < "$scratch/last"
  run_mount
  read -r mount_ms scan_ms _ < "$scratch/last"
  echo "$recover_ms" >> "$scratch/wall.recover"
  echo "$mount_ms" >> "$scratch/wall.mount"
  echo "$scan_ms" >> "$scratch/wall.scan"
  printf '   %-5s %9d ms %9d ms %9d ms\n' "$round" "$recover_ms" "$mount_ms" "$scan_ms"
done

recover_ms=$(median "$scratch/wall.recover")
mount_ms=$(median "$scratch/wall.mount")
scan_ms=$(median "$scratch/wall.scan")
echo "== result"
echo "   median wall: recover $recover_ms ms, mount + tar $mount_ms ms (scan $scan_ms ms)"
awk -v recover="$recover_ms" -v mount="$mount_ms" -v scan="$scan_ms" 'BEGIN {
  printf "   ratio mount/recover: %.2f   reading alone (tar / (recover - scan)): %.2f\n",
    mount / recover, (mount - scan) / (recover - scan)
}'
