// Both filters and a stream of the installed package, each against the exact
// float bits the library gives for a short series on every build.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <vossfilters.h>
#include <vossfilters_stream.hpp>

namespace {

int Compare(const char* name, const float* actual, const std::uint32_t* expected, int count) {
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &actual[i], sizeof bits);
        if (bits != expected[i]) {
            std::fprintf(stderr, "%s[%d]: %08lx, expected %08lx\n", name, i,
                         static_cast<unsigned long>(bits), static_cast<unsigned long>(expected[i]));
            ++failures;
        }
    }
    return failures;
}

}  // namespace

int main() {
    // A ramp 0, 1, ..., 11 through the band-pass centred on 20 bars.
    float ramp[12];
    for (int i = 0; i < 12; ++i) ramp[i] = static_cast<float>(i);
    const std::uint32_t band_pass[12] = {0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                         0x00000000, 0x3d9ad928, 0x3e5b2049, 0x3ecb7323,
                                         0x3f1ae4d0, 0x3f50cf4f, 0x3f812b4b, 0x3f9592ae};
    // A sawtooth of 7 bars through the predictor, period 20, predict 1.
    float sawtooth[20];
    for (int i = 0; i < 20; ++i) sawtooth[i] = static_cast<float>(i % 7);
    const std::uint32_t voss[20] = {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                    0x00000000, 0x00000000, 0x00000000, 0xbf112b96, 0xbe79cfb6,
                                    0xbde3faf1, 0x3dc771c5, 0x3e9664c9, 0x3f2ca5eb, 0x3e0a841b,
                                    0xbe8aaa5e, 0xbcbb20d2, 0x3d317679, 0x3d712417, 0x3e7cd8d2};

    float output[20];
    WideBandPassFilter(ramp, 20, 12, output);
    int failures = Compare("WideBandPassFilter", output, band_pass, 12);
    Voss(sawtooth, 20, 1, 20, output);
    failures += Compare("Voss", output, voss, 20);

    // The same sawtooth bar by bar.
    vossfilters::Stream stream = vossfilters::Stream::Voss(20, 1);
    if (!stream) {
        std::fprintf(stderr, "VossFiltersVossStreamCreate failed\n");
        return 1;
    }
    for (int i = 0; i < 20; ++i) {
        if (stream.update(sawtooth[i], output[i]) != VOSSFILTERS_STREAM_OK) {
            std::fprintf(stderr, "VossFiltersStreamUpdate failed\n");
            return 1;
        }
    }
    failures += Compare("Voss stream", output, voss, 20);

    if (failures != 0) return 1;
    std::printf("vossfilters %s: WideBandPassFilter, Voss and a Voss stream give the expected bits\n",
                VOSSFILTERS_VERSION_STRING);
    return 0;
}
