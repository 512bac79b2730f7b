// Fuzz target for both entry points, called through the shared library.
//
// Input layout: period, predict and count as three encoded integers, then the
// input series as raw little-endian float bits (repeated cyclically when the
// bytes run out before `count` samples; zeros when there are none). An
// encoded integer is a selector byte s followed by its payload:
//   s % 4 == 0   the next 4 bytes, little-endian: any int32
//   s % 4 == 1   the next byte as a signed 8-bit value: small periods, predicts
//   otherwise    kEdges[(s / 4) % size]: the int32 edges, one byte away
// `count` is then folded into [.., kMaxCount] (negative values and 0 stay)
// and a predict above kMaxPredict into [0, kMaxPredict] when its warm-up
// would end well inside the series, so a run stays quick while period and
// predict reach every int32 edge.
//
// Every run checks, for each entry point:
// - input and output sit against PROT_NONE pages on both sides (one call with
//   the arrays at the start of their mapping, one with them at its end), the
//   rest of each mapping is poisoned for ASan and must keep its fill, and
//   input is read-only: any access outside the arrays, or any write to
//   input, faults;
// - both calls agree bit for bit, although their output buffers started with
//   different contents, so every element was written;
// - the leading zeros are +0.0;
// - the result equals the reference kernel's, and so does the in-place call
//   (one array as input and output) against the reference run in place.
// A failed check prints what differs and aborts, so libFuzzer keeps the input.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "entry_points.hpp"
#include "reference_filters.hpp"
#include "vossfilters.h"

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define VF_FUZZ_ASAN 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define VF_FUZZ_ASAN 1
#endif
#if defined(VF_FUZZ_ASAN)
#  include <sanitizer/asan_interface.h>
#  define VF_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#  define VF_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#  define VF_POISON(p, n) ((void)(p), (void)(n))
#  define VF_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::int32_t kMaxCount = 1024;
constexpr std::int32_t kMaxPredict = 60;  // order 180: past the largest window kept on the stack (order 159)
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kEdges[] = {kMin,     kMin + 1, -65536, -1000, -21, -20, -3, -2, -1, 0,
                                   1,        2,        3,      4,     5,   6,   7,  8,  9,  10,
                                   11,       12,       13,     14,    20,  100, 341, 342, 65536, kMax - 1,
                                   kMax};
constexpr unsigned char kFill = 0xa5;  // what the unused part of a mapping holds

[[noreturn]] void Fail(const char* what, const char* filter, std::int32_t period, std::int32_t predict,
                       std::int32_t count, std::int64_t index) {
    std::fprintf(stderr, "FAILED: %s: %s period %d predict %d count %d, index %lld\n", what, filter,
                 static_cast<int>(period), static_cast<int>(predict), static_cast<int>(count),
                 static_cast<long long>(index));
    std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::int32_t Int() {
        const std::uint8_t s = Byte();
        if (s % 4 == 0) {
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(Byte()) << (8 * k);
            return static_cast<std::int32_t>(v);
        }
        if (s % 4 == 1) return static_cast<std::int8_t>(Byte());
        return kEdges[(s / 4) % std::size(kEdges)];
    }

    // The rest of the bytes as `count` floats, cyclically.
    std::vector<float> Series(std::size_t count) {
        std::vector<float> series(count, 0.0f);
        const std::size_t floats = (size_ - std::min(pos_, size_)) / sizeof(float);
        for (std::size_t i = 0; floats != 0 && i < count; ++i) {
            std::memcpy(&series[i], data_ + pos_ + (i % floats) * sizeof(float), sizeof(float));
        }
        return series;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// `elements` floats in an anonymous mapping with a PROT_NONE page on each
// side; the array starts at the low guard page or ends at the high one.
class GuardedArray {
public:
    enum class At { Start, End };

    GuardedArray(std::size_t elements, At at) : elements_(elements) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = elements * sizeof(float);
        span_ = (bytes + page_ - 1) / page_ * page_;
        void* base = mmap(nullptr, span_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) std::abort();
        base_ = static_cast<unsigned char*>(base);
        if (mprotect(base_, page_, PROT_NONE) != 0 || mprotect(base_ + page_ + span_, page_, PROT_NONE) != 0) {
            std::abort();
        }
        std::memset(base_ + page_, kFill, span_);
        const std::size_t offset = at == At::Start ? 0 : span_ - bytes;
        data_ = reinterpret_cast<float*>(base_ + page_ + offset);
        // Poison what lies around the array inside the mapping.
        VF_POISON(base_ + page_, offset);
        VF_POISON(base_ + page_ + offset + bytes, span_ - offset - bytes);
    }
    ~GuardedArray() {
        VF_UNPOISON(base_ + page_, span_);
        munmap(base_, span_ + 2 * page_);
    }
    GuardedArray(const GuardedArray&) = delete;
    GuardedArray& operator=(const GuardedArray&) = delete;

    float* data() const { return data_; }

    void Load(const std::vector<float>& values) const {
        if (!values.empty()) std::memcpy(data_, values.data(), elements_ * sizeof(float));
    }
    void Prefill(std::uint32_t bits) const {
        for (std::size_t i = 0; i < elements_; ++i) std::memcpy(&data_[i], &bits, sizeof bits);
    }
    void ReadOnly() const {
        if (span_ != 0 && mprotect(base_ + page_, span_, PROT_READ) != 0) std::abort();
    }
    std::vector<float> Values() const { return std::vector<float>(data_, data_ + elements_); }

    // True when nothing around the array was written.
    bool SurroundingsIntact() const {
        VF_UNPOISON(base_ + page_, span_);
        const unsigned char* start = base_ + page_;
        const unsigned char* first = reinterpret_cast<const unsigned char*>(data_);
        const unsigned char* last = first + elements_ * sizeof(float);
        bool intact = std::all_of(start, first, [](unsigned char b) { return b == kFill; }) &&
                      std::all_of(last, start + span_, [](unsigned char b) { return b == kFill; });
        VF_POISON(start, static_cast<std::size_t>(first - start));
        VF_POISON(last, static_cast<std::size_t>(start + span_ - last));
        return intact;
    }

private:
    std::size_t elements_, page_ = 0, span_ = 0;
    unsigned char* base_ = nullptr;
    float* data_ = nullptr;
};

using entry_points::SameValue;
using testing_series::Bits;

struct Arguments {
    std::int32_t period, predict, count;
};

const entry_points::Filters kLibrary{WideBandPassFilter, Voss};
const entry_points::Filters kReference = entry_points::ReferenceFilters();

void Call(const entry_points::Filters& filters, bool voss, const float* input, const Arguments& a, float* output) {
    filters(voss, input, a.period, a.predict, a.count, output);
}

void Check(bool voss, const Arguments& a, const std::vector<float>& series) {
    const char* name = voss ? "Voss" : "WideBandPassFilter";
    const std::size_t n = series.size();
    const auto fail = [&](const char* what, std::int64_t index) {
        Fail(what, name, a.period, a.predict, a.count, index);
    };

    std::vector<float> results[2];
    const GuardedArray::At placements[2] = {GuardedArray::At::Start, GuardedArray::At::End};
    const std::uint32_t prefills[2] = {0x7fc0dead, 0xffc00bad};
    for (int p = 0; p < 2; ++p) {
        GuardedArray input(n, placements[p]), output(n, placements[p]);
        input.Load(series);
        input.ReadOnly();
        output.Prefill(prefills[p]);
        Call(kLibrary, voss, input.data(), a, output.data());
        if (!input.SurroundingsIntact() || !output.SurroundingsIntact()) fail("wrote outside the arrays", -1);
        results[p] = output.Values();
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (Bits(results[0][i]) != Bits(results[1][i])) fail("two identical calls differ (or an element was not written)", static_cast<std::int64_t>(i));
    }
    const std::vector<float>& result = results[0];

    const auto lead = static_cast<std::size_t>(entry_points::LeadingZeros(voss, a.predict, a.count));
    for (std::size_t i = 0; i < lead; ++i) {
        if (Bits(result[i]) != 0) fail("leading element is not +0.0", static_cast<std::int64_t>(i));
    }

    std::vector<float> expected(n);
    Call(kReference, voss, series.data(), a, expected.data());
    for (std::size_t i = 0; i < n; ++i) {
        if (!SameValue(result[i], expected[i])) fail("differs from the reference kernel", static_cast<std::int64_t>(i));
    }

    // In place: the reference run in place reads and writes in the same order.
    GuardedArray shared(n, GuardedArray::At::End);
    shared.Load(series);
    Call(kLibrary, voss, shared.data(), a, shared.data());
    if (!shared.SurroundingsIntact()) fail("in place: wrote outside the array", -1);
    std::vector<float> expectedInPlace = series;
    Call(kReference, voss, expectedInPlace.data(), a, expectedInPlace.data());
    const std::vector<float> inPlace = shared.Values();
    for (std::size_t i = 0; i < n; ++i) {
        if (!SameValue(inPlace[i], expectedInPlace[i])) fail("in place: differs from the reference kernel", static_cast<std::int64_t>(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    Arguments a;
    a.period = reader.Int();
    a.predict = reader.Int();
    a.count = reader.Int();
    if (a.count > kMaxCount) a.count %= kMaxCount + 1;
    // A predict whose warm-up ends well inside the series costs count x order
    // per call; above kMaxPredict such predicts are folded down. Every int32
    // predict whose warm-up covers the series, or ends within its last few
    // samples, stays as drawn.
    if (a.predict > kMaxPredict && 3 * static_cast<std::int64_t>(a.predict) + 5 < std::int64_t{a.count} - 8) {
        a.predict %= kMaxPredict + 1;
    }
    const std::vector<float> series = reader.Series(static_cast<std::size_t>(std::max(a.count, 0)));
    Check(false, a, series);
    Check(true, a, series);
    return 0;
}
