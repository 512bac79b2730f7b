#!/usr/bin/env bash
# The test command: configures, builds and runs the whole Linux suite through
# CTest from any checkout, fresh or not. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default
cmake --build --preset default
ctest --preset default
