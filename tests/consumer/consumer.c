/*
 * Links the installed libraries the ordinary way (headers and imports at link
 * time) and checks a short run of each filter, batch and stream, against the
 * six-decimal worked examples of the filters' definition. Exits non-zero on
 * any mismatch.
 */
#include <stdio.h>

#include <vossfilters.h>
#include <vossfilters_stream.h>

static int Check(const char *name, const float *actual, const double *expected, int count) {
    int i, failures = 0;
    for (i = 0; i < count; ++i) {
        double difference = (double)actual[i] - expected[i];
        if (difference > 5e-7 || difference < -5e-7 || difference != difference) {
            fprintf(stderr, "%s[%d] = %.7f, expected %.6f\n", name, i, actual[i], expected[i]);
            ++failures;
        }
    }
    return failures;
}

int main(void) {
    /* A ramp through the band-pass centred on 20 bars. */
    static const double ramp[12] = {0, 0, 0, 0, 0, 0.075610, 0.213990, 0.397363,
                                    0.605054, 0.815663, 1.009134, 1.168539};
    /* A sawtooth of 7 bars through the predictor, predict 1. */
    static const float sawtooth[15] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0};
    static const double voss[15] = {0, 0, 0, 0, 0, 0, 0, 0, -0.567071, -0.243956,
                                    -0.111318, 0.097385, 0.293738, 0.674407, 0.135270};
    float input[12], output[15];
    int i, failures;

    for (i = 0; i < 12; ++i) input[i] = (float)i;
    WideBandPassFilter(input, 20, 12, output);
    failures = Check("WideBandPassFilter", output, ramp, 12);

    Voss(sawtooth, 20, 1, 15, output);
    failures += Check("Voss", output, voss, 15);

    {
        /* The same sawtooth bar by bar through a stream. */
        VossFiltersStream *stream = NULL;
        if (VossFiltersVossStreamCreate(20, 1, &stream) != VOSSFILTERS_STREAM_OK) return 1;
        for (i = 0; i < 15; ++i) {
            if (VossFiltersStreamUpdate(stream, sawtooth[i], &output[i]) != VOSSFILTERS_STREAM_OK) return 1;
        }
        VossFiltersStreamDestroy(stream);
        failures += Check("Voss stream", output, voss, 15);
    }

    if (failures == 0) printf("consumer: vossfilters %s, both entry points and a stream agree\n", VOSSFILTERS_VERSION_STRING);
    return failures == 0 ? 0 : 1;
}
