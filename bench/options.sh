# shellcheck shell=bash
# Sourced by the benchmark scripts: the options they share, the Release
# build of what they time, checks for the tools they need, and medians.
#
# The script sets `bench` (its name, for messages), `repo`, and the defaults
# of `image`, `runs`, `build_dir` and `build` first, then calls
# bench_parse_options "$@". Options it has beyond the shared ones go to its
# function bench_own_option, when it has one: that function looks at "$@",
# sets `taken` to the number of words it used and returns 0, or returns 1
# for an option it does not know.
# shellcheck disable=SC2034,SC2154  # the caller's variables, both ways

# The script's usage: its leading comment, from the second line on.
bench_usage() {
  awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
  exit "$1"
}

bench_fail() {
  echo "$bench: $*" >&2
  exit 1
}

# --runs N, --image IMAGE, --build-dir DIR, --no-build, -h; then the
# script's own options.
bench_parse_options() {
  while (($#)); do
    taken=1
    case "$1" in
      --runs) runs=${2:?--runs needs a number}; taken=2 ;;
      --image) image=${2:?--image needs a file}; taken=2 ;;
      --build-dir) build_dir=${2:?--build-dir needs a folder}; taken=2 ;;
      --no-build) build=0 ;;
      -h | --help) bench_usage 0 ;;
      *)
        if ! declare -F bench_own_option > /dev/null || ! bench_own_option "$@"; then
          echo "$bench: unknown argument: $1" >&2
          bench_usage 2
        fi
        ;;
    esac
    shift "$taken"
  done
  ((runs >= 1)) || { echo "$bench: --runs must be at least 1" >&2; exit 2; }
}

# Stops with a hint when TOOL is missing: bench_need TOOL PACKAGE.
bench_need() {
  command -v "$1" > /dev/null || bench_fail "$1 is missing (apt-get install $2)"
}

# Builds the given targets in Release into build_dir, unless --no-build.
# Further cmake options come after a "--": bench_build TARGET... [-- -DX=Y].
bench_build() {
  ((build)) || return 0
  local targets=() options=()
  while (($#)) && [[ $1 != -- ]]; do targets+=("$1"); shift; done
  (($#)) && shift
  options=("$@")
  echo "== building ${targets[*]} (Release) in $build_dir"
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DUNDEL_TESTS=OFF "${options[@]}" > /dev/null
  cmake --build "$build_dir" --target "${targets[@]}" > /dev/null
}

# Stops unless the program at $1 was built.
bench_need_built() {
  [[ -x "$1" ]] || bench_fail "$1 is missing"
}

# The median and the largest of the numbers in a file, one per line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -n "$1" | tail -1; }
