// vossfilters_stream.hpp: a header-only owner of a VossFiltersStream, for
// C++11 and later (vossfilters_stream.h states the contract). Move-only: a
// copy is made with copy(), explicitly. Every operation that can fail returns
// the library's status, or sets it through an optional pointer; a stream that
// failed to open is empty (false), and an empty stream's operations give
// VOSSFILTERS_STREAM_ERROR_NULL. Nothing throws but save(), whose vector
// allocates as any std::vector does.
//
//   vossfilters::Stream voss = vossfilters::Stream::Voss(20, 1);
//   if (!voss) { ... }
//   float value;
//   voss.update(price, value);
#ifndef VOSSFILTERS_STREAM_HPP
#define VOSSFILTERS_STREAM_HPP

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "vossfilters_stream.h"

namespace vossfilters {

class Stream {
public:
    using Status = VossFiltersStreamStatus;

    Stream() noexcept = default;
    ~Stream() { reset_handle(); }
    Stream(Stream&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Stream& operator=(Stream&& other) noexcept {
        if (this != &other) {
            reset_handle();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The band-pass of WideBandPassFilter(input, period, ...).
    static Stream WideBandPass(std::int32_t period, Status* status = nullptr) noexcept {
        Stream s;
        Report(status, VossFiltersWideBandPassStreamCreate(period, &s.handle_));
        return s;
    }
    // The predictor of Voss(input, period, predict, ...).
    static Stream Voss(std::int32_t period, std::int32_t predict, Status* status = nullptr) noexcept {
        Stream s;
        Report(status, VossFiltersVossStreamCreate(period, predict, &s.handle_));
        return s;
    }
    // A stream saved with save(), on this or any other build.
    static Stream Restore(const void* bytes, std::size_t length, Status* status = nullptr) noexcept {
        Stream s;
        Report(status, VossFiltersStreamRestore(bytes, length, &s.handle_));
        return s;
    }
    static Stream Restore(const std::vector<unsigned char>& bytes, Status* status = nullptr) noexcept {
        return Restore(bytes.data(), bytes.size(), status);
    }

    explicit operator bool() const noexcept { return handle_ != nullptr; }
    VossFiltersStream* handle() const noexcept { return handle_; }

    // A new stream that goes on exactly as this one; empty on failure.
    Stream copy(Status* status = nullptr) const noexcept {
        Stream s;
        Report(status, VossFiltersStreamClone(handle_, &s.handle_));
        return s;
    }

    Status update(float value, float& result) noexcept { return VossFiltersStreamUpdate(handle_, value, &result); }
    Status update(const float* input, std::int32_t count, float* output) noexcept {
        return VossFiltersStreamUpdateMany(handle_, input, count, output);
    }
    Status peek(float value, float& result) noexcept { return VossFiltersStreamPeek(handle_, value, &result); }
    Status reset() noexcept { return VossFiltersStreamReset(handle_); }

    // The values fed so far (0 for an empty stream).
    std::int64_t count() const noexcept {
        std::int64_t n = 0;
        return VossFiltersStreamCount(handle_, &n) == VOSSFILTERS_STREAM_OK ? n : 0;
    }
    // Whether the warm-up is over (false for an empty stream).
    bool ready() const noexcept {
        std::int32_t r = 0;
        return VossFiltersStreamReady(handle_, &r) == VOSSFILTERS_STREAM_OK && r != 0;
    }

    // The saved bytes; empty on failure.
    std::vector<unsigned char> save(Status* status = nullptr) const {
        std::size_t size = 0;
        Status s = VossFiltersStreamSavedSize(handle_, &size);
        std::vector<unsigned char> bytes;
        if (s == VOSSFILTERS_STREAM_OK) {
            bytes.resize(size);
            s = VossFiltersStreamSave(handle_, bytes.data(), bytes.size(), &size);
            if (s != VOSSFILTERS_STREAM_OK) bytes.clear();
        }
        Report(status, s);
        return bytes;
    }

    static const char* describe(Status status) noexcept { return VossFiltersStreamStatusText(status); }

private:
    static void Report(Status* to, Status status) noexcept {
        if (to != nullptr) *to = status;
    }
    void reset_handle() noexcept {
        if (handle_ != nullptr) (void)VossFiltersStreamDestroy(handle_);
        handle_ = nullptr;
    }

    VossFiltersStream* handle_ = nullptr;
};

// A long table by group (VossFiltersRunGrouped, whose contract
// vossfilters_stream.h states): each group's rows one series, every
// column, with each of `settings` periods (and predicts, for Voss).
inline VossFiltersStreamStatus RunGrouped(const VossFiltersGroups& table, std::int32_t kind,
                                          const std::int32_t* periods, const std::int32_t* predicts,
                                          std::int32_t settings) noexcept {
    return VossFiltersRunGrouped(&table, kind, periods, predicts, settings);
}

// One column of `rows` floats or doubles, contiguous, by group with one
// setting (predict is not read for the band-pass): output[r] for input[r].
// output may be input. flags: VOSSFILTERS_GROUPS_*.
template <typename In, typename Out>
inline VossFiltersStreamStatus RunGrouped(std::int32_t kind, std::int32_t period, std::int32_t predict,
                                          const std::int32_t* codes, std::int32_t groups, const In* input,
                                          std::int64_t rows, Out* output, std::int32_t flags = 0) noexcept {
    static_assert(std::is_same<In, float>::value || std::is_same<In, double>::value, "float or double input");
    static_assert(std::is_same<Out, float>::value || std::is_same<Out, double>::value, "float or double output");
    VossFiltersGroups table{};
    table.rows = rows;
    table.codes = codes;
    table.groups = groups;
    table.firstGroup = 0;
    table.endGroup = groups;
    table.values = (std::is_same<In, double>::value ? VOSSFILTERS_INPUT_FLOAT64 : 0) |
                   (std::is_same<Out, double>::value ? VOSSFILTERS_OUTPUT_FLOAT64 : 0);
    table.flags = flags;
    table.columns = 1;
    table.input = input;
    table.inputRowStride = 1;
    table.output = output;
    table.outputRowStride = 1;
    return VossFiltersRunGrouped(&table, kind, &period, &predict, 1);
}

}  // namespace vossfilters

#endif
