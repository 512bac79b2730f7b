// The object behind a VossFiltersStream handle, and the operations the
// exported functions run on it. Every operation here is out of line, so that
// its arithmetic happens while the exported function's floating-point guard
// lives. Nothing checks its arguments: the exported functions do.
#ifndef VOSSFILTERS_INTERFACE_STREAM_STATE_HPP
#define VOSSFILTERS_INTERFACE_STREAM_STATE_HPP

#include <cstddef>
#include <cstdint>

#include "vossfilters_stream.h"

namespace vossfilters {
namespace stream {

// What a stream is: its kind and the arguments it was opened with.
struct Parameters {
    std::int32_t kind;  // VOSSFILTERS_STREAM_WIDE_BAND_PASS or VOSSFILTERS_STREAM_VOSS
    std::int32_t period;
    std::int32_t predict;  // 0 for a band-pass stream
};

// The bytes a stream of these parameters takes, or TOO_LARGE; predict >= -1.
VossFiltersStreamStatus SizeOf(const Parameters& parameters, std::size_t* size) noexcept;

// Builds a stream in `memory` (at least SizeOf bytes, aligned to 8).
VossFiltersStream* Open(const Parameters& parameters, void* memory, bool owned) noexcept;

// True for a stream opened and not yet destroyed.
bool IsOpen(const VossFiltersStream* stream) noexcept;
Parameters ParametersOf(const VossFiltersStream* stream) noexcept;
// Marks the stream closed; true when its memory is the library's to free.
bool Close(VossFiltersStream* stream) noexcept;

// input[0 .. n) in, output[0 .. n) out; input may be output.
void Feed(VossFiltersStream* stream, const float* input, std::ptrdiff_t n, float* output) noexcept;
float Peek(VossFiltersStream* stream, float value) noexcept;
void Reset(VossFiltersStream* stream) noexcept;
// Same parameters, both open.
void CopyInto(const VossFiltersStream* source, VossFiltersStream* target) noexcept;

std::uint64_t Seen(const VossFiltersStream* stream) noexcept;
bool Ready(const VossFiltersStream* stream) noexcept;

// Saved bytes: SavedSize(stream) of them, written by Save.
std::size_t SavedSize(const VossFiltersStream* stream) noexcept;
void Save(const VossFiltersStream* stream, unsigned char* bytes) noexcept;
// Checks bytes[0 .. length) and gives the parameters they hold.
VossFiltersStreamStatus CheckSaved(const unsigned char* bytes, std::size_t length, Parameters* parameters) noexcept;
// Puts checked bytes into a stream opened with their parameters.
void Load(const unsigned char* bytes, VossFiltersStream* stream) noexcept;

}  // namespace stream
}  // namespace vossfilters

#endif
