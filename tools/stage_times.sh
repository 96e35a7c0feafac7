# Sourced by the test scripts: `stage NAME COMMAND...` runs COMMAND and, in a
# run of tools/test-all.sh, notes its wall time for the table that script
# prints at its end. A stage's command may hold stages of its own (the
# Windows stage's build, Wine suites and two-computer runs): they are
# indented under it.
stage() {
  local name=$1
  shift
  if [[ -z ${PIVORA_STAGE_TIMES:-} ]]; then
    "$@"
    return
  fi
  local depth=${PIVORA_STAGE_DEPTH:-0} start status=0
  start=$(date +%s%N)
  PIVORA_STAGE_DEPTH=$((depth + 1)) "$@" || status=$?
  # Nanoseconds since the epoch: the start orders the table, nested stages
  # that begin within the same second included.
  printf '%s\t%s\t%s\t%s\t%s\n' "$start" "$depth" "$name" "$(($(date +%s%N) - start))" "$status" \
    >>"$PIVORA_STAGE_TIMES"
  return "$status"
}

# The table of the stages run so far, in the order they began, and the
# run's whole time since $1 (date +%s%N).
print_stage_table() {
  [[ -s ${PIVORA_STAGE_TIMES:-} ]] || return 0
  echo
  sort -s -n -k1,1 "$PIVORA_STAGE_TIMES" | awk -F '\t' -v total="$(($(date +%s%N) - $1))" '
    BEGIN { printf "%-56s %8s\n", "stage", "minutes" }
    {
      label = sprintf("%*s%s", $2 * 2, "", $3)
      if ($5 != 0) label = label " (failed: " $5 ")"
      printf "%-56s %8.1f\n", label, $4 / 60e9
    }
    END { printf "%-56s %8.1f\n", "all", total / 60e9 }'
}
