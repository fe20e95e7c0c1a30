#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the fuzzers, the
# fixture script and the benchmarks use. Safe to run again and again.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  # engine
  libblkid-dev libmount-dev libutfcpp-dev zlib1g-dev
  # command line
  libcli11-dev nlohmann-json3-dev libfmt-dev libfuse3-dev fuse3
  # tests and benchmarks
  googletest libgtest-dev libbenchmark-dev libzstd-dev zstd qt6-base-dev python3
  # fixture images and peers for comparison
  dosfstools mtools ntfs-3g exfatprogs exfat-fuse attr faketime sleuthkit time fdisk
  # the Debian package and its checks
  lintian appstream bash-completion
)

if [[ $(id -u) -ne 0 ]]; then
  sudo=sudo
else
  sudo=
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "bootstrap: all packages present" >&2
