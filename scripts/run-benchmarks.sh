#!/usr/bin/env bash
# Runs every benchmark program of a build tree once at a small size (TAMVIK_BENCH_SMALL=1),
# to see that each still runs to its end: one that does not end with status 0 within its
# bound fails the script. At that size the figures mean nothing; they are not judged here.
#
#   scripts/run-benchmarks.sh [build folder]      (default: build; configured with
#                                                  -DTAMVIK_BUILD_BENCH=ON and built)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build}
list="$tree/benchmarks.list"
if [[ ! -f $list ]]; then
  echo "run-benchmarks.sh: $list is missing: configure $tree with -DTAMVIK_BUILD_BENCH=ON" >&2
  exit 1
fi
export TAMVIK_BENCH_SMALL=1 QT_QPA_PLATFORM=offscreen
# In a thread-checked tree a race report does not change a program's status: races are the
# threaded tests' business, and this run only asks whether each benchmark still works.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp exitcode=0"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
while IFS= read -r program; do
  [[ -n $program ]] || continue
  name=$(basename "$program")
  # A world of its own for each: settings, runtime folder, temporary files and home.
  home="$scratch/$name"
  mkdir "$home"
  mkdir -m 0700 "$home/config" "$home/runtime" "$home/tmp"
  started=$SECONDS
  status=0
  (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime TMPDIR=$home/tmp \
    timeout --kill-after=10 300 "$program") >"$home/output.log" 2>&1 || status=$?
  if ((status == 0)); then
    echo "benchmark $name: ran to its end in $((SECONDS - started)) s"
  else
    echo "benchmark $name: ended with status $status after $((SECONDS - started)) s; its output:"
    sed 's/^/  /' "$home/output.log" | tail -n 40
    failed+=("$name")
  fi
done <"$list"
if ((${#failed[@]} > 0)); then
  echo "run-benchmarks.sh: ${#failed[@]} benchmark(s) did not run to their end: ${failed[*]}" >&2
  exit 1
fi
