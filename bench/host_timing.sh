#!/usr/bin/env bash
# host_timing.sh PRESET [OPTIONS...]
# Runs the host timing program of the build tree build/PRESET (default, win32
# or win64, or a tree of those presets under another name that starts the
# same, such as win32-sse2; build it first), the Windows ones under Wine with
# the tree's own Wine prefix, the one cmake/VossfiltersWine.cmake made when
# the tree was configured. The options go to the program (--help lists them); paths given
# to a Windows build may be absolute Unix paths, which Wine maps through Z:.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:?usage: host_timing.sh PRESET [OPTIONS...]}
shift
bin=${root}/build/${preset}/bin
case ${preset} in
    win32* | win64*)
        # A tree of the win32 or win64 preset, under its own name or another
        # (build/win32-sse2, say, configured with -B).
        arch=${preset:0:5}
        prefix=${root}/build/${preset}/wine-${arch}
        if [[ ! -f ${prefix}/system.reg ]]; then
            echo "no Wine prefix ${prefix}: configure first (cmake --preset ${preset})" >&2
            exit 1
        fi
        # Text-mode CRLF line ends back to LF.
        WINEPREFIX=${prefix} WINEARCH=${arch} WINEDEBUG=-all \
            wine "${bin}/vossfilters_host_timing.exe" "$@" | tr -d '\r'
        ;;
    *)
        "${bin}/vossfilters_host_timing" "$@"
        ;;
esac
