#!/usr/bin/env bash
# Sets up, builds and starts the language server on standard input/output.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh" copperwick-ls
exec "$build_dir/app/copperwick-ls"
