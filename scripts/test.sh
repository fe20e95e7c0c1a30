#!/usr/bin/env bash
# Sets everything up and runs every test: a plain build, the Debian package
# made from it (scripts/package_check.sh), a build under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh

jobs=$(nproc)
run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== plain build ==" >&2
# Configured for /usr: the Debian package is made from this build.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
echo "== Debian package ==" >&2
bash scripts/package_check.sh build
echo "== fuzz targets, a short run each ==" >&2
bash fuzz/run.sh 20
# The benchmark programs are built (and so checked) by the plain build only.
echo "== sanitizer build ==" >&2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DUNDEL_SANITIZE=ON \
  -DUNDEL_BENCH=OFF
