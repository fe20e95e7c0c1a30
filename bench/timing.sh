# shellcheck shell=bash
# Sourced by the benchmark scripts: one timed run of one of their commands.
# The script sets `bench` (its name, for messages), `scratch` (a folder of
# its own) and the arrays `names` and `commands`.
# shellcheck disable=SC2154  # bench, scratch, names, commands: the caller's

# Runs command number $1 once with its standard output going to $2; writes
# "wall-ms peak-RSS-KiB" to $scratch/last. Stops the benchmark when the
# command fails.
run_once() {
  local index=$1 output=$2 start end
  start=$(date +%s%N)
  if ! eval "/usr/bin/time -f %M -o $scratch/rss ${commands[index]}" \
    > "$output" 2> "$scratch/stderr"; then
    echo "$bench: '${names[index]}' failed:" >&2
    cat "$scratch/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(tail -1 "$scratch/rss")" > "$scratch/last"
}
