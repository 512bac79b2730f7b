// What a chunk of a group reads and writes: the series a group runs (LaneJob,
// floats or doubles, any strides), the group's working memory (GroupMemory:
// the lanes' state, the window, the chunk's block of floats), and the
// kernels' inputs and sinks for each way a chunk is laid out: the group's
// block of floats, index by index and lane by lane (LaneIo, LaneSink), or
// the caller's own rows of floats or doubles (DirectIo, DirectSink). Step t
// of a chunk reads its input at rows t and t - 2 and its sink writes row t;
// in place, the block's row t takes what the array now holds there.
#ifndef VOSSFILTERS_FILTERS_LANE_SINKS_HPP
#define VOSSFILTERS_FILTERS_LANE_SINKS_HPP

#include <cstddef>
#include <cstdint>

#include "lanes.hpp"

#if VOSSFILTERS_LANES

namespace vossfilters {
namespace lanes {

// One series of a group. input[i * inputStride] is value i (strides in
// values); its output likewise. bandPassOut and valueOut, when the group
// records (the tests), get the doubles the batch call's sink would. A
// series of doubles has input64 (then input is NULL) or output64 (then
// output is NULL), or both: each double input is rounded to a float as a
// cast does, and each float result is widened exactly, so the series gives
// the bits of its floats' batch call, widened.
struct LaneJob {
    const float* input;
    std::ptrdiff_t inputStride;
    float* output;
    std::ptrdiff_t outputStride;
    double* bandPassOut;
    double* valueOut;
    std::int32_t period;
    std::ptrdiff_t count;  // > first index stepped
    const double* input64 = nullptr;
    double* output64 = nullptr;
};

// Value i of a job's input, as the float its batch call reads.
inline float InputValue(const LaneJob& s, std::ptrdiff_t i) noexcept {
    return s.input64 != nullptr ? static_cast<float>(s.input64[i * s.inputStride]) : s.input[i * s.inputStride];
}
inline void OutputValue(const LaneJob& s, std::ptrdiff_t i, float value) noexcept {
    if (s.output64 != nullptr) {
        s.output64[i * s.outputStride] = static_cast<double>(value);
    } else {
        s.output[i * s.outputStride] = value;
    }
}
// The job's arrays as arrays of T (that of their type).
template <typename T>
inline const T* JobInput(const LaneJob& s) noexcept {
    if constexpr (sizeof(T) == sizeof(double)) {
        return s.input64;
    } else {
        return s.input;
    }
}
template <typename T>
inline T* JobOutput(const LaneJob& s) noexcept {
    if constexpr (sizeof(T) == sizeof(double)) {
        return s.output64;
    } else {
        return s.output;
    }
}
// Whether the job's input is its output (one array, one type, one stride).
inline bool InPlace(const LaneJob& s) noexcept {
    if (s.inputStride != s.outputStride) return false;
    if (s.input64 != nullptr || s.output64 != nullptr) return s.input64 == s.output64;
    return s.input == s.output;
}

// A group's working memory: kLanes doubles a field, the window's slots of
// kLanes doubles, and the chunk's floats, index by index.
struct GroupMemory {
    double* inputGain;
    double* feedback1;
    double* feedback2;
    double* bandPass1;
    double* bandPass2;
    double* voss1;  // voss[i - 1]
    std::int64_t* inPlace;  // all bits set where the lane's input is its output
    double* weights;
    double* window;
    std::ptrdiff_t capacity;  // slots
    std::ptrdiff_t p;         // the slot of the chunk's first index
    std::ptrdiff_t order;
    double gain;
    float* x;    // kChunk x kLanes inputs, after two rows of what the
                 // chunk's first steps read as input[i - 2] and input[i - 1]
    float* out;  // kChunk x kLanes outputs
    double* bandPassOut;  // recording: kChunk x kLanes each
    double* valueOut;
    // A chunk on the caller's rows (kDirectFloats, kDirectDoubles): lane k's
    // value of the chunk's index t at directIn[t * directInStride + k], its
    // output likewise.
    const void* directIn;
    std::ptrdiff_t directInStride;
    void* directOut;
    std::ptrdiff_t directOutStride;
    bool directStream;  // not in place: the output rows by non-temporal stores
};

// How a chunk's kernel reads and writes: the group's block of floats (with
// or without series in place), or the caller's rows of floats or doubles.
inline constexpr int kPlainChunk = 0;
inline constexpr int kInPlaceChunk = 1;
inline constexpr int kDirectFloats = 2;
inline constexpr int kDirectDoubles = 3;

// The kernels carry the inputs a step differences, widened, in registers:
// step t reads row t and widens it once, takes x[t - 2] from the register
// that step t - 2 filled, and keeps x[t] for step t + 2 (in place, what the
// array holds there once its output is written: that output, rounded and
// widened again). Two rows before the chunk's give the first two steps
// theirs (ReadCarried), and the chunk's last two are left in registers for
// the next chunk's (see each Io's Finish).
template <typename P>
struct Carried {
    P earlier, later;  // x[t - 2] and x[t - 1], widened, before step t

    // x[t] - x[t - 2], with x[t] = current, which step t + 2 takes.
    P Difference(P current) noexcept {
        Keep(current);
        const P difference = current - earlier;
        earlier = later;
        later = current;
        return difference;
    }
};

// The kernels' input and sink on the group's block of floats: step t of a
// chunk reads row t of x; the sink rounds the value to out[t] (and records),
// and in place makes what the array now holds at that index the input the
// step after next reads. Finish leaves the chunk's last two inputs in the
// block's last two rows, for the next chunk's first steps.
template <typename P, bool InPlace, bool Record>
struct LaneIo {
    float* x;
    float* out;
    double* bandPassOut;
    double* valueOut;
    LaneMask<P> inPlace;
    Carried<P> carried;

    void Start() noexcept {
        carried.earlier = LoadFloats<P>(x - 2 * P::kLanes);
        carried.later = LoadFloats<P>(x - P::kLanes);
    }
    void Finish(std::ptrdiff_t n) noexcept {
        StoreFloats(x + (n - 2) * P::kLanes, carried.earlier);
        StoreFloats(x + (n - 1) * P::kLanes, carried.later);
    }
};

template <typename P, bool InPlace, bool Record>
inline P InputDifference(LaneIo<P, InPlace, Record>* const& io, std::ptrdiff_t t) noexcept {
    return io->carried.Difference(LoadFloats<P>(io->x + t * P::kLanes));
}

template <typename P, bool InPlace, bool Record>
struct LaneSink {
    LaneIo<P, InPlace, Record>* io;
    void operator()(std::ptrdiff_t t, const P& bandPass, const P& value) const noexcept {
        if constexpr (Record) {
            StorePack(io->bandPassOut + t * P::kLanes, bandPass);
            StorePack(io->valueOut + t * P::kLanes, value);
        }
        if constexpr (InPlace) {
            P back;
            StoreFloats(io->out + t * P::kLanes, value, back);
            io->carried.later = Select(io->inPlace, back, io->carried.later);
        } else {
            StoreFloats(io->out + t * P::kLanes, value);
        }
    }
};

// The kernels' input and sink on the caller's rows of T: step t reads row t
// where it is, and the sink writes row t of the output; each lane reads and
// writes its own column only. InPlace (every lane, or none: the rows' lanes
// are adjacent series of one array): the input step t + 2 takes is the
// output written at t, rounded and widened as the array holds it. The next
// chunk starts from the rows in memory again (nothing to finish).
template <typename P, typename T, bool InPlace, bool Stream, bool Record>
struct DirectIo {
    const T* x;
    std::ptrdiff_t xStride;
    T* out;
    std::ptrdiff_t outStride;
    double* bandPassOut;
    double* valueOut;
    Carried<P> carried;

    void Start() noexcept {
        carried.earlier = LoadRow<P>(x - 2 * xStride);
        carried.later = LoadRow<P>(x - xStride);
    }
    void Finish(std::ptrdiff_t) noexcept {
        if constexpr (Stream) StreamFence();
    }
};

template <typename P, typename T, bool InPlace, bool Stream, bool Record>
inline P InputDifference(DirectIo<P, T, InPlace, Stream, Record>* const& io, std::ptrdiff_t t) noexcept {
    return io->carried.Difference(LoadRow<P>(io->x + t * io->xStride));
}

template <typename P, typename T, bool InPlace, bool Stream, bool Record>
struct DirectSink {
    DirectIo<P, T, InPlace, Stream, Record>* io;
    void operator()(std::ptrdiff_t t, const P& bandPass, const P& value) const noexcept {
        if constexpr (Record) {
            StorePack(io->bandPassOut + t * P::kLanes, bandPass);
            StorePack(io->valueOut + t * P::kLanes, value);
        }
        if constexpr (InPlace) {
            StoreRow<P>(io->out + t * io->outStride, value, io->carried.later);
        } else if constexpr (Stream) {
            StreamRow<P>(io->out + t * io->outStride, value);
        } else {
            StoreRow<P>(io->out + t * io->outStride, value);
        }
    }
};

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_SINKS_HPP
