/*
 * vossfilters_stream_example: a host that gets its bars one at a time, as a
 * live chart or an event-driven backtest does, and keeps a band-pass stream
 * and a Voss stream up to date with each one. It prints the same lines as
 * vossfilters_example prints for the whole series, to the bit.
 *
 *   vossfilters_stream_example [--period N] [--predict N] [--input FILE|-]
 *                              [--state FILE]
 *
 * The bars come from FILE (default: sample_prices.txt beside the program),
 * one price a line, or from standard input with "-", each read and filtered
 * before the next is read. With --state, a Voss stream saved in FILE by an
 * earlier run is restored first (it must have the same period and predict)
 * and the stream is saved there again at the end: a checkpoint, so that the
 * next run goes on where this one stopped. Exits 0 on success, 1 on a
 * failure, 2 on a bad command line.
 */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vossfilters_stream.h"

static int ParseInt32(const char *text, int32_t *value) {
    char *end = NULL;
    long parsed;
    errno = 0;
    parsed = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return 0;
    *value = (int32_t)parsed;
    return 1;
}

static int Usage(const char *program, FILE *to) {
    fprintf(to, "usage: %s [--period N] [--predict N] [--input FILE|-] [--state FILE]\n", program);
    return to == stdout ? 0 : 2;
}

/* Reads a saved stream from `path`: 1 with *stream restored, 0 if there is no
 * such file yet, -1 on an error (printed). */
static int RestoreState(const char *path, VossFiltersStream **stream) {
    unsigned char bytes[1 << 16];
    size_t length;
    VossFiltersStreamStatus status;
    FILE *file = fopen(path, "rb");
    if (!file) {
        if (errno == ENOENT) return 0;
        fprintf(stderr, "cannot open %s: %s\n", path, strerror(errno));
        return -1;
    }
    length = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    status = VossFiltersStreamRestore(bytes, length, stream);
    if (status != VOSSFILTERS_STREAM_OK) {
        fprintf(stderr, "%s: %s\n", path, VossFiltersStreamStatusText(status));
        return -1;
    }
    return 1;
}

static int SaveState(const char *path, const VossFiltersStream *stream) {
    unsigned char bytes[1 << 16];
    size_t written = 0;
    FILE *file;
    VossFiltersStreamStatus status = VossFiltersStreamSave(stream, bytes, sizeof bytes, &written);
    if (status != VOSSFILTERS_STREAM_OK) {
        fprintf(stderr, "cannot save the stream: %s\n", VossFiltersStreamStatusText(status));
        return 0;
    }
    file = fopen(path, "wb");
    if (file) {
        int wrote = fwrite(bytes, 1, written, file) == written;
        if (fclose(file) == 0 && wrote) return 1;
    }
    fprintf(stderr, "cannot write %s: %s\n", path, strerror(errno));
    return 0;
}

int main(int argc, char **argv) {
    int32_t period = 20, predict = 1, kind = 0, savedPeriod = 0, savedPredict = 0;
    char input[4096];
    const char *state = NULL, *slash;
    int arg, restored = 0, saved;
    double price;
    int64_t bar = 0;
    FILE *bars;
    VossFiltersStream *bandPass = NULL, *voss = NULL;
    VossFiltersStreamStatus status;

    /* The bundled prices beside the program. */
    slash = strrchr(argv[0], '/');
    if (!slash) slash = strrchr(argv[0], '\\');
    snprintf(input, sizeof input, "%.*ssample_prices.txt", slash ? (int)(slash - argv[0] + 1) : 0, argv[0]);
    for (arg = 1; arg < argc; arg += 2) {
        if (!strcmp(argv[arg], "--help") || !strcmp(argv[arg], "-h")) return Usage(argv[0], stdout);
        if (arg + 1 >= argc) {
            fprintf(stderr, "%s needs a value\n", argv[arg]);
            return Usage(argv[0], stderr);
        }
        if (!strcmp(argv[arg], "--period") || !strcmp(argv[arg], "--predict")) {
            int32_t *target = !strcmp(argv[arg], "--period") ? &period : &predict;
            if (!ParseInt32(argv[arg + 1], target)) {
                fprintf(stderr, "%s: '%s' is not a 32-bit integer\n", argv[arg], argv[arg + 1]);
                return Usage(argv[0], stderr);
            }
        } else if (!strcmp(argv[arg], "--input")) {
            snprintf(input, sizeof input, "%s", argv[arg + 1]);
        } else if (!strcmp(argv[arg], "--state")) {
            state = argv[arg + 1];
        } else {
            fprintf(stderr, "unknown option %s\n", argv[arg]);
            return Usage(argv[0], stderr);
        }
    }

    if (state) {
        restored = RestoreState(state, &voss);
        if (restored < 0) return 1;
        if (restored) {
            VossFiltersStreamParameters(voss, &kind, &savedPeriod, &savedPredict);
            if (kind != VOSSFILTERS_STREAM_VOSS || savedPeriod != period || savedPredict != predict) {
                fprintf(stderr, "%s holds a stream of period %d, predict %d, not %d and %d\n", state,
                        (int)savedPeriod, (int)savedPredict, (int)period, (int)predict);
                VossFiltersStreamDestroy(voss);
                return 1;
            }
            VossFiltersStreamCount(voss, &bar);
        }
    }
    if (!restored) {
        status = VossFiltersVossStreamCreate(period, predict, &voss);
        if (status != VOSSFILTERS_STREAM_OK) {
            fprintf(stderr, "cannot open a Voss stream: %s\n", VossFiltersStreamStatusText(status));
            return 1;
        }
    }
    /* The band-pass is printed beside it, from the same bars (a restored run
     * starts its band-pass afresh). */
    status = VossFiltersWideBandPassStreamCreate(period, &bandPass);
    if (status != VOSSFILTERS_STREAM_OK) {
        fprintf(stderr, "cannot open a band-pass stream: %s\n", VossFiltersStreamStatusText(status));
        VossFiltersStreamDestroy(voss);
        return 1;
    }

    bars = strcmp(input, "-") ? fopen(input, "r") : stdin;
    if (!bars) {
        fprintf(stderr, "cannot open %s: %s\n", input, strerror(errno));
        VossFiltersStreamDestroy(bandPass);
        VossFiltersStreamDestroy(voss);
        return 1;
    }
    printf("# bars one at a time, period %d, predict %d%s\n# bar price bandpass voss\n", (int)period, (int)predict,
           restored ? ", restored" : "");
    while (fscanf(bars, "%lf", &price) == 1) {
        float value = (float)price, band = 0.0f, predictor = 0.0f;
        VossFiltersStreamUpdate(bandPass, value, &band);
        VossFiltersStreamUpdate(voss, value, &predictor);
        printf("%lld %.4f %.6f %.6f\n", (long long)bar++, value, band, predictor);
        fflush(stdout); /* each bar is out before the next is read */
    }
    if (bars != stdin) fclose(bars);
    saved = !state || SaveState(state, voss);
    VossFiltersStreamDestroy(bandPass);
    VossFiltersStreamDestroy(voss);
    return saved ? 0 : 1;
}
