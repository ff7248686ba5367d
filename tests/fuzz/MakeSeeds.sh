#!/usr/bin/env bash
# Remakes the fuzz targets' seed corpora (tests/fuzz/seeds/<Target>/) with the project's own
# writers: builds fuzz_seed_generator in build/ (or BUILD_DIR) and runs it. The seeds are
# checked in; remake them when a writer's format changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DTAMVIK_BUILD_TESTS=ON >/dev/null
cmake --build "$build_dir" --target fuzz_seed_generator
rm -rf tests/fuzz/seeds
"$build_dir/tests/fuzz/fuzz_seed_generator" tests/fuzz/seeds
