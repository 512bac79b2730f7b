#include "stream_state.hpp"

#include <cstring>
#include <new>

#include "band_pass.hpp"
#include "output_sink.hpp"
#include "voss_series.hpp"
#include "wide_band_pass_series.hpp"

// A stream: this header, then (a Voss stream of order >= 1) the order weights
// and the window's slots. It holds no pointer, into itself or elsewhere.
struct VossFiltersStream {
    VossFiltersStream(const vossfilters::stream::Parameters& p, bool ownedMemory, std::int64_t order,
                      std::ptrdiff_t span) noexcept
        : tag(kOpenTag), owned(ownedMemory ? 1u : 0u), parameters(p),
          state(vossfilters::ComputeBandPassCoefficients(p.period), order, span) {}

    static constexpr std::uint32_t kOpenTag = 0x54534656u;  // "VFST"

    std::uint32_t tag;    // kOpenTag while open
    std::uint32_t owned;  // 1: the library's heap block
    vossfilters::stream::Parameters parameters;
    vossfilters::VossState state;  // a band-pass stream uses state.band alone
};

namespace vossfilters {
namespace stream {
namespace {

// New values a stream's window takes between two rewinds: each rewind moves
// order doubles, so at least twice the order (and the widest block), which
// keeps the rewinds under 1 % of the work at every order.
constexpr std::ptrdiff_t kMinSpan = 128;
std::ptrdiff_t SpanFor(std::int64_t order) noexcept {
    return order > kMinSpan / 2 ? static_cast<std::ptrdiff_t>(2 * order) : kMinSpan;
}

constexpr std::size_t HeaderBytes() noexcept {
    return (sizeof(VossFiltersStream) + alignof(double) - 1) / alignof(double) * alignof(double);
}

// 3 * predict of a Voss stream, else 0 (the band-pass has no predictor).
std::int64_t OrderOf(const Parameters& p) noexcept {
    return p.kind == VOSSFILTERS_STREAM_VOSS ? 3 * static_cast<std::int64_t>(p.predict) : 0;
}

double* Weights(VossFiltersStream* s) noexcept {
    return reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(s) + HeaderBytes());
}
const double* Weights(const VossFiltersStream* s) noexcept {
    return reinterpret_cast<const double*>(reinterpret_cast<const unsigned char*>(s) + HeaderBytes());
}
double* Values(VossFiltersStream* s) noexcept {
    return s->state.order > 0 ? Weights(s) + s->state.order : nullptr;
}
const double* Values(const VossFiltersStream* s) noexcept {
    return s->state.order > 0 ? Weights(s) + s->state.order : nullptr;
}

// The first series index that is not a leading zero.
std::uint64_t LeadingZeros(const VossFiltersStream* s) noexcept {
    return s->parameters.kind == VOSSFILTERS_STREAM_VOSS ? s->state.FirstStep()
                                                         : static_cast<std::uint64_t>(warmUpLength);
}

void Advance(VossFiltersStream* s, const float* input, std::ptrdiff_t n, const FloatOutput& sink) noexcept {
    if (s->parameters.kind == VOSSFILTERS_STREAM_VOSS) {
        AdvanceVoss(s->state, Weights(s), Values(s), input, n, sink);
    } else {
        AdvanceWideBandPass(s->state.band, input, n, sink);
    }
}

// Little-endian fields of the saved bytes.
void Put32(unsigned char* at, std::uint32_t v) noexcept {
    for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}
void Put64(unsigned char* at, std::uint64_t v) noexcept {
    for (int b = 0; b < 8; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}
std::uint32_t Get32(const unsigned char* at) noexcept {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | at[b];
    return v;
}
std::uint64_t Get64(const unsigned char* at) noexcept {
    std::uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = (v << 8) | at[b];
    return v;
}
template <typename To, typename From>
To BitsAs(From from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "same size");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// CRC-32 (the reflected 0xEDB88320 polynomial of zlib and PNG).
struct Crc32Table {
    std::uint32_t entry[256];
    constexpr Crc32Table() noexcept : entry{} {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};
constexpr Crc32Table kCrc32;

std::uint32_t Crc32(const unsigned char* bytes, std::size_t length) noexcept {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t k = 0; k < length; ++k) c = kCrc32.entry[(c ^ bytes[k]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The saved layout:
//   0  "VFST"              24 input[seen - 2] (float bits)   48 window length m
//   4  format version (16)  28 input[seen - 1] (float bits)   56 m doubles, oldest first
//   6  kind (16)            32 bandPass[seen - 1] (double)    56 + 8m CRC-32 of all before
//   8  period               40 bandPass[seen - 2] (double)
//   12 predict              16 seen (64)
constexpr std::size_t kFixedBytes = 56;
constexpr std::size_t kCrcBytes = 4;
constexpr unsigned char kMagic[4] = {'V', 'F', 'S', 'T'};

}  // namespace

VossFiltersStreamStatus SizeOf(const Parameters& p, std::size_t* size) noexcept {
    const std::int64_t order = OrderOf(p);
    std::uint64_t doubles = 0;
    if (order > 0) {
        // 4 * order doubles at most, checked before the span is formed.
        if (static_cast<std::uint64_t>(order) > static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(double) / 8) {
            return VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
        }
        doubles = VossMemoryDoubles(static_cast<std::uint64_t>(order), static_cast<std::uint64_t>(SpanFor(order)));
    }
    // Every slot is indexed with a pointer difference.
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(double);
    if (doubles > limit - HeaderBytes() / sizeof(double)) return VOSSFILTERS_STREAM_ERROR_TOO_LARGE;
    *size = HeaderBytes() + static_cast<std::size_t>(doubles) * sizeof(double);
    return VOSSFILTERS_STREAM_OK;
}

VossFiltersStream* Open(const Parameters& p, void* memory, bool owned) noexcept {
    auto* s = new (memory) VossFiltersStream(p, owned, OrderOf(p), SpanFor(OrderOf(p)));
    if (s->state.order > 0) InitVossMemory(static_cast<std::ptrdiff_t>(s->state.order), Weights(s), Values(s));
    return s;
}

bool IsOpen(const VossFiltersStream* s) noexcept { return s->tag == VossFiltersStream::kOpenTag; }

Parameters ParametersOf(const VossFiltersStream* s) noexcept { return s->parameters; }

bool Close(VossFiltersStream* s) noexcept {
    s->tag = 0;
    return s->owned != 0;
}

void Feed(VossFiltersStream* s, const float* input, std::ptrdiff_t n, float* output) noexcept {
    Advance(s, input, n, FloatOutput{output});
}

float Peek(VossFiltersStream* s, float value) noexcept {
    // The window's next slot is the only memory an update writes, past the
    // values the stream holds; a rewind it needs happens here, for good, and
    // changes no value. Everything else is a copy, dropped afterwards.
    VossState& state = s->state;
    if (state.order > 0) MakeRoom(Values(s), state.capacity, static_cast<std::ptrdiff_t>(state.order), 1, state.p);
    const VossState kept = state;
    float result = 0.0f;
    Advance(s, &value, 1, FloatOutput{&result});
    state = kept;
    return result;
}

void Reset(VossFiltersStream* s) noexcept {
    const Parameters p = s->parameters;
    (void)Open(p, s, s->owned != 0);
}

void CopyInto(const VossFiltersStream* source, VossFiltersStream* target) noexcept {
    if (source == target) return;
    target->state = source->state;
    if (source->state.order > 0) {
        std::memcpy(Values(target), Values(source),
                    static_cast<std::size_t>(source->state.capacity) * sizeof(double));
    }
}

std::uint64_t Seen(const VossFiltersStream* s) noexcept { return s->state.band.seen; }

bool Ready(const VossFiltersStream* s) noexcept {
    if (s->parameters.kind == VOSSFILTERS_STREAM_VOSS && s->state.order < 0) return false;
    return s->state.band.seen > LeadingZeros(s);
}

std::size_t SavedSize(const VossFiltersStream* s) noexcept {
    const std::int64_t m = s->state.order > 0 ? s->state.order : 0;
    return kFixedBytes + static_cast<std::size_t>(m) * sizeof(double) + kCrcBytes;
}

void Save(const VossFiltersStream* s, unsigned char* bytes) noexcept {
    const VossState& state = s->state;
    std::memcpy(bytes, kMagic, 4);
    bytes[4] = VOSSFILTERS_STREAM_FORMAT_VERSION & 0xFF;
    bytes[5] = (VOSSFILTERS_STREAM_FORMAT_VERSION >> 8) & 0xFF;
    bytes[6] = static_cast<unsigned char>(s->parameters.kind);
    bytes[7] = 0;
    Put32(bytes + 8, static_cast<std::uint32_t>(s->parameters.period));
    Put32(bytes + 12, static_cast<std::uint32_t>(s->parameters.predict));
    Put64(bytes + 16, state.band.seen);
    Put32(bytes + 24, BitsAs<std::uint32_t>(state.band.input2));
    Put32(bytes + 28, BitsAs<std::uint32_t>(state.band.input1));
    Put64(bytes + 32, BitsAs<std::uint64_t>(state.band.step.bandPass1()));
    Put64(bytes + 40, BitsAs<std::uint64_t>(state.band.step.bandPass2()));
    const std::int64_t m = state.order > 0 ? state.order : 0;
    Put64(bytes + 48, static_cast<std::uint64_t>(m));
    unsigned char* at = bytes + kFixedBytes;
    if (m > 0) {
        const double* window = Values(s) + (state.p - static_cast<std::ptrdiff_t>(m));
        for (std::int64_t j = 0; j < m; ++j, at += 8) Put64(at, BitsAs<std::uint64_t>(window[j]));
    }
    Put32(at, Crc32(bytes, static_cast<std::size_t>(at - bytes)));
}

VossFiltersStreamStatus CheckSaved(const unsigned char* bytes, std::size_t length, Parameters* parameters) noexcept {
    if (length >= 4 && std::memcmp(bytes, kMagic, 4) != 0) return VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM;
    if (length < 6) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
    if ((bytes[4] | (bytes[5] << 8)) != VOSSFILTERS_STREAM_FORMAT_VERSION) return VOSSFILTERS_STREAM_ERROR_VERSION;
    if (length < kFixedBytes + kCrcBytes) return VOSSFILTERS_STREAM_ERROR_CORRUPT;

    Parameters p{};
    p.kind = bytes[6] | (bytes[7] << 8);
    p.period = static_cast<std::int32_t>(Get32(bytes + 8));
    p.predict = static_cast<std::int32_t>(Get32(bytes + 12));
    const bool known = (p.kind == VOSSFILTERS_STREAM_WIDE_BAND_PASS && p.predict == 0) ||
                       (p.kind == VOSSFILTERS_STREAM_VOSS && p.predict >= -1);
    if (!known) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
    const std::int64_t order = OrderOf(p);
    const std::uint64_t m = Get64(bytes + 48);
    if (m != static_cast<std::uint64_t>(order > 0 ? order : 0)) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
    // The length the window gives, compared without overflow.
    if ((length - kFixedBytes - kCrcBytes) % 8 != 0 || (length - kFixedBytes - kCrcBytes) / 8 != m) {
        return VOSSFILTERS_STREAM_ERROR_CORRUPT;
    }
    if (Crc32(bytes, length - kCrcBytes) != Get32(bytes + length - kCrcBytes)) return VOSSFILTERS_STREAM_ERROR_CORRUPT;

    // What the stream could have reached: no state a stream never has.
    const std::uint64_t seen = Get64(bytes + 16);
    if (seen > static_cast<std::uint64_t>(INT64_MAX)) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
    const std::uint32_t input2 = Get32(bytes + 24), input1 = Get32(bytes + 28);
    const std::uint64_t bandPass1 = Get64(bytes + 32), bandPass2 = Get64(bytes + 40);
    if (order < 0) {
        // All zeros, from no input at all.
        if (input2 | input1 | bandPass1 | bandPass2) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
    } else {
        if ((seen < 2 && input2 != 0) || (seen < 1 && input1 != 0)) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
        const std::uint64_t first = static_cast<std::uint64_t>(order) + warmUpLength;  // the first step
        if ((seen <= first && bandPass1 != 0) || (seen <= first + 1 && bandPass2 != 0)) {
            return VOSSFILTERS_STREAM_ERROR_CORRUPT;
        }
        // window[j] is voss[seen - m + j]: +0.0 before the first step.
        for (std::uint64_t j = 0; j < m; ++j) {
            const bool held = seen + j < m + first;  // seen - m + j < first
            if (held && Get64(bytes + kFixedBytes + 8 * j) != 0) return VOSSFILTERS_STREAM_ERROR_CORRUPT;
        }
    }
    *parameters = p;
    return VOSSFILTERS_STREAM_OK;
}

void Load(const unsigned char* bytes, VossFiltersStream* s) noexcept {
    VossState& state = s->state;
    const BandPassCoefficients c = ComputeBandPassCoefficients(s->parameters.period);
    state.band.seen = Get64(bytes + 16);
    state.band.input2 = BitsAs<float>(Get32(bytes + 24));
    state.band.input1 = BitsAs<float>(Get32(bytes + 28));
    state.band.step = BandPassStep(c, BitsAs<double>(Get64(bytes + 32)), BitsAs<double>(Get64(bytes + 40)));
    if (state.order > 0) {
        const auto m = static_cast<std::ptrdiff_t>(state.order);
        double* values = Values(s);
        for (std::ptrdiff_t j = 0; j < m; ++j) values[j] = BitsAs<double>(Get64(bytes + kFixedBytes + 8 * j));
        state.p = m;
    }
}

}  // namespace stream
}  // namespace vossfilters
