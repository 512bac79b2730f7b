// Per-call working memory: one heap block of doubles, released when the call
// returns. Obtaining it never throws; a size that cannot be represented or a
// refused allocation leaves the block empty, and the caller then returns
// without touching the host's output.
#ifndef VOSSFILTERS_INTERFACE_WORKING_MEMORY_HPP
#define VOSSFILTERS_INTERFACE_WORKING_MEMORY_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vossfilters {

class WorkingMemory {
public:
    explicit WorkingMemory(std::uint64_t doubles) noexcept {
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(double);
        if (doubles != 0 && doubles <= limit) {
            data_ = static_cast<double*>(std::malloc(static_cast<std::size_t>(doubles) * sizeof(double)));
        }
    }
    ~WorkingMemory() { std::free(data_); }
    WorkingMemory(const WorkingMemory&) = delete;
    WorkingMemory& operator=(const WorkingMemory&) = delete;

    explicit operator bool() const noexcept { return data_ != nullptr; }
    double* data() const noexcept { return data_; }

private:
    double* data_ = nullptr;
};

// Writes +0.0 to output[0 .. count).
inline void FillZeros(float* output, std::ptrdiff_t count) noexcept {
    for (std::ptrdiff_t i = 0; i < count; ++i) output[i] = 0.0f;
}

}  // namespace vossfilters

#endif
