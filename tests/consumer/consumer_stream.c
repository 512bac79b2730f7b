/*
 * Links the installed static stream library into a C program and feeds it a
 * sawtooth bar by bar, in caller-owned memory, against the worked example.
 */
#include <stdio.h>

#include <vossfilters_stream.h>

int main(void) {
    static const float sawtooth[15] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0};
    static const double expected[15] = {0, 0, 0, 0, 0, 0, 0, 0, -0.567071, -0.243956,
                                        -0.111318, 0.097385, 0.293738, 0.674407, 0.135270};
    double memory[256]; /* doubles: aligned to 8 bytes */
    size_t size = 0;
    VossFiltersStream *stream = NULL;
    int i, failures = 0;

    if (VossFiltersVossStreamSize(20, 1, &size) != VOSSFILTERS_STREAM_OK || size > sizeof memory) return 1;
    if (VossFiltersVossStreamInit(20, 1, memory, sizeof memory, &stream) != VOSSFILTERS_STREAM_OK) return 1;
    for (i = 0; i < 15; ++i) {
        float value;
        double difference;
        if (VossFiltersStreamUpdate(stream, sawtooth[i], &value) != VOSSFILTERS_STREAM_OK) return 1;
        difference = (double)value - expected[i];
        if (difference > 5e-7 || difference < -5e-7 || difference != difference) {
            fprintf(stderr, "stream[%d] = %.7f, expected %.6f\n", i, value, expected[i]);
            ++failures;
        }
    }
    if (failures == 0) printf("consumer_static: the static stream library agrees (%u bytes of state)\n", (unsigned)size);
    return failures == 0 ? 0 : 1;
}
