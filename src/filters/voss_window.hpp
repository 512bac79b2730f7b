// The working memory of one Voss call: the order weights, and a window of the
// predictor values the weighted sums read back. Index i reads voss[i - order]
// .. voss[i - 1], so the window holds those order values and room for `span`
// new ones; when the room is used up it rewinds, copying its last order
// values to its start. Small orders keep all of it on the caller's stack,
// larger ones take one heap block, which is released when the call returns.
#ifndef VOSSFILTERS_FILTERS_VOSS_WINDOW_HPP
#define VOSSFILTERS_FILTERS_VOSS_WINDOW_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vossfilters {

// Doubles a call keeps on its stack (3 KiB): enough for every order up to 160.
inline constexpr std::ptrdiff_t kLocalDoubles = 384;
// The fewest new values a heap window takes between two rewinds.
inline constexpr std::ptrdiff_t kMinSpan = 64;

class VossWindow {
public:
    // order >= 1; steps >= 1 indices will be computed. The block needs
    // 2 * order + span doubles, span <= steps, so it never exceeds
    // (order + count) doubles. A block whose size cannot be represented, or
    // a refused allocation, leaves the window empty; nothing throws.
    VossWindow(std::ptrdiff_t order, std::ptrdiff_t steps, double* local) noexcept : order_(order) {
        const auto order64 = static_cast<std::uint64_t>(order);
        if (2 * order64 + static_cast<std::uint64_t>(kMinSpan) <= static_cast<std::uint64_t>(kLocalDoubles)) {
            block_ = local;
            span_ = kLocalDoubles - 2 * order;
            return;
        }
        std::uint64_t span = order64 > static_cast<std::uint64_t>(kMinSpan) ? order64 : kMinSpan;
        if (span > static_cast<std::uint64_t>(steps)) span = static_cast<std::uint64_t>(steps);
        const std::uint64_t doubles = 2 * order64 + span;
        // The size guard: on 32-bit targets an order near 2^31 asks for more
        // bytes than a pointer difference can hold.
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(double);
        if (doubles > limit) return;
        heap_ = static_cast<double*>(std::malloc(static_cast<std::size_t>(doubles) * sizeof(double)));
        block_ = heap_;
        span_ = static_cast<std::ptrdiff_t>(span);
    }
    ~VossWindow() { std::free(heap_); }
    VossWindow(const VossWindow&) = delete;
    VossWindow& operator=(const VossWindow&) = delete;

    explicit operator bool() const noexcept { return block_ != nullptr; }
    // weights()[j] for j < order.
    double* weights() const noexcept { return block_; }
    // The window: order + span doubles after the weights.
    double* values() const noexcept { return block_ + order_; }
    std::ptrdiff_t capacity() const noexcept { return order_ + span_; }

private:
    std::ptrdiff_t order_;
    std::ptrdiff_t span_ = 0;
    double* block_ = nullptr;
    double* heap_ = nullptr;
};

// Makes room for n more values at slot p of a window of `capacity` slots:
// when p + n would pass the end, the last order values (slots p - order ..
// p - 1) move to the start and p becomes order. n <= capacity - order.
inline void MakeRoom(double* values, std::ptrdiff_t capacity, std::ptrdiff_t order, std::ptrdiff_t n,
                     std::ptrdiff_t& p) noexcept {
    if (p + n <= capacity) return;
    std::memmove(values, values + (p - order), static_cast<std::size_t>(order) * sizeof(double));
    p = order;
}

}  // namespace vossfilters

#endif
