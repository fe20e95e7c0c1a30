#!/usr/bin/env bash
# The bash completion of undelex-cli, loaded as bash-completion loads it,
# asked what it offers for a table of command lines.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
  echo "SKIP: bash-completion is not installed"
  exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/rescued"
touch "$scratch/disk.img" "$scratch/disk.map"
cd "$scratch" || exit 1

failures=0
# expect LINE WORDS...: completing LINE (the cursor at its end) offers
# exactly WORDS, in any order.
expect() {
  local line=$1
  shift
  read -r -a COMP_WORDS <<< "$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _undelex_cli undelex-cli "${COMP_WORDS[COMP_CWORD]}" \
    "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  want=$(printf '%s\n' "$@" | sort | xargs)
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line': got [$got], want [$want]"
    failures=$((failures + 1))
  fi
}

expect 'undelex-cli ' drives scan recover cat mount --help
expect 'undelex-cli re' recover
expect 'undelex-cli drives --' --json --help
expect 'undelex-cli scan --f' --full
expect 'undelex-cli scan --p' --partition
expect 'undelex-cli scan disk.img --no' # scan has no --no-* options
expect 'undelex-cli recover disk.img --no-' --no-rename --no-times
expect 'undelex-cli recover disk.img --m' --map --mask --min-size
expect 'undelex-cli scan di' disk.img disk.map
expect 'undelex-cli recover disk.img --to ' rescued
expect 'undelex-cli scan disk.img --map disk.m' disk.map
expect 'undelex-cli scan disk.img --partition ' # a number: nothing offered
expect 'undelex-cli cat disk.img --a' # cat takes one file by its path
expect 'undelex-cli mount disk.img --a' --all
expect 'undelex-cli mount di' disk.img disk.map

((failures == 0)) || exit 1
echo "completion: all cases passed"
