#!/usr/bin/env bash
# wine_run.sh WINE PROGRAM [ARGS...]
# Runs a Windows program under Wine for CTest. WINEPREFIX, WINEARCH and
# WINEDEBUG come from the caller. The program's text-mode CRLF line ends are
# turned back into LF so that CTest and GoogleTest discovery read its output.
set -o pipefail
wine=$1
shift
"$wine" "$@" | tr -d '\r'
