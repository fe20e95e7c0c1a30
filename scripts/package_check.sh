#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as a user
# would meet it:
#   1. cpack -G DEB (the build folder is configured for the prefix /usr
#      first when it is not);
#   2. lintian, failing on errors and warnings; appstreamcli validates the
#      AppStream metadata;
#   3. as root: dpkg installs it; every shared library that an installed
#      program or library names (NEEDED) must resolve, and come from this
#      package or from a package in its Depends (dpkg -S on the path ldd
#      gives); the installed undelex-cli scans and recovers the sample image
#      and the installed console starts; dpkg -r removes the package again.
#      Without root the install steps are skipped with a message.
#
#   scripts/package_check.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
package=undelex

say() { echo "package check: $*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

[[ -f $build_dir/CMakeCache.txt ]] || fail "$build_dir is not a build folder"
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build_dir/CMakeCache.txt"; then
  say "configuring $build_dir for the prefix /usr"
  cmake -S . -B "$build_dir" -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
fi
cmake --build "$build_dir" --target undelex-cli > /dev/null
if grep -qx 'UNDEL_CONSOLE:BOOL=ON' "$build_dir/CMakeCache.txt"; then
  console=1
  cmake --build "$build_dir" --target undelex > /dev/null
else
  console=0
fi

scratch=$(mktemp -d /tmp/undelex-package.XXXXXX)
installed=0
cleanup() {
  if ((installed)); then
    dpkg -r "$package" > /dev/null || say "dpkg -r $package failed"
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

say "building the package"
(cd "$build_dir" && cpack -G DEB -B "$scratch/out" > "$scratch/cpack.log") ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(find "$scratch/out" -maxdepth 1 -name "${package}_*.deb" | head -n 1)
[[ -n $deb ]] || fail "cpack made no ${package}_*.deb"
dpkg-deb -I "$deb" | sed -n 's/^ \(Depends\|Recommends\): /  \1: /p' >&2

say "lintian"
lintian_status=0
lintian --fail-on error,warning "$deb" > "$scratch/lintian.log" 2>&1 ||
  lintian_status=$?
# The note that lintian runs as root is not a finding.
grep -v 'running with root privileges is not recommended' \
  "$scratch/lintian.log" >&2 || true
((lintian_status == 0)) || fail "lintian"

if ((console)); then
  dpkg-deb -x "$deb" "$scratch/tree"
  appstreamcli validate --no-net \
    "$scratch/tree/usr/share/metainfo/org.undelex.undelex.metainfo.xml" >&2 ||
    fail "appstreamcli validate"
fi

if [[ $(id -u) -ne 0 ]]; then
  say "not root: installing the package is skipped"
  exit 0
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
    grep -q 'install ok installed'; then
  say "$package is installed already: installing it is skipped," \
    "the installed one is left alone"
  exit 0
fi

say "installing it"
installed=1
dpkg -i "$deb" > "$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }

say "libraries of the installed files against Depends"
depends=$(dpkg-query -W -f='${Depends}' "$package" |
  sed 's/([^)]*)//g; s/[|,]/\n/g' | sed 's/[[:space:]]//g; s/:.*//' |
  grep -v '^$')
owner_of() {
  # /lib is /usr/lib on a merged /usr: a package may list either path.
  local path=$1 found
  for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
    if found=$(dpkg -S "$candidate" 2>/dev/null | head -n 1); then
      echo "${found%%:*}"
      return 0
    fi
  done
  return 1
}
problems=0
while read -r file; do
  [[ -f $file && ! -L $file ]] || continue
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  resolved=$(ldd "$file")
  if grep -q 'not found' <<< "$resolved"; then
    say "$file: $(grep 'not found' <<< "$resolved" | xargs)"
    problems=1
  fi
  for needed in $(readelf -d "$file" |
      sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # "libfoo.so.1 => /path (address)", or "/path (address)" for the
    # dynamic loader.
    path=$(awk -v name="$needed" '
      $1 == name && $2 == "=>" { print $3; exit }
      $1 ~ ("/" name "$") { print $1; exit }' <<< "$resolved")
    [[ -n $path ]] || { say "$file: $needed is not resolved"; problems=1; continue; }
    owner=$(owner_of "$path") ||
      { say "$file: $needed ($path) belongs to no package"; problems=1; continue; }
    owner=${owner%%,*}
    if [[ $owner != "$package" ]] && ! grep -qx "$owner" <<< "$depends"; then
      say "$file: $needed comes from $owner, which Depends does not name"
      problems=1
    fi
  done
done < <(dpkg -L "$package")
((problems == 0)) || fail "libraries"

say "the installed undelex-cli on the sample image"
zstd -q -d tests/data/sample.img.zst -o "$scratch/sample.img"
/usr/bin/undelex-cli scan "$scratch/sample.img" > "$scratch/scan.txt" ||
  { cat "$scratch/scan.txt" >&2; fail "undelex-cli scan"; }
tail -n 1 "$scratch/scan.txt" >&2
grep -q ' deleted files' "$scratch/scan.txt" || fail "no scan summary"
/usr/bin/undelex-cli recover "$scratch/sample.img" --to "$scratch/recovered" \
  > "$scratch/recover.txt" || { cat "$scratch/recover.txt" >&2; fail "recover"; }
tail -n 1 "$scratch/recover.txt" >&2

if ((console)); then
  say "the installed console starts (offscreen, 3 s)"
  mkdir -m 700 "$scratch/runtime"
  status=0
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/runtime" \
    XDG_CONFIG_HOME="$scratch/config" timeout 3 /usr/bin/undelex || status=$?
  # 124: still running when the time was up, as it should be.
  ((status == 124)) || fail "undelex ended with status $status"
  [[ ! -e /usr/bin/user.dat ]] || fail "the console wrote /usr/bin/user.dat"
fi

say "removing it"
installed=0
dpkg -r "$package" > /dev/null
[[ ! -e /usr/bin/undelex-cli ]] || fail "dpkg -r left /usr/bin/undelex-cli"
say "passed"
