// The exported stream functions: arguments checked here, the work done out of
// line in stream_state.cpp while the floating-point guard lives.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "fp_environment.hpp"
#include "stream_state.hpp"
#include "vossfilters_stream.h"

namespace {

using vossfilters::FloatingPointEnvironment;
using vossfilters::stream::Parameters;
namespace stream = vossfilters::stream;

// Prefix for the exported functions that return a status: C linkage plus the API and
// calling-convention macros, so a definition goes on with just its name and parameters. Results
// therefore travel through out-pointers. VossFiltersStreamStatusText returns a string and has to
// spell its prefix out.
#define VF_EXPORT extern "C" VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL

// Tests predict alone: -1 passes, -2 gives the argument error. The period isn't judged here.
VossFiltersStreamStatus CheckOpenable(const Parameters& p) {
    return p.predict < -1 ? VOSSFILTERS_STREAM_ERROR_ARGUMENT : VOSSFILTERS_STREAM_OK;
}

// The shared first step of the size, init and create paths, so all three refuse the same
// parameters with the same status. SizeOf may still fail with a status of its own, which goes back
// unchanged.
VossFiltersStreamStatus SizeFor(const Parameters& p, std::size_t* size) {
    if (size == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    const VossFiltersStreamStatus status = CheckOpenable(p);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    return stream::SizeOf(p, size);
}

// Opens a stream in the caller's memory. Every check comes before Open, so on an error neither the
// memory nor *out has been written. The memory stays the caller's, and Open is told so by its last
// argument, false here and true in CreateFor.
VossFiltersStreamStatus InitFor(const Parameters& p, void* memory, std::size_t size, VossFiltersStream** out) {
    if (memory == nullptr || out == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    std::size_t needed = 0;
    const VossFiltersStreamStatus status = SizeFor(p, &needed);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    // The remainder is taken on the address as an integer. With 8-byte doubles, an address ending
    // in hex 4 leaves 4 and is refused, while one ending in 0 or 8 passes.
    if (reinterpret_cast<std::uintptr_t>(memory) % alignof(double) != 0) return VOSSFILTERS_STREAM_ERROR_ALIGNMENT;
    if (size < needed) return VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER;
    // Must be a named object: it holds the floating-point guard until the function returns,
    // whereas an unnamed temporary would end at the semicolon, before Open runs. It stands after
    // the checks, so failing calls never set it up.
    const FloatingPointEnvironment environment;
    *out = stream::Open(p, memory, false);
    return VOSSFILTERS_STREAM_OK;
}

// The heap counterpart of InitFor. No alignment check is needed, since malloc returns memory
// aligned for any ordinary type, double included. Nothing that can fail by status follows the
// malloc, so no error path has to free it.
VossFiltersStreamStatus CreateFor(const Parameters& p, VossFiltersStream** out) {
    if (out == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    std::size_t needed = 0;
    const VossFiltersStreamStatus status = SizeFor(p, &needed);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    void* memory = std::malloc(needed);
    if (memory == nullptr) return VOSSFILTERS_STREAM_ERROR_NO_MEMORY;
    const FloatingPointEnvironment environment;
    *out = stream::Open(p, memory, true);
    return VOSSFILTERS_STREAM_OK;
}

// A stream and the other pointers a function takes: NULL if any is NULL,
// else whether the stream is open.
VossFiltersStreamStatus CheckStream(const VossFiltersStream* s, std::initializer_list<const void*> pointers = {}) {
    // The other pointers are looked at before the stream, but both cases give the same NULL
    // status, so callers can't tell which one was missing.
    for (const void* pointer : pointers) {
        if (pointer == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    }
    if (s == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    // Reached only with a non-null stream, as IsOpen is handed the pointer itself. A stream that
    // isn't open is reported as an argument error, not as NULL.
    return stream::IsOpen(s) ? VOSSFILTERS_STREAM_OK : VOSSFILTERS_STREAM_ERROR_ARGUMENT;
}

// All three fields must agree for one stream's state to be copied into another.
bool SameParameters(const Parameters& a, const Parameters& b) {
    return a.kind == b.kind && a.period == b.period && a.predict == b.predict;
}

}  // namespace

// The wide band-pass functions take no predict and pass 0, which always gets through
// CheckOpenable.
VF_EXPORT VossFiltersWideBandPassStreamSize(int32_t period, size_t* size) {
    return SizeFor(Parameters{VOSSFILTERS_STREAM_WIDE_BAND_PASS, period, 0}, size);
}

VF_EXPORT VossFiltersWideBandPassStreamInit(int32_t period, void* memory, size_t size, VossFiltersStream** stream) {
    return InitFor(Parameters{VOSSFILTERS_STREAM_WIDE_BAND_PASS, period, 0}, memory, size, stream);
}

VF_EXPORT VossFiltersWideBandPassStreamCreate(int32_t period, VossFiltersStream** stream) {
    return CreateFor(Parameters{VOSSFILTERS_STREAM_WIDE_BAND_PASS, period, 0}, stream);
}

VF_EXPORT VossFiltersVossStreamSize(int32_t period, int32_t predict, size_t* size) {
    return SizeFor(Parameters{VOSSFILTERS_STREAM_VOSS, period, predict}, size);
}

VF_EXPORT VossFiltersVossStreamInit(int32_t period, int32_t predict, void* memory, size_t size,
                                    VossFiltersStream** stream) {
    return InitFor(Parameters{VOSSFILTERS_STREAM_VOSS, period, predict}, memory, size, stream);
}

VF_EXPORT VossFiltersVossStreamCreate(int32_t period, int32_t predict, VossFiltersStream** stream) {
    return CreateFor(Parameters{VOSSFILTERS_STREAM_VOSS, period, predict}, stream);
}

// Works for streams from both Init and Create: Close says whether the memory is to be freed here.
// If it returns false, the block remains the caller's to release. The stream must not be used
// afterwards in either case.
VF_EXPORT VossFiltersStreamDestroy(VossFiltersStream* s) {
    const VossFiltersStreamStatus status = CheckStream(s);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    if (stream::Close(s)) std::free(s);
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamUpdate(VossFiltersStream* s, float value, float* result) {
    const VossFiltersStreamStatus status = CheckStream(s, {result});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    const FloatingPointEnvironment environment;
    // A run of length one through the same Feed as VossFiltersStreamUpdateMany, so single and bulk
    // updates share one code path.
    stream::Feed(s, &value, 1, result);
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamUpdateMany(VossFiltersStream* s, const float* input, int32_t count, float* output) {
    const VossFiltersStreamStatus status = CheckStream(s, {input, output});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    if (count < 0) return VOSSFILTERS_STREAM_ERROR_ARGUMENT;
    // Comes after the pointer checks, so even an empty run needs a non-null input and output. With
    // count 0 the stream and the output are left alone.
    if (count == 0) return VOSSFILTERS_STREAM_OK;
    const FloatingPointEnvironment environment;
    stream::Feed(s, input, count, output);
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamPeek(VossFiltersStream* s, float value, float* result) {
    const VossFiltersStreamStatus status = CheckStream(s, {result});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    const FloatingPointEnvironment environment;
    *result = stream::Peek(s, value);
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamReset(VossFiltersStream* s) {
    const VossFiltersStreamStatus status = CheckStream(s);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    const FloatingPointEnvironment environment;
    stream::Reset(s);
    return VOSSFILTERS_STREAM_OK;
}

// Overwrites an already open target and allocates nothing. The target must have been opened with
// the same kind, period and predict, otherwise it is left as it was and the mismatch status is
// returned.
VF_EXPORT VossFiltersStreamCopy(const VossFiltersStream* source, VossFiltersStream* target) {
    VossFiltersStreamStatus status = CheckStream(source);
    if (status == VOSSFILTERS_STREAM_OK) status = CheckStream(target);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    if (!SameParameters(stream::ParametersOf(source), stream::ParametersOf(target))) {
        return VOSSFILTERS_STREAM_ERROR_MISMATCH;
    }
    stream::CopyInto(source, target);
    return VOSSFILTERS_STREAM_OK;
}

// Creates a heap stream with the source's parameters, then copies the state in. The result is
// always a malloc'd stream, even if the source lives in caller memory, so it has to be destroyed
// on its own. *copy is set only once the state is in place.
VF_EXPORT VossFiltersStreamClone(const VossFiltersStream* source, VossFiltersStream** copy) {
    VossFiltersStreamStatus status = CheckStream(source, {copy});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    VossFiltersStream* made = nullptr;
    status = CreateFor(stream::ParametersOf(source), &made);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    stream::CopyInto(source, made);
    *copy = made;
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamCount(const VossFiltersStream* s, int64_t* count) {
    const VossFiltersStreamStatus status = CheckStream(s, {count});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    *count = static_cast<int64_t>(stream::Seen(s));
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamReady(const VossFiltersStream* s, int32_t* ready) {
    const VossFiltersStreamStatus status = CheckStream(s, {ready});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    *ready = stream::Ready(s) ? 1 : 0;
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamParameters(const VossFiltersStream* s, int32_t* kind, int32_t* period, int32_t* predict) {
    const VossFiltersStreamStatus status = CheckStream(s, {kind, period, predict});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    // Read once after all checks, so on an error none of the three outputs is written.
    const Parameters p = stream::ParametersOf(s);
    *kind = p.kind;
    *period = p.period;
    *predict = p.predict;
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamSavedSize(const VossFiltersStream* s, size_t* size) {
    const VossFiltersStreamStatus status = CheckStream(s, {size});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    *size = stream::SavedSize(s);
    return VOSSFILTERS_STREAM_OK;
}

VF_EXPORT VossFiltersStreamSave(const VossFiltersStream* s, void* bytes, size_t capacity, size_t* written) {
    const VossFiltersStreamStatus status = CheckStream(s, {bytes, written});
    if (status != VOSSFILTERS_STREAM_OK) return status;
    const std::size_t size = stream::SavedSize(s);
    // A capacity equal to the saved size is enough. One byte less returns the small-buffer status
    // with bytes and *written untouched; the size to provide comes from
    // VossFiltersStreamSavedSize.
    if (capacity < size) return VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER;
    stream::Save(s, static_cast<unsigned char*>(bytes));
    *written = size;
    return VOSSFILTERS_STREAM_OK;
}

// Gives the memory VossFiltersStreamRestoreInit will need, not the length of the saved bytes. The
// parameters come out of the saved bytes themselves, and only after CheckSaved has accepted them.
VF_EXPORT VossFiltersStreamRestoredSize(const void* bytes, size_t length, size_t* size) {
    if (bytes == nullptr || size == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    Parameters p{};
    const VossFiltersStreamStatus status = stream::CheckSaved(static_cast<const unsigned char*>(bytes), length, &p);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    return stream::SizeOf(p, size);
}

VF_EXPORT VossFiltersStreamRestoreInit(const void* bytes, size_t length, void* memory, size_t size,
                                       VossFiltersStream** out) {
    if (bytes == nullptr || memory == nullptr || out == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    const auto* saved = static_cast<const unsigned char*>(bytes);
    Parameters p{};
    // Must come first: it fills p, which InitFor then uses to size and open the stream, and it
    // rejects bad bytes before the caller's memory is touched.
    VossFiltersStreamStatus status = stream::CheckSaved(saved, length, &p);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    VossFiltersStream* made = nullptr;
    // Opens into a local pointer, so *out is not set until the saved state has been loaded.
    // Alignment, size and predict are checked in there.
    status = InitFor(p, memory, size, &made);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    // InitFor's own guard ended when it returned, so Load needs a new one.
    const FloatingPointEnvironment environment;
    stream::Load(saved, made);
    *out = made;
    return VOSSFILTERS_STREAM_OK;
}

// Same order as VossFiltersStreamRestoreInit (check, open, load, publish), but on the heap through
// CreateFor. The caller gets a stream to be released with VossFiltersStreamDestroy.
VF_EXPORT VossFiltersStreamRestore(const void* bytes, size_t length, VossFiltersStream** out) {
    if (bytes == nullptr || out == nullptr) return VOSSFILTERS_STREAM_ERROR_NULL;
    const auto* saved = static_cast<const unsigned char*>(bytes);
    Parameters p{};
    VossFiltersStreamStatus status = stream::CheckSaved(saved, length, &p);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    VossFiltersStream* made = nullptr;
    status = CreateFor(p, &made);
    if (status != VOSSFILTERS_STREAM_OK) return status;
    const FloatingPointEnvironment environment;
    stream::Load(saved, made);
    *out = made;
    return VOSSFILTERS_STREAM_OK;
}

// Returns string literals, which live as long as the program and must not be freed or changed. The
// result is never NULL: a value outside the listed ones gets the default text.
extern "C" VOSSFILTERS_STREAM_API const char* VOSSFILTERS_STREAM_CALL
VossFiltersStreamStatusText(VossFiltersStreamStatus status) {
    switch (status) {
        case VOSSFILTERS_STREAM_OK: return "ok";
        case VOSSFILTERS_STREAM_ERROR_NULL: return "null pointer";
        case VOSSFILTERS_STREAM_ERROR_ARGUMENT: return "invalid argument (predict below -1, negative count, or not an open stream)";
        case VOSSFILTERS_STREAM_ERROR_TOO_LARGE: return "state too large to represent";
        case VOSSFILTERS_STREAM_ERROR_NO_MEMORY: return "out of memory";
        case VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER: return "buffer too small";
        case VOSSFILTERS_STREAM_ERROR_ALIGNMENT: return "memory not aligned to 8 bytes";
        case VOSSFILTERS_STREAM_ERROR_MISMATCH: return "streams of different kinds or parameters";
        case VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM: return "not a saved stream";
        case VOSSFILTERS_STREAM_ERROR_VERSION: return "saved in another format version";
        case VOSSFILTERS_STREAM_ERROR_CORRUPT: return "saved stream is truncated, altered or inconsistent";
        case VOSSFILTERS_STREAM_ERROR_GROUP_CODE: return "group code below -1 or not below the number of groups";
        default: return "unknown status";
    }
}
