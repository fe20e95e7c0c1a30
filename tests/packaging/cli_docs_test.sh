#!/usr/bin/env bash
# The manual page and the bash completion of undelex-cli against the
# program's own help: every subcommand and every option that --help shows
# must be in both, so that neither falls behind the program.
#   cli_docs_test.sh UNDELEX_CLI MANUAL_PAGE COMPLETION_FILE
set -uo pipefail
program=$1
manual=$(sed 's/\\-/-/g' "$2")
completion=$(cat "$3")

failures=0
missing() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

subcommands=$("$program" --help |
  sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[[ -n $subcommands ]] || missing "no subcommands in undelex-cli --help"
for subcommand in $subcommands; do
  grep -q "^\.B[IR]* *\"*$subcommand\b" <<< "$manual" ||
    grep -q "^\.B undelex-cli $subcommand\b" <<< "$manual" ||
    missing "the manual page has no entry for $subcommand"
  grep -q "\b$subcommand\b" <<< "$completion" ||
    missing "the completion does not know $subcommand"
  for option in $("$program" "$subcommand" --help |
      grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option\b" <<< "$manual" ||
      missing "the manual page lacks $subcommand $option"
    grep -q -- "$option\b" <<< "$completion" ||
      missing "the completion lacks $subcommand $option"
  done
done

((failures == 0)) || exit 1
echo "manual page and completion: every subcommand and option"
