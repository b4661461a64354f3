#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir="${BUILD_DIR:-build}"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${CI:-}" = "true" ]; then
  flags+=(-DVANTOR_WERROR=ON)
fi
cmake -S . -B "$build_dir" -G Ninja "${flags[@]}" ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
