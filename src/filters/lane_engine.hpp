// The lanes' driver: many series at once, one series per vector lane. A
// group of series of one kind and order (band-pass; Voss predict 0; Voss of
// one order, whatever the periods) runs in Pack lanes (lanes.hpp) through the kernels of one series,
// instantiated with the Pack as their lane type: BasicBandPassStep and
// StepRange for the band-pass and predict 0, AdvanceIndex for the predictor.
// So every lane does the double operations of its series' batch call, in the
// same order, and gives the same bits.
//
// What differs per lane is held per lane: the band-pass coefficients, both
// band-pass values, the two inputs the next steps read, voss[i - 1] and the
// window of earlier predictor values (a lane's column of every slot). What
// the group shares is shared: the order, the gain and the weights.
//
// The driver, RunGroup, keeps every lane busy: a lane whose series ends takes
// the next one (longest first). A series enters its lane at its first
// stepped index, `first` (5, or order + 5): below it the batch call writes
// +0.0 and every value it keeps is +0.0, so the driver writes those zeros and
// starts the lane from a zero state. The series move on in chunks of up to
// kChunk indices: each chunk's inputs are gathered into a block of floats
// laid out index by index, lane by lane, the kernel runs the chunk, and its
// floats are scattered to the outputs. A chunk reads its inputs before any of
// its outputs is written, and its rows hold each input as the array holds it
// when a later step reads it: in place, the output that replaced it, so step
// i reads input[i - 2] after output[i - 2] was written, as the batch call
// does. Two rows before the chunk's carry the previous chunk's last two.
//
// The per-path configuration is lane_paths.hpp, the jobs, working memory
// and sinks lane_sinks.hpp, the moves between series and block
// lane_moves.hpp, and the kernels lane_kernels.hpp, which a file per path
// compiles (lane_chunks.hpp).
#ifndef VOSSFILTERS_FILTERS_LANE_ENGINE_HPP
#define VOSSFILTERS_FILTERS_LANE_ENGINE_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "band_pass.hpp"
#include "lane_chunks.hpp"
#include "lane_moves.hpp"
#include "lane_paths.hpp"
#include "lane_sinks.hpp"
#include "lanes.hpp"

#if VOSSFILTERS_LANES

namespace vossfilters {
namespace lanes {

// One group's run: Open takes its working memory, Reset gives it jobs,
// each Step refills the empty lanes and runs one chunk (false once no lane
// is busy), Close releases the memory.
template <bool Record>
class GroupRun {
public:
    bool Open(LanePath path, int kind, int vectors) noexcept {
        path_ = path;
        lanes = PathWidth(path) * vectors;
        first = FirstStepped(kind);
        order = kind > 0 ? kind : 0;
        const std::ptrdiff_t span = order > kChunk ? order : kChunk;
        capacity = order > 0 ? order + span : 0;

        // One block, 64-byte aligned: the fields, the weights, the window, the
        // chunk's floats and, recording, its doubles.
        constexpr std::ptrdiff_t kFields = 7;
        const std::ptrdiff_t weightDoubles = (order + 7) / 8 * 8;
        const std::ptrdiff_t doubles = kFields * lanes + weightDoubles + capacity * lanes +
                                       (kChunk + 1) * lanes /* 2 kChunk + 2 rows of floats */ +
                                       (Record ? 2 * kChunk * lanes : 0);
        block = std::malloc(static_cast<std::size_t>(doubles) * sizeof(double) + 64);
        if (block == nullptr) return false;
        base_ = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(block) + 63) & ~std::uintptr_t{63});
        double* base = base_;
        blockDoubles = doubles;
        double** const fields[] = {&g.inputGain, &g.feedback1, &g.feedback2, &g.bandPass1, &g.bandPass2,
                                   &g.voss1};
        for (double** field : fields) {
            *field = base;
            base += lanes;
        }
        g.inPlace = reinterpret_cast<std::int64_t*>(base);
        base += lanes;
        g.weights = base;
        base += weightDoubles;
        g.window = base;
        base += capacity * lanes;
        g.capacity = capacity;
        g.order = order;
        g.gain = (static_cast<double>(order) + 3.0) / 2.0;
        g.x = reinterpret_cast<float*>(base) + 2 * lanes;
        g.out = g.x + kChunk * lanes;
        base += (kChunk + 1) * lanes;
        g.bandPassOut = Record ? base : nullptr;
        g.valueOut = Record ? base + kChunk * lanes : nullptr;
        plain = ChunkFor<Record>(path, vectors, kind, kPlainChunk);
        inPlace = ChunkFor<Record>(path, vectors, kind, kInPlaceChunk);
        directFloats = directDoubles = nullptr;
        if constexpr (kDirectKernels) {
            directFloats = ChunkFor<Record>(path, vectors, kind, kDirectFloats);
            directDoubles = ChunkFor<Record>(path, vectors, kind, kDirectDoubles);
        }

        return true;
    }

    void Reset(const LaneJob* jobs, std::ptrdiff_t jobCount) noexcept {
        jobs_ = jobs;
        jobCount_ = jobCount;
        std::memset(base_, 0, static_cast<std::size_t>(blockDoubles) * sizeof(double));
        g.p = order;
        for (std::ptrdiff_t j = 0; j < order; ++j) {
            g.weights[j] = (static_cast<double>(j) + 1.0) / static_cast<double>(order);
        }
        for (std::ptrdiff_t k = 0; k < lanes; ++k) job[k] = -1;
        next = 0;
        rowsLeft_ = 0;
    }

    void Close() noexcept { std::free(block); }

    bool Step() noexcept {
        if constexpr (kDirectKernels && !Record) {
            if (rowsLeft_ > 0) return StepRows();
        }
        const LaneJob* const jobs = jobs_;
        const std::ptrdiff_t jobCount = jobCount_;
#if VOSSFILTERS_AVX
        const LanePath path = path_;  // only the wider paths have eights
#endif
        // Lanes k .. k + 3 all busy, with one input stride and type and one
        // output stride and type.
        auto Full = [&](std::ptrdiff_t k) {
            if (k + 4 > lanes) return false;
            for (std::ptrdiff_t r = k; r < k + 4; ++r) {
                if (job[r] < 0) return false;
                const LaneJob& a = jobs[job[r]];
                const LaneJob& b = jobs[job[k]];
                if (a.inputStride != b.inputStride || a.outputStride != b.outputStride ||
                    (a.input64 != nullptr) != (b.input64 != nullptr) ||
                    (a.output64 != nullptr) != (b.output64 != nullptr)) {
                    return false;
                }
            }
            return true;
        };
        // The chunk's inputs of lanes k .. k + W - 1 (W 4 or 8, a full quad or
        // two) from their arrays of T, and its outputs to them.
        auto GatherLanes = [&](auto* type, std::ptrdiff_t k, std::ptrdiff_t w, std::ptrdiff_t n) {
            using T = std::remove_const_t<std::remove_pointer_t<decltype(type)>>;
            const std::ptrdiff_t stride = jobs[job[k]].inputStride;
            const T* from[8];
            for (std::ptrdiff_t r = 0; r < w; ++r) {
                const LaneJob& a = jobs[job[k + r]];
                from[r] = JobInput<T>(a) + at[k + r] * stride;
            }
    #if VOSSFILTERS_AVX
            if (w == 8) {
                GatherEight<T>(from, g.x + k, lanes, n);
                return;
            }
    #endif
            GatherFour<T>(from, stride, g.x + k, lanes, n);
        };
        auto ScatterLanes = [&](auto* type, std::ptrdiff_t k, std::ptrdiff_t w, std::ptrdiff_t n) {
            using T = std::remove_pointer_t<decltype(type)>;
            const std::ptrdiff_t stride = jobs[job[k]].outputStride;
            T* to[8];
            for (std::ptrdiff_t r = 0; r < w; ++r) {
                const LaneJob& a = jobs[job[k + r]];
                to[r] = JobOutput<T>(a) + at[k + r] * stride;
            }
    #if VOSSFILTERS_AVX
            if (w == 8) {
                ScatterEight<T>(g.out + k, lanes, to, n);
                return;
            }
    #endif
            ScatterFour<T>(g.out + k, lanes, to, stride, n);
        };
        // The chunk runs on the caller's rows (kDirectFloats or kDirectDoubles)
        // when every lane is busy at one index, the lanes' series are adjacent
        // values of one row (series stride 1: a row-major time x series array)
        // in input and output alike, of one type and time stride; else 0.
        auto DirectMode = [&]() -> int {
            if constexpr (!kDirectKernels) return 0;
            if (job[0] < 0) return 0;
            const LaneJob& a = jobs[job[0]];
            if (!kRowsInPlaceKernels && InPlace(a)) return 0;
            const bool wide = a.input64 != nullptr;
            if (wide != (a.output64 != nullptr)) return 0;
            const auto in = wide ? reinterpret_cast<std::uintptr_t>(a.input64) : reinterpret_cast<std::uintptr_t>(a.input);
            const auto out =
                wide ? reinterpret_cast<std::uintptr_t>(a.output64) : reinterpret_cast<std::uintptr_t>(a.output);
            const std::uintptr_t size = wide ? sizeof(double) : sizeof(float);
            for (std::ptrdiff_t k = 1; k < lanes; ++k) {
                if (job[k] < 0 || at[k] != at[0]) return 0;
                const LaneJob& b = jobs[job[k]];
                if (b.inputStride != a.inputStride || b.outputStride != a.outputStride) return 0;
                const auto step = static_cast<std::uintptr_t>(k) * size;
                if (wide ? (reinterpret_cast<std::uintptr_t>(b.input64) != in + step ||
                               reinterpret_cast<std::uintptr_t>(b.output64) != out + step)
                            : (b.input64 != nullptr || b.output64 != nullptr ||
                               reinterpret_cast<std::uintptr_t>(b.input) != in + step ||
                               reinterpret_cast<std::uintptr_t>(b.output) != out + step)) {
                    return 0;
                }
            }
            return wide ? kDirectDoubles : kDirectFloats;
        };
        // Empty lanes take the next series, at its first stepped index.
        std::ptrdiff_t active = 0;
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0 && next < jobCount) {
                const LaneJob& s = jobs[next];
                job[k] = next++;
                at[k] = first;
                for (std::ptrdiff_t i = 0; i < first; ++i) OutputValue(s, i, 0.0f);
                if constexpr (Record) {
                    for (std::ptrdiff_t i = 0; i < first; ++i) s.bandPassOut[i] = s.valueOut[i] = 0.0;
                }
                const BandPassStep step(ComputeBandPassCoefficients(s.period));
                g.inputGain[k] = step.inputGain();
                g.feedback1[k] = step.feedback1();
                g.feedback2[k] = step.feedback2();
                g.bandPass1[k] = g.bandPass2[k] = g.voss1[k] = 0.0;
                // Read after the zeros are written: in place, those zeros.
                g.x[-2 * lanes + k] = InputValue(s, first - 2);
                g.x[-lanes + k] = InputValue(s, first - 1);
                g.inPlace[k] = InPlace(s) ? -1 : 0;
                for (std::ptrdiff_t slot = g.p - order; slot < g.p; ++slot) g.window[slot * lanes + k] = 0.0;
            }
            if (job[k] >= 0) ++active;
        }
        if (active == 0) return false;

        std::ptrdiff_t n = kChunk;
        bool anyInPlace = false;
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0) continue;
            const std::ptrdiff_t left = jobs[job[k]].count - at[k];
            if (left < n) n = left;
            anyInPlace = anyInPlace || g.inPlace[k] != 0;
        }
        if (order > 0 && g.p + n > capacity) {
            // The window's last order slots to its start.
            std::memmove(g.window, g.window + (g.p - order) * lanes,
                         static_cast<std::size_t>(order * lanes) * sizeof(double));
            g.p = order;
        }
        if (const int mode = kDirectKernels ? DirectMode() : 0; kDirectKernels && mode != 0) {
            // The fewest values any lane has left after the chunk.
            std::ptrdiff_t left = PTRDIFF_MAX;
            RunRowsChunk(mode, n);
            for (std::ptrdiff_t k = 0; k < lanes; ++k) {
                const LaneJob& s = jobs[job[k]];
                if constexpr (Record) {
                    for (std::ptrdiff_t t = 0; t < n; ++t) {
                        s.bandPassOut[at[k] + t] = g.bandPassOut[t * lanes + k];
                        s.valueOut[at[k] + t] = g.valueOut[t * lanes + k];
                    }
                }
                at[k] += n;
                if (s.count - at[k] < left) left = s.count - at[k];
            }
            if (!Record && left > 0) {
                // Every lane goes on: the next chunks run on the rows too
                // (StepRows), until the first lane's series ends.
                rowsMode_ = mode;
                rowsLeft_ = left;
                return true;
            }
            LeaveRows();
            return true;
        }
        bool full[kMaxLanes / 4 + 1];
        for (std::ptrdiff_t k = 0; k < lanes; k += 4) full[k / 4] = Full(k);
        // Eights of full quads of stride 1, on the wider paths.
#if VOSSFILTERS_AVX
        bool eightIn[kMaxLanes / 8 + 1] = {}, eightOut[kMaxLanes / 8 + 1] = {};
        if (path != LanePath::kSse2) {
            for (std::ptrdiff_t k = 0; k + 8 <= lanes; k += 8) {
                if (!full[k / 4] || !full[k / 4 + 1]) continue;
                const LaneJob& a = jobs[job[k]];
                const LaneJob& b = jobs[job[k + 4]];
                eightIn[k / 8] = a.inputStride == 1 && b.inputStride == 1 &&
                                 (a.input64 != nullptr) == (b.input64 != nullptr);
                eightOut[k / 8] = a.outputStride == 1 && b.outputStride == 1 &&
                                  (a.output64 != nullptr) == (b.output64 != nullptr);
            }
        }
#endif
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0) continue;
            const LaneJob& s = jobs[job[k]];
            std::ptrdiff_t w = 0;
#if VOSSFILTERS_AVX
            if (k % 8 == 0 && eightIn[k / 8]) w = 8;
#endif
            if (w == 0 && k % 4 == 0 && full[k / 4]) w = 4;
            if (w > 0) {
                if constexpr (kLaneDoubles) {
                    if (s.input64 != nullptr) {
                        GatherLanes(static_cast<const double*>(nullptr), k, w, n);
                        k += w - 1;
                        continue;
                    }
                }
                GatherLanes(static_cast<const float*>(nullptr), k, w, n);
                k += w - 1;
                continue;
            }
            for (std::ptrdiff_t t = 0; t < n; ++t) g.x[t * lanes + k] = InputValue(s, at[k] + t);
        }
        if constexpr (kDirectKernels) {
            // The plain kernel is the one on rows of floats (Variant).
            g.directIn = g.x;
            g.directInStride = lanes;
            g.directOut = g.out;
            g.directOutStride = lanes;
        }
        (anyInPlace ? inPlace : plain)(g, n);
        // The chunk's last two rows are what the next chunk's first steps
        // read as input[i - 2] and input[i - 1].
        std::memmove(g.x - 2 * lanes, g.x + (n - 2) * lanes, static_cast<std::size_t>(2 * lanes) * sizeof(float));
        g.p += order > 0 ? n : 0;
        for (std::ptrdiff_t k = 0; k + 4 <= lanes; k += 4) {
            if (!full[k / 4]) continue;
            std::ptrdiff_t w = 4;
#if VOSSFILTERS_AVX
            if (k % 8 == 0 && eightOut[k / 8]) w = 8;
#endif
            bool done = false;
            if constexpr (kLaneDoubles) {
                if (jobs[job[k]].output64 != nullptr) {
                    ScatterLanes(static_cast<double*>(nullptr), k, w, n);
                    done = true;
                }
            }
            if (!done) ScatterLanes(static_cast<float*>(nullptr), k, w, n);
            k += w - 4;
        }
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            if (job[k] < 0) continue;
            const LaneJob& s = jobs[job[k]];
            if (!full[k / 4]) {
                for (std::ptrdiff_t t = 0; t < n; ++t) OutputValue(s, at[k] + t, g.out[t * lanes + k]);
            }
            if constexpr (Record) {
                for (std::ptrdiff_t t = 0; t < n; ++t) {
                    s.bandPassOut[at[k] + t] = g.bandPassOut[t * lanes + k];
                    s.valueOut[at[k] + t] = g.valueOut[t * lanes + k];
                }
            }
            at[k] += n;
            if (at[k] == s.count) Retire(k);
        }
        return true;
    }

private:
    // One chunk of n indices of every lane on the caller's rows (mode
    // kDirectFloats or kDirectDoubles), from the lanes' next index.
    void RunRowsChunk(int mode, std::ptrdiff_t n) noexcept {
        const LaneJob& a = jobs_[job[0]];
        if (mode == kDirectDoubles) {
            g.directIn = a.input64 + at[0] * a.inputStride;
            g.directOut = a.output64 + at[0] * a.outputStride;
        } else {
            g.directIn = a.input + at[0] * a.inputStride;
            g.directOut = a.output + at[0] * a.outputStride;
        }
        g.directInStride = a.inputStride;
        g.directOutStride = a.outputStride;
        g.directStream = StreamOutput(a, mode == kDirectDoubles ? sizeof(double) : sizeof(float));
        (mode == kDirectDoubles ? directDoubles : directFloats)(g, n);
        g.p += order > 0 ? n : 0;
    }

    // Whether rows of values of `size` bytes go out by non-temporal stores:
    // rows of doubles on 64-bit builds (kWideRows), where the output is
    // larger than kStreamBytes (no cache holds it, so
    // reading its lines in before writing them only doubles its traffic),
    // not the input (in place, each output was just read), and its rows and
    // the group's part of each are 16-byte aligned.
    bool StreamOutput(const LaneJob& a, std::size_t size) const noexcept {
        if (!kStreamRows || !kWideRows || size != sizeof(double) || InPlace(a)) return false;
        const std::ptrdiff_t stride = a.outputStride < 0 ? -a.outputStride : a.outputStride;
        if (static_cast<double>(a.count) * static_cast<double>(stride) * static_cast<double>(size) <
            static_cast<double>(kStreamBytes)) {
            return false;
        }
        const auto address = reinterpret_cast<std::uintptr_t>(g.directOut);
        return address % 16 == 0 && (static_cast<std::size_t>(stride) * size) % 16 == 0;
    }

    // The next chunk of a run on the rows, where the last chunk ran on them
    // and no lane's series has ended since: every lane busy, at one index,
    // the rows' layout unchanged, rowsLeft_ values left in the shortest.
    bool StepRows() noexcept {
        const std::ptrdiff_t n = rowsLeft_ < kChunk ? rowsLeft_ : kChunk;
        if (order > 0 && g.p + n > capacity) {
            std::memmove(g.window, g.window + (g.p - order) * lanes,
                         static_cast<std::size_t>(order * lanes) * sizeof(double));
            g.p = order;
        }
        RunRowsChunk(rowsMode_, n);
        for (std::ptrdiff_t k = 0; k < lanes; ++k) at[k] += n;
        rowsLeft_ -= n;
        if (rowsLeft_ == 0) LeaveRows();
        return true;
    }

    // After the rows' last chunk: the block's two rows before its first hold
    // what the arrays now hold (in place, the outputs), for a next chunk
    // through the block, and the lanes whose series are done retire.
    void LeaveRows() noexcept {
        rowsLeft_ = 0;
        for (std::ptrdiff_t k = 0; k < lanes; ++k) {
            const LaneJob& s = jobs_[job[k]];
            g.x[-2 * lanes + k] = InputValue(s, at[k] - 2);
            g.x[-lanes + k] = InputValue(s, at[k] - 1);
            if (at[k] == s.count) Retire(k);
        }
    }

    // A lane whose series is done runs zeros until it takes another one.
    void Retire(std::ptrdiff_t k) noexcept {
        job[k] = -1;
        g.inputGain[k] = g.feedback1[k] = g.feedback2[k] = 0.0;
        g.bandPass1[k] = g.bandPass2[k] = g.voss1[k] = 0.0;
        g.inPlace[k] = 0;
        for (std::ptrdiff_t t = -2; t < kChunk; ++t) g.x[t * lanes + k] = 0.0f;
        for (std::ptrdiff_t slot = 0; slot < capacity; ++slot) g.window[slot * lanes + k] = 0.0;
    }

    LanePath path_ = LanePath::kSse2;
    const LaneJob* jobs_ = nullptr;
    std::ptrdiff_t jobCount_ = 0;
    std::ptrdiff_t lanes = 0, first = 0, order = 0, capacity = 0, blockDoubles = 0;
    void* block = nullptr;
    double* base_ = nullptr;
    GroupMemory g{};
    ChunkFn plain = nullptr, inPlace = nullptr, directFloats = nullptr, directDoubles = nullptr;
    std::ptrdiff_t job[kMaxLanes] = {};  // the lane's job, or -1
    std::ptrdiff_t at[kMaxLanes] = {};   // its next index
    std::ptrdiff_t next = 0;
    int rowsMode_ = 0;             // of a run of chunks on the rows (StepRows)
    std::ptrdiff_t rowsLeft_ = 0;  // its shortest series' values left; 0: none
};

// Runs jobs[0 .. jobCount) of one kind (kBandPassKind, or VossKind(order)),
// each with count > FirstStepped(kind) (and of floats where not
// kLaneDoubles), in lanes of `path` (one that PathUsable; kBest picks the
// widest). Returns false, having written nothing, when the working memory
// cannot be had. jobs are taken in the order given (longest first keeps the
// lanes busiest).
// `rows`: the jobs are rows of adjacent series (RunRows), band-pass or
// predict 0, whose groups take the vectors of rows.
template <bool Record>
bool RunGroup(LanePath path, int kind, const LaneJob* jobs, std::ptrdiff_t jobCount, bool rows = false) noexcept {
    if (path == LanePath::kBest) path = BestPath();
    if (!PathUsable(path)) path = LanePath::kSse2;
    GroupRun<Record> run;
    if (!run.Open(path, kind, GroupVectors(path, kind, jobCount, rows && kind < 0))) return false;
    run.Reset(jobs, jobCount);
    while (run.Step()) {
    }
    run.Close();
    return true;
}

// The longest order run by RunRows' interleaved groups (beyond it the
// groups' windows would crowd the rows out of the cache, and the arithmetic
// outweighs the memory anyway), and the bytes of a tile's rows per chunk
// (1 MiB: 512 series of doubles a tile, a row of 4 KiB whole, so that a
// large array's rows are walked nearly in order; 0.59 against 0.64 ns a
// value with 256 KiB for 512 x 10^5 doubles on an AMD EPYC Zen 5).
inline constexpr std::ptrdiff_t kRowsLongestOrder = 9;
inline constexpr std::ptrdiff_t kTileBytes = 1024 * 1024;

// RunGroup for the series of rows of adjacent series, all of one count and
// value type (a row-major time x series array wider than a group): the
// groups of a tile of series (kTileBytes of each array per chunk) take
// their chunks in turn, so that each stretch of rows is read and written
// whole while it is in cache, rather than walked once a group with most of
// each row unused. Every lane does what it does in RunGroup. Returns false,
// having written nothing, when the working memory cannot be had.
template <bool Record>
bool RunRows(LanePath path, int kind, const LaneJob* jobs, std::ptrdiff_t jobCount) noexcept {
    if (path == LanePath::kBest) path = BestPath();
    if (!PathUsable(path)) path = LanePath::kSse2;
    const int vectors = GroupVectors(path, kind, jobCount, true);
    const std::ptrdiff_t lanes = PathWidth(path) * vectors;
    const std::ptrdiff_t groups = (jobCount + lanes - 1) / lanes;
    if (groups < 2 || kind > kRowsLongestOrder) return RunGroup<Record>(path, kind, jobs, jobCount, true);
    const std::ptrdiff_t valueBytes = jobs[0].input64 != nullptr ? 8 : 4;
    std::ptrdiff_t tile = kTileBytes / (kChunk * valueBytes * lanes);
    if (tile < 1) tile = 1;
    if (tile > groups) tile = groups;
    if (tile < 2) return RunGroup<Record>(path, kind, jobs, jobCount, true);
    auto* const runs = static_cast<GroupRun<Record>*>(std::malloc(static_cast<std::size_t>(tile) * sizeof(GroupRun<Record>)));
    if (runs == nullptr) return false;
    std::ptrdiff_t opened = 0;
    for (; opened < tile; ++opened) {
        new (&runs[opened]) GroupRun<Record>();
        if (!runs[opened].Open(path, kind, vectors)) break;
    }
    const bool done = opened == tile;
    for (std::ptrdiff_t t0 = 0; done && t0 < groups; t0 += tile) {
        const std::ptrdiff_t here = groups - t0 < tile ? groups - t0 : tile;
        for (std::ptrdiff_t u = 0; u < here; ++u) {
            const std::ptrdiff_t from = (t0 + u) * lanes;
            runs[u].Reset(jobs + from, jobCount - from < lanes ? jobCount - from : lanes);
        }
        for (bool busy = true; busy;) {
            busy = false;
            for (std::ptrdiff_t u = 0; u < here; ++u) busy = runs[u].Step() || busy;
        }
    }
    for (std::ptrdiff_t u = 0; u < opened; ++u) runs[u].Close();
    std::free(runs);
    return done;
}

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_ENGINE_HPP
