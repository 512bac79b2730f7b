"""Writes the seed corpus of fuzz_streams.cpp into corpus/fuzz_streams/ beside
this script: saved streams of each kind (as they are, and for the CRC mode),
and block feeds. Saved bytes come from the built stream library:

    python3 tests/fuzz/make_stream_seeds.py build/default/bin/libvossfilters_stream.so
"""
import ctypes
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def saved(library, period, predict, values):
    handle = ctypes.c_void_p()
    if predict is None:
        assert library.VossFiltersWideBandPassStreamCreate(period, ctypes.byref(handle)) == 0
    else:
        assert library.VossFiltersVossStreamCreate(period, predict, ctypes.byref(handle)) == 0
    result = ctypes.c_float()
    for v in values:
        assert library.VossFiltersStreamUpdate(handle, ctypes.c_float(v), ctypes.byref(result)) == 0
    size = ctypes.c_size_t()
    assert library.VossFiltersStreamSavedSize(handle, ctypes.byref(size)) == 0
    buffer = ctypes.create_string_buffer(size.value)
    assert library.VossFiltersStreamSave(handle, buffer, size, ctypes.byref(size)) == 0
    library.VossFiltersStreamDestroy(handle)
    return buffer.raw


def half(x):
    """The high two bytes of a float's bits, as fuzz_streams.cpp reads them."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return bytes([bits >> 24, (bits >> 16) & 0xFF])


def blocks(period_byte, voss, predict, pieces):
    out = bytearray([1, period_byte, 1 if voss else 0, predict + 1])
    for piece in pieces:
        out.append(len(piece))
        for x in piece:
            out += half(x)
    return bytes(out)


def main():
    library = ctypes.CDLL(sys.argv[1])
    library.VossFiltersStreamUpdate.argtypes = [ctypes.c_void_p, ctypes.c_float, ctypes.c_void_p]
    corpus = os.path.join(HERE, "corpus", "fuzz_streams")
    os.makedirs(corpus, exist_ok=True)
    walk = [100.0 + (k * 7 % 11) - 0.5 * (k % 3) for k in range(40)]
    seeds = {
        "saved_band_pass_warm": saved(library, 20, None, walk[:3]),
        "saved_band_pass_live": saved(library, 20, None, walk),
        "saved_voss_fresh": saved(library, 20, 1, []),
        "saved_voss_live": saved(library, 20, 2, walk),
        "saved_voss_predict0": saved(library, 14, 0, walk[:9]),
        "saved_voss_minus1": saved(library, 20, -1, walk[:4]),
        "saved_voss_period0": saved(library, 0, 1, walk[:12]),
    }
    for name in list(seeds):
        seeds[name] = b"\x00" + seeds[name]
        seeds[name + "_crc"] = b"\x03" + seeds[name][1:]
    seeds["blocks_voss_20_1"] = blocks(30, True, 1, [walk[:3], walk[3:4], [], walk[4:20], walk[20:21], walk[21:40]])
    seeds["blocks_band_pass"] = blocks(30, False, 0, [walk[:1], walk[1:2], walk[2:40]])
    seeds["blocks_voss_specials"] = blocks(24, True, 3, [walk[:10], [float("nan"), float("inf")], walk[10:30]])
    seeds["blocks_period_edges"] = blocks(254, True, 2, [walk[:20], walk[20:40]])
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} seeds in {corpus}")


if __name__ == "__main__":
    main()
