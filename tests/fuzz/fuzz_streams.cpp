// Fuzz target for the stream library, through its exports. Short inputs, so
// that a run makes many executions. The first byte picks what the rest is:
//
//   even: saved bytes, given to restore as they are (both restore functions
//         and the size query); odd and s % 4 == 3: the same with a correct
//         CRC-32 put over them, so that the checks behind the CRC are reached.
//         A restore that succeeds must save the very same bytes again, and
//         the stream must take a few values;
//   s % 4 == 1: a series fed in blocks. Bytes: period (signed byte, or a
//         selector for an edge), predict (-1 to 12), then pairs of a block
//         length byte and up to that many floats of 2 bytes each (a half of
//         a float's bits: sign, exponent, high mantissa; NaN and infinity
//         included). The stream's outputs, and those of a second stream fed
//         the same blocks in place with peeks between, must be the batch
//         call's bit for bit (any NaN for any NaN).
// A failed check prints what differs and aborts, so libFuzzer keeps the input.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "FAILED: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

void Check(VossFiltersStreamStatus status, const char* what) {
    if (status != VOSSFILTERS_STREAM_OK) Fail(what, status);
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t k = 0; k < length; ++k) {
        c ^= bytes[k];
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

bool Same(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y || (std::isnan(a) && std::isnan(b));
}

void Restore(const std::uint8_t* data, std::size_t size) {
    // An exact copy, so a read past `size` is out of bounds for ASan.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t* saved = bytes.empty() ? nullptr : bytes.data();
    if (saved == nullptr) return;
    VossFiltersStream* stream = nullptr;
    const VossFiltersStreamStatus status = VossFiltersStreamRestore(saved, size, &stream);
    std::size_t needed = 0;
    const VossFiltersStreamStatus sized = VossFiltersStreamRestoredSize(saved, size, &needed);
    if ((status == VOSSFILTERS_STREAM_OK) != (sized == VOSSFILTERS_STREAM_OK)) Fail("restore and its size disagree");
    if (status != VOSSFILTERS_STREAM_OK) {
        if (status != VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM && status != VOSSFILTERS_STREAM_ERROR_VERSION &&
            status != VOSSFILTERS_STREAM_ERROR_CORRUPT && status != VOSSFILTERS_STREAM_ERROR_NO_MEMORY) {
            Fail("restore gave an unexpected status", status);
        }
        if (stream != nullptr) Fail("a failed restore gave a stream");
        return;
    }
    // Saved again: the very bytes it came from.
    std::size_t length = 0, written = 0;
    Check(VossFiltersStreamSavedSize(stream, &length), "saved size");
    std::vector<std::uint8_t> again(length);
    Check(VossFiltersStreamSave(stream, again.data(), length, &written), "save");
    if (written != size || std::memcmp(again.data(), saved, size) != 0) Fail("saved bytes differ", written, size);
    // In the caller's memory too.
    std::vector<double> memory(needed / 8 + 1);
    VossFiltersStream* local = nullptr;
    Check(VossFiltersStreamRestoreInit(saved, size, memory.data(), needed, &local), "restore into memory");
    // Both go on alike.
    for (int k = 0; k < 20; ++k) {
        float a = 0.0f, b = 0.0f;
        Check(VossFiltersStreamUpdate(stream, static_cast<float>(k % 7), &a), "update");
        Check(VossFiltersStreamUpdate(local, static_cast<float>(k % 7), &b), "update");
        if (!Same(a, b)) Fail("restored streams differ", k);
    }
    Check(VossFiltersStreamDestroy(local), "destroy");
    Check(VossFiltersStreamDestroy(stream), "destroy");
}

float HalfFloat(std::uint8_t high, std::uint8_t low) {
    const std::uint32_t bits = (static_cast<std::uint32_t>(high) << 24) | (static_cast<std::uint32_t>(low) << 16);
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

void Blocks(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto byte = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t p = byte();
    const std::int32_t edges[] = {0, 1, 2, -20, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()};
    const std::int32_t period = p >= 250 ? edges[p - 250] : static_cast<std::int32_t>(p % 120) - 10;
    const bool voss = (byte() & 1) != 0;
    const std::int32_t predict = voss ? static_cast<std::int32_t>(byte() % 14) - 1 : 0;

    std::vector<float> series;
    std::vector<std::size_t> ends;
    while (at < size && series.size() < 600) {
        const std::size_t n = byte() % 40;
        for (std::size_t k = 0; k < n && at + 1 < size; ++k) {
            const std::uint8_t high = byte();
            series.push_back(HalfFloat(high, byte()));
        }
        ends.push_back(series.size());
    }
    const auto count = static_cast<std::int32_t>(series.size());
    std::vector<float> expected(series.size()), inPlaceExpected = series;
    if (voss) {
        Voss(series.data(), period, predict, count, expected.data());
        Voss(inPlaceExpected.data(), period, predict, count, inPlaceExpected.data());
    } else {
        WideBandPassFilter(series.data(), period, count, expected.data());
        WideBandPassFilter(inPlaceExpected.data(), period, count, inPlaceExpected.data());
    }

    VossFiltersStream *separate = nullptr, *inPlace = nullptr;
    Check(voss ? VossFiltersVossStreamCreate(period, predict, &separate)
               : VossFiltersWideBandPassStreamCreate(period, &separate), "open");
    Check(voss ? VossFiltersVossStreamCreate(period, predict, &inPlace)
               : VossFiltersWideBandPassStreamCreate(period, &inPlace), "open");
    std::vector<float> output(series.size()), io = series;
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        const auto n = static_cast<std::int32_t>(end - start);
        if (n > 0) {
            float peeked = 0.0f;
            Check(VossFiltersStreamPeek(inPlace, io[start], &peeked), "peek");
            Check(VossFiltersStreamUpdateMany(separate, series.data() + start, n, output.data() + start), "update");
            Check(VossFiltersStreamUpdateMany(inPlace, io.data() + start, n, io.data() + start), "update in place");
            if (!Same(peeked, inPlaceExpected[start])) Fail("peek", static_cast<long long>(start));
        }
        start = end;
    }
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!Same(output[i], expected[i])) Fail("stream differs from the batch call", period, static_cast<long long>(i));
        if (!Same(io[i], inPlaceExpected[i])) Fail("in place: stream differs", period, static_cast<long long>(i));
    }
    std::int64_t seen = -1;
    Check(VossFiltersStreamCount(separate, &seen), "count");
    if (seen != count) Fail("count", seen, count);
    Check(VossFiltersStreamDestroy(separate), "destroy");
    Check(VossFiltersStreamDestroy(inPlace), "destroy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    if (mode % 4 == 1) {
        Blocks(data + 1, size - 1);
    } else if (mode % 4 == 3 && size >= 5) {
        std::vector<std::uint8_t> bytes(data + 1, data + size);
        const std::uint32_t crc = Crc32(bytes.data(), bytes.size() - 4);
        for (int b = 0; b < 4; ++b) bytes[bytes.size() - 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(crc >> (8 * b));
        Restore(bytes.data(), bytes.size());
    } else {
        Restore(data + 1, size - 1);
    }
    return 0;
}
