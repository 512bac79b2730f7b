// The floors (floors.cpp, lane_floor.cpp) as a WebAssembly module of their
// own, for bench/wasm_timing.mjs: the band-pass recursion alone on one
// series, beside which the module's entry points are read, and the lane
// floors in WebAssembly SIMD's two lanes, beside which its many-series calls
// are. Not part of the package.
#include <cstdint>
#include <new>

#include "baselines.hpp"

extern "C" {

// The one-series floor: the band-pass recursion alone.
__attribute__((used)) void FloorRun(const float* input, std::int32_t period, std::int32_t count, float* output) {
    baseline::FloorBandPass(input, period, count, output);
}

// The coefficients of every lane for `period` (the band-pass's, and those
// of predict 1), for LaneFloorRun; null where there is no memory.
__attribute__((used)) baseline::LaneCoefficients* LaneFloorCoefficients(std::int32_t period) {
    auto* c = new (std::nothrow) baseline::LaneCoefficients;
    if (c) baseline::FillLaneCoefficients(period, *c);
    return c;
}

// One group of 2 * vectors lanes, `count` indices: kind 0 the band-pass, 1
// predict 1, 2 and 3 the same with the inputs carried (LaneFloorKind). 0
// where there is no such floor.
__attribute__((used)) std::int32_t LaneFloorRun(std::int32_t kind, std::int32_t vectors, const float* x,
                                                std::int32_t count, const baseline::LaneCoefficients* c,
                                                float* out) {
    if (kind < 0 || kind > 3) return 0;
    const auto k = static_cast<baseline::LaneFloorKind>(kind);
    return baseline::LaneFloor(k, 2, vectors, x, count, *c, out) ? 1 : 0;
}

}  // extern "C"
