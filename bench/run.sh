#!/usr/bin/env bash
# bench/run.sh [--list] DIR [FILTER [ARGS...]]: runs the benchmark programs DIR/bench_* (every one,
# or only the benchmarks whose names match the regular expression FILTER; names are
# "<area>/<benchmark>", so `pathfinding` selects one area). With --list, prints the matching
# names instead of running them. A filter that matches nothing is an error, not an empty run.
set -uo pipefail
list=0
if [ "${1:-}" = "--list" ]; then list=1; shift; fi
dir="${1:?usage: bench/run.sh [--list] DIR [FILTER [ARGS...]]}"; shift
filter="${1:-}"; [ $# -gt 0 ] && shift

programs=()
for b in "$dir"/bench_*; do [ -x "$b" ] && programs+=("$b"); done
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench: no benchmark programs in $dir" >&2; exit 2
fi

status=0
matched=0
areas=()
for b in "${programs[@]}"; do
  areas+=("$(basename "$b" | sed 's/^bench_//')")
  args=()
  [ -n "$filter" ] && args=(--benchmark_filter="$filter")
  errors="$(mktemp)"
  names="$("$b" --benchmark_list_tests "${args[@]}" 2>"$errors")" || { cat "$errors" >&2; rm -f "$errors"; echo "bench: $(basename "$b") cannot list its benchmarks" >&2; exit 2; }
  if grep -q "Could not compile" "$errors"; then
    rm -f "$errors"; echo "bench: '$filter' is not a valid regular expression" >&2; exit 2
  fi
  rm -f "$errors"
  [ -n "$names" ] || continue
  matched=$((matched + $(printf '%s\n' "$names" | wc -l)))
  if [ $list -eq 1 ]; then
    printf '%s\n' "$names"
  else
    echo "[bench] running $(basename "$b")" >&2
    "$b" "${args[@]}" "$@" || status=1
  fi
done
if [ $matched -eq 0 ]; then
  echo "bench: no benchmark matches '$filter' (names are <area>/<benchmark>; areas: ${areas[*]})" >&2
  exit 2
fi
exit $status
