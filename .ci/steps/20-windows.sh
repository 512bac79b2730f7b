#!/usr/bin/env bash
# The Windows DLLs, through the route the docs give users: cross-built with
# MinGW-w64 (presets win32 and win64), tested under Wine through CTest, and
# packaged into build/packages/ (packaging/build_windows.sh, which installs
# the cross compilers and Wine when missing).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash packaging/build_windows.sh
