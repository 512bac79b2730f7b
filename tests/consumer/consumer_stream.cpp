// Uses the installed C++ owner of a stream, compiled as C++11: a sawtooth fed
// bar by bar, the stream moved, copied and restored from its saved bytes on
// the way, against the worked example.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <vossfilters_stream.hpp>

int main() {
    const float sawtooth[15] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0};
    const double expected[15] = {0, 0, 0, 0, 0, 0, 0, 0, -0.567071, -0.243956,
                                 -0.111318, 0.097385, 0.293738, 0.674407, 0.135270};
    vossfilters::Stream voss = vossfilters::Stream::Voss(20, 1);
    if (!voss) return 1;
    int failures = 0;
    for (int i = 0; i < 15; ++i) {
        if (i == 5) {
            vossfilters::Stream moved(std::move(voss));
            voss = moved.copy();
        }
        if (i == 10) {
            const std::vector<unsigned char> saved = voss.save();
            voss = vossfilters::Stream::Restore(saved);
        }
        float value = 0.0f;
        if (!voss || voss.update(sawtooth[i], value) != VOSSFILTERS_STREAM_OK) return 1;
        if (!(std::fabs(static_cast<double>(value) - expected[i]) <= 5e-7)) {
            std::fprintf(stderr, "stream[%d] = %.7f, expected %.6f\n", i, static_cast<double>(value), expected[i]);
            ++failures;
        }
    }
    if (failures == 0) std::printf("consumer_cpp11: the C++ stream owner agrees after a move, a copy and a restore\n");
    return failures == 0 ? 0 : 1;
}
