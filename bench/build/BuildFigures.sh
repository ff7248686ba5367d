#!/usr/bin/env bash
# Build and test figures of two commits, paired in one run: a fresh clone of each in a
# temporary folder, configured with the tests and without a compiler cache, then
#   - the full build's CPU time (user + sys of ninja and all it starts) and wall time,
#   - the test suite's wall time (ctest),
# each commit built and then tested, the second right after the first, so that both of a
# pair meet much the same load (the first's build tree goes before the second is built: a
# tree takes some GB). Prints the figures of each and the ratios second/first.
# Not run in CI: it takes a while and loads the machine.
#
#   bench/build/BuildFigures.sh [--build-jobs N] [--test-jobs N] [--keep] FIRST SECOND
#     FIRST, SECOND   commits of this repository (hashes, branches, tags)
#     --build-jobs N  ninja -j N (default 4)
#     --test-jobs N   ctest -j N (default 6)
#     --keep          keep the temporary folder (its path is printed)
set -euo pipefail

build_jobs=4
test_jobs=6
keep=0
commits=()
while (($#)); do
  case "$1" in
    --build-jobs) build_jobs=$2; shift 2 ;;
    --test-jobs) test_jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) commits+=("$1"); shift ;;
  esac
done
if ((${#commits[@]} != 2)); then
  echo "usage: $0 [--build-jobs N] [--test-jobs N] [--keep] FIRST SECOND" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "needs /usr/bin/time (package time)" >&2
  exit 2
fi

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/build-figures.XXXXXX")
if ((keep)); then
  echo "working folder: $work"
else
  trap 'rm -rf "$work"' EXIT
fi

# No compiler cache: every object is compiled, as on a fresh machine.
export CCACHE_DISABLE=1
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
# Window tests and their discovery at build time run without a display.
export QT_QPA_PLATFORM=offscreen

names=(first second)
declare -A hash cpu elapsed wall executables size failed

for i in 0 1; do
  name=${names[$i]}
  hash[$name]=$(git -C "$repo" rev-parse --verify "${commits[$i]}^{commit}")
done

for name in "${names[@]}"; do
  git clone --quiet --no-checkout "$repo" "$work/$name"
  git -C "$work/$name" checkout --quiet --detach "${hash[$name]}"
  cmake -S "$work/$name" -B "$work/$name/build" -G Ninja -DTAMVIK_BUILD_TESTS=ON \
    -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null

  echo "building $name (${hash[$name]:0:12}) with ninja -j $build_jobs ..."
  /usr/bin/time -f "%U %S %e" -o "$work/$name.time" \
    ninja -C "$work/$name/build" -j "$build_jobs" >"$work/$name.build.log" 2>&1 ||
    { tail -n 30 "$work/$name.build.log" >&2; echo "the build of $name failed" >&2; exit 1; }
  read -r user sys seconds <"$work/$name.time"
  elapsed[$name]=$seconds
  cpu[$name]=$(echo "$user + $sys" | bc)
  # The executables CTest runs the discovered test cases from.
  executables[$name]=$(cd "$work/$name/build" && ctest --show-only=json-v1 |
    jq '[.tests[].command[0] | select(contains("/build/tests/"))] | unique | length')
  size[$name]=$(du -sb "$work/$name/build" | cut -f1)

  echo "testing $name with ctest -j $test_jobs ..."
  start=$(date +%s.%N)
  if (cd "$work/$name/build" && ctest -j "$test_jobs" --timeout 300 >"$work/$name.test.log" 2>&1); then
    failed[$name]=0
  else
    failed[$name]=$(sed -n 's/.* \([0-9][0-9]*\) tests failed out of.*/\1/p' "$work/$name.test.log")
    failed[$name]=${failed[$name]:-"?"}
    sed -n '/The following tests FAILED/,$p' "$work/$name.test.log"
  fi
  end=$(date +%s.%N)
  wall[$name]=$(echo "$end - $start" | bc)
  # A build tree takes some GB: the first goes before the second is built.
  if ((!keep)); then
    rm -rf "${work:?}/$name"
  fi
done

ratio() { echo "scale=3; $2 / $1" | bc; }
printf '\n%-28s %14s %14s %8s\n' "" "first" "second" "ratio"
printf '%-28s %14s %14s\n' "commit" "${hash[first]:0:12}" "${hash[second]:0:12}"
printf '%-28s %14.1f %14.1f %8s\n' "build CPU time (s)" "${cpu[first]}" "${cpu[second]}" \
  "$(ratio "${cpu[first]}" "${cpu[second]}")"
printf '%-28s %14.1f %14.1f %8s\n' "build wall time (s)" "${elapsed[first]}" "${elapsed[second]}" \
  "$(ratio "${elapsed[first]}" "${elapsed[second]}")"
printf '%-28s %14.1f %14.1f %8s\n' "test suite wall time (s)" "${wall[first]}" "${wall[second]}" \
  "$(ratio "${wall[first]}" "${wall[second]}")"
printf '%-28s %14d %14d %8s\n' "test executables" "${executables[first]}" "${executables[second]}" \
  "$(ratio "${executables[first]}" "${executables[second]}")"
printf '%-28s %14d %14d %8s\n' "build tree (MiB)" "$((size[first] >> 20))" "$((size[second] >> 20))" \
  "$(ratio "${size[first]}" "${size[second]}")"
printf '%-28s %14s %14s\n' "failed tests" "${failed[first]}" "${failed[second]}"
