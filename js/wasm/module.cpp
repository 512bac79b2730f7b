// The WebAssembly module holds the entry points of vossfilters.h and
// vossfilters_stream.h, exported as they are (js/wasm/CMakeLists.txt lists
// them), and the allocator the JavaScript side uses for the series it copies
// in and out. The module has no code of its own: this file only holds the
// exports to the headers' pointer types, so that a change of signature the
// JavaScript side would not see fails the build here.
#include "vossfilters.h"
#include "vossfilters_stream.h"

namespace {
[[maybe_unused]] constexpr VossFiltersWideBandPassFilterFn kWideBandPassFilter = WideBandPassFilter;
[[maybe_unused]] constexpr VossFiltersVossFn kVoss = Voss;
[[maybe_unused]] constexpr VossFiltersStreamUpdateFn kUpdate = VossFiltersStreamUpdate;
[[maybe_unused]] constexpr VossFiltersStreamUpdateManyFn kUpdateMany = VossFiltersStreamUpdateMany;
}  // namespace
