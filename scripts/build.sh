#!/usr/bin/env bash
# Installs dependencies, configures and builds into BUILD_DIR (default build/).
# Everything goes to standard error: serve.sh keeps standard output for the protocol.
# Usage: scripts/build.sh [TARGET...]   environment: BUILD_DIR, CW_CMAKE_ARGS
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh" >&2
if [ ! -f "$build_dir/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build_dir" -G Ninja ${CW_CMAKE_ARGS:-} >&2
fi
cmake --build "$build_dir" ${1:+--target "$@"} >&2
