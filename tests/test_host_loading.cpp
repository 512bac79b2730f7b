// Loads the shared library by file name at run time, as a host does, finds the
// two entry points by name and calls them. Nothing here links the library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vossfilters.h"

#include "reference_filters.hpp"
#include "reference_vectors.hpp"
#include "test_series.hpp"

namespace {

// The header's pointer types, as a host uses them.
using WideBandPassFn = VossFiltersWideBandPassFilterFn;
using VossFn = VossFiltersVossFn;

using reference_vectors::LibraryPath;

// googletest builds a fresh fixture for each test, so each one opens and closes its own handle.
class HostLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here, with the reason in dlerror, and
        // RTLD_LOCAL keeps the exports reachable only through this handle.
        handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp has failed, so the handle can be null
        // here.
        if (handle_) dlclose(handle_);
    }
    void* handle_ = nullptr;
};

}  // namespace

TEST_F(HostLoading, FindsBothEntryPointsByNameAndCallsThem) {
    auto wide = reinterpret_cast<WideBandPassFn>(dlsym(handle_, "WideBandPassFilter"));
    auto voss = reinterpret_cast<VossFn>(dlsym(handle_, "Voss"));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(voss, nullptr);

    const auto input = testing_series::RandomWalk(2500, 5);
    // The functions get raw pointers, so both buffers must hold the 2500 values passed as the
    // count.
    std::vector<float> output(2500), expected(2500);
    for (std::int32_t period : {5, 20, 63}) {
        wide(input.data(), period, 2500, output.data());
        reference::WideBandPass(input.data(), period, 2500, expected.data());
        EXPECT_EQ(testing_series::FirstDifference(output, expected), -1) << period;
        for (std::int32_t predict : {0, 1, 4}) {
            voss(input.data(), period, predict, 2500, output.data());
            reference::Voss(input.data(), period, predict, 2500, expected.data());
            EXPECT_EQ(testing_series::FirstDifference(output, expected), -1) << period << "/" << predict;
        }
    }
}

TEST_F(HostLoading, InternalsAreNotVisible) {
    // The internals under the names the compiler gives them.
    EXPECT_EQ(dlsym(handle_, "_ZN11vossfilters27ComputeBandPassCoefficientsEi"), nullptr);
    EXPECT_EQ(dlsym(handle_, "_ZN11vossfilters6CosineEd"), nullptr);
}

// Does not use the fixture, whose open handle would keep the library loaded across the cycles.
TEST(HostReload, LoadUnloadCyclesKeepResults) {
    const auto input = testing_series::RandomWalk(300, 8);
    std::vector<float> first, output(300);
    for (int cycle = 0; cycle < 5; ++cycle) {
        void* handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto voss = reinterpret_cast<VossFn>(dlsym(handle, "Voss"));
        ASSERT_NE(voss, nullptr);
        voss(input.data(), 20, 2, 300, output.data());
        // Cycle 0 sets the reference, and cycles 1 to 4 must match it bit for bit.
        if (cycle == 0) first = output;
        EXPECT_TRUE(testing_series::SameBits(output, first));
        // Without this, the next dlopen would only add a reference to the library already loaded.
        dlclose(handle);
    }
}
