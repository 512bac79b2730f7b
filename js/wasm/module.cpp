// The WebAssembly module holds the entry points of vossfilters.h and
// vossfilters_stream.h, exported as they are (js/wasm/CMakeLists.txt lists
// them), and the allocator the JavaScript side uses for the series it copies
// in and out. The module has no code of its own: this file only holds the
// exports to the headers' pointer types, so that a change of signature the
// JavaScript side would not see fails the build here, and the layout of a
// call of a batch, which the JavaScript side writes field by field.
#include <cstddef>

#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {
[[maybe_unused]] constexpr VossFiltersWideBandPassFilterFn kWideBandPassFilter = WideBandPassFilter;
[[maybe_unused]] constexpr VossFiltersVossFn kVoss = Voss;
[[maybe_unused]] constexpr VossFiltersStreamUpdateFn kUpdate = VossFiltersStreamUpdate;
[[maybe_unused]] constexpr VossFiltersStreamUpdateManyFn kUpdateMany = VossFiltersStreamUpdateMany;
[[maybe_unused]] constexpr VossFiltersStreamStatus (*kRunCalls)(VossFiltersCall *, int32_t) = VossFiltersRunCalls;

// js/src/vossfilters.js: CALL_BYTES and the fields at these 4-byte slots.
static_assert(sizeof(VossFiltersCall) == 32, "a call is 8 slots of 4 bytes");
static_assert(offsetof(VossFiltersCall, input) == 0 && offsetof(VossFiltersCall, output) == 4 &&
                  offsetof(VossFiltersCall, kind) == 8 && offsetof(VossFiltersCall, period) == 12 &&
                  offsetof(VossFiltersCall, predict) == 16 && offsetof(VossFiltersCall, count) == 20 &&
                  offsetof(VossFiltersCall, status) == 24 && offsetof(VossFiltersCall, values) == 28,
              "the fields of a call at the slots the JavaScript side writes");
}  // namespace
