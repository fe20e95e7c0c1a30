#!/usr/bin/env bash
# Times the NTFS deep scans of undelex-cli against reading the same bytes of a
# large image, with the page cache warm:
#   free-cluster pass  = scan --full     − scan --quick, against reading every
#                        free run of the volume bitmap (os.pread, 20 MiB pieces,
#                        the same runs the pass reads)
#   unformat sweep     = scan --unformat − scan --quick (its rebuild walks the
#                        $MFT as the quick pass does), against cat IMAGE
# and prints each as a ratio (1.0 = as fast as reading the bytes).
#
#   bench/ntfs_deep_bench.sh [--runs N] [--image IMAGE] [--cli PATH] [--no-build]
#
# Builds undelex-cli in Release (build-bench/) unless --cli or --no-build is
# given, and makes bench/cache/ntfs_large.img with make_large_ntfs.sh when it is
# missing. Each command runs once untimed, then N times (3) round by round; the
# medians are reported. Needs sleuthkit (icat, fsstat) and python3.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build-bench"
image="$repo/bench/cache/ntfs_large.img"
cli=""
runs=3
build=1

bench_own_option() {
  case "$1" in
    --cli) cli=${2:?--cli needs a program}; build=0; taken=2 ;;
    *) return 1 ;;
  esac
}
bench=ntfs_deep_bench
# shellcheck source=bench/options.sh
source "$repo/bench/options.sh"
bench_parse_options "$@"
bench_need icat sleuthkit
bench_need fsstat sleuthkit
bench_need python3 python3

bench_build undelex-cli
[[ -n $cli ]] || cli="$build_dir/bin/undelex-cli"
bench_need_built "$cli"
if [[ ! -f "$image" ]]; then
  echo "== making $image"
  "$repo/bench/make_large_ntfs.sh" --out "$image"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cluster_bytes=$(fsstat "$image" | sed -n 's/^Cluster Size: \([0-9]*\)$/\1/p')
icat "$image" 6 > "$work/bitmap"

# Reads every free run of the bitmap, as the free-cluster pass does.
cat > "$work/read_free.py" << 'EOF'
import os, sys
image, bitmap_path, cluster_bytes = sys.argv[1], sys.argv[2], int(sys.argv[3])
bitmap = open(bitmap_path, "rb").read()
clusters = os.path.getsize(image) // cluster_bytes
piece = 20 << 20
fd = os.open(image, os.O_RDONLY)
total = 0
c = 0
limit = min(clusters, len(bitmap) * 8)
while c < limit:
    byte = bitmap[c // 8]
    if byte == 0xFF and c % 8 == 0:
        c += 8
        continue
    if byte >> (c % 8) & 1:
        c += 1
        continue
    start = c
    while c < limit and not (bitmap[c // 8] >> (c % 8) & 1):
        c += 1
    offset, end = start * cluster_bytes, c * cluster_bytes
    while offset < end:
        n = min(piece, end - offset)
        total += len(os.pread(fd, n, offset))
        offset += n
print(total)
EOF

seconds() {  # command...
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  python3 -c "print(f'{$end - $start:.3f}')"
}

echo "== $image ($(stat -c %s "$image") bytes, $cluster_bytes-byte clusters)"
free_bytes=$(python3 "$work/read_free.py" "$image" "$work/bitmap" "$cluster_bytes")
echo "   free clusters hold $free_bytes bytes"
cat "$image" > /dev/null  # warm the cache
"$cli" scan --quick --json "$image" > /dev/null
"$cli" scan --full --json "$image" > /dev/null
"$cli" scan --unformat --json "$image" > /dev/null

declare -a t_cat t_free t_quick t_full t_unformat
for ((round = 1; round <= runs; round++)); do
  t_cat+=("$(seconds cat "$image")")
  t_free+=("$(seconds python3 "$work/read_free.py" "$image" "$work/bitmap" "$cluster_bytes")")
  t_quick+=("$(seconds "$cli" scan --quick --json "$image")")
  t_full+=("$(seconds "$cli" scan --full --json "$image")")
  t_unformat+=("$(seconds "$cli" scan --unformat --json "$image")")
  echo "   round $round: cat ${t_cat[-1]} s, free runs ${t_free[-1]} s," \
    "quick ${t_quick[-1]} s, full ${t_full[-1]} s, unformat ${t_unformat[-1]} s"
done

python3 - "${t_cat[*]}" "${t_free[*]}" "${t_quick[*]}" "${t_full[*]}" "${t_unformat[*]}" << 'EOF'
import statistics, sys
cat, free, quick, full, unformat = (
    statistics.median(float(x) for x in arg.split()) for arg in sys.argv[1:])
free_pass = max(full - quick, 0.001)
sweep = max(unformat - quick, 0.001)
print(f"== medians: cat {cat:.2f} s, reading the free runs {free:.2f} s, "
      f"quick {quick:.2f} s, full {full:.2f} s, unformat {unformat:.2f} s")
print(f"free-cluster pass {free_pass:.2f} s against reading its bytes {free:.2f} s: "
      f"ratio {free_pass / free:.2f}")
print(f"unformat sweep    {sweep:.2f} s against cat {cat:.2f} s: ratio {sweep / cat:.2f}")
EOF
