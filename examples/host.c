/*
 * A small host: loads the vossfilters library at run time by file name, looks
 * up both entry points and prints them for a series of prices, or checks them
 * against a file of reference vectors.
 *
 *   vossfilters_example [--period N] [--predict N] [--input FILE] [--library PATH]
 *   vossfilters_example --check reference_vectors.txt [--library PATH]
 *   vossfilters_example --help
 *
 * By default the library (VOSSFILTERS_LIBRARY_NAME) and sample_prices.txt
 * are taken from the folder of this program; without a library there, the
 * system's search for shared libraries finds it (on Linux also through the
 * program's run path: the release tarball's bin/ finds its lib/). Output: one line per bar,
 * "bar price bandpass voss". With --check: one line per case that does not
 * match bit for bit, then a summary (after a first line naming the library
 * file); the exit status is 0 only if all match. A wrong argument is named
 * on standard error, before the usage, with exit status 2.
 *
 * Only the header's macros and types are used: the program does not link the
 * library.
 */
/* dladdr, which names the file the system's search found, is an extension
 * that glibc declares only with _GNU_SOURCE. */
#if !defined(_WIN32) && !defined(_GNU_SOURCE)
#  define _GNU_SOURCE 1
#endif
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vossfilters.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

/* Folder of this executable, with a trailing separator; "" if unknown. */
static void ProgramFolder(char *folder, size_t size) {
    size_t n = 0;
#ifdef _WIN32
    n = GetModuleFileNameA(NULL, folder, (DWORD)size);
    if (n >= size) n = 0;
#else
    ssize_t got = readlink("/proc/self/exe", folder, size - 1);
    n = got > 0 ? (size_t)got : 0;
#endif
    folder[n] = '\0';
    while (n > 0 && folder[n - 1] != '/' && folder[n - 1] != '\\') folder[--n] = '\0';
}

static int ParseInt32(const char *text, int32_t *value) {
    char *end;
    long long parsed;
    errno = 0;
    parsed = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || end == text || parsed < INT32_MIN || parsed > INT32_MAX) return 0;
    *value = (int32_t)parsed;
    return 1;
}

/* The prices in `path`, one a line (*count of them); NULL, with the reason
 * printed, when the file cannot be opened, holds no prices or does not fit
 * in memory. */
static float *ReadSeries(const char *path, int32_t *count) {
    FILE *file = fopen(path, "r");
    float *series = NULL, value;
    int32_t capacity = 0;
    *count = 0;
    if (!file) {
        fprintf(stderr, "cannot open %s: %s\n", path, strerror(errno));
        return NULL;
    }
    while (fscanf(file, "%f", &value) == 1) {
        if (*count == capacity) {
            float *grown;
            capacity = capacity ? capacity * 2 : 256;
            grown = (float *)realloc(series, (size_t)capacity * sizeof *series);
            if (!grown) {
                fprintf(stderr, "out of memory reading %s\n", path);
                fclose(file);
                free(series);
                return NULL;
            }
            series = grown;
        }
        series[(*count)++] = value;
    }
    fclose(file);
    if (*count == 0) {
        fprintf(stderr, "no prices in %s\n", path);
        free(series);
        return NULL;
    }
    return series;
}

/* One series of the reference vectors file. */
typedef struct {
    char name[64];
    int32_t count;
    float *values;
} Series;

static int ReadWord(FILE *file, char *word, size_t size) {
    int c;
    size_t n = 0;
    for (;;) {
        c = fgetc(file);
        if (c == '#') {
            while (c != EOF && c != '\n') c = fgetc(file);
        }
        if (c == EOF) return 0;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    }
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        if (n + 1 < size) word[n++] = (char)c;
        c = fgetc(file);
    }
    word[n] = '\0';
    return 1;
}

static int ReadBits(FILE *file, uint32_t *bits, int *isNaN) {
    char word[32], *end;
    unsigned long value;
    if (!ReadWord(file, word, sizeof word)) return 0;
    *isNaN = !strcmp(word, "nan");
    if (*isNaN) { *bits = 0; return 1; }
    value = strtoul(word, &end, 16);
    if (*end != '\0' || end == word) return 0;
    *bits = (uint32_t)value;
    return 1;
}

/*
 * The reference vectors file: "series NAME COUNT" followed by COUNT float bit
 * patterns in hexadecimal, and "case FILTER SERIES PERIOD PREDICT COUNT" with
 * three coefficient words, followed by the COUNT outputs the call must give
 * ("nan" matches any NaN). Returns the number of mismatching cases, or -1 if
 * the file cannot be read.
 */
static int CheckReferenceVectors(const char *path, VossFiltersWideBandPassFilterFn wideBandPass,
                                 VossFiltersVossFn vossFn) {
    FILE *file = fopen(path, "r");
    Series series[32];
    int seriesCount = 0, cases = 0, failures = 0, broken = 0, k;
    char word[64];
    if (!file) { fprintf(stderr, "cannot open %s: %s\n", path, strerror(errno)); return -1; }
    while (!broken && ReadWord(file, word, sizeof word)) {
        if (!strcmp(word, "series")) {
            Series *s = &series[seriesCount];
            int32_t i;
            int isNaN;
            uint32_t bits;
            if (seriesCount == 32 || !ReadWord(file, s->name, sizeof s->name) || !ReadWord(file, word, sizeof word) ||
                !ParseInt32(word, &s->count) || s->count < 0) { broken = 1; break; }
            s->values = (float *)malloc((size_t)s->count * sizeof *s->values + 1);
            if (!s->values) { broken = 1; break; }
            ++seriesCount;
            for (i = 0; i < s->count; ++i) {
                if (!ReadBits(file, &bits, &isNaN) || isNaN) { broken = 1; break; }
                memcpy(&s->values[i], &bits, sizeof bits);
            }
        } else if (!strcmp(word, "case")) {
            char filter[32], name[64], predictWord[32];
            int32_t period, predict = 0, count, i, firstBad = -1;
            const Series *input = NULL;
            float *output;
            uint32_t got = 0, expected = 0;
            int isNaN, expectedNaN = 0;
            if (!ReadWord(file, filter, sizeof filter) || !ReadWord(file, name, sizeof name) ||
                !ReadWord(file, word, sizeof word) || !ParseInt32(word, &period) ||
                !ReadWord(file, predictWord, sizeof predictWord) || !ReadWord(file, word, sizeof word) ||
                !ParseInt32(word, &count) || count < 0) { broken = 1; break; }
            if (strcmp(filter, "Voss") == 0 && !ParseInt32(predictWord, &predict)) { broken = 1; break; }
            for (k = 0; k < seriesCount; ++k) {
                if (!strcmp(series[k].name, name)) input = &series[k];
            }
            for (k = 0; k < 3; ++k) ReadWord(file, word, sizeof word); /* the coefficients */
            if (!input || input->count < count) { broken = 1; break; }
            /* One guard element past count, which must stay as it was. */
            output = (float *)malloc(((size_t)count + 1) * sizeof *output);
            if (!output) { broken = 1; break; }
            for (i = 0; i <= count; ++i) output[i] = 12345.0f;
            if (!strcmp(filter, "Voss")) {
                vossFn(input->values, period, predict, count, output);
            } else if (!strcmp(filter, "WideBandPassFilter")) {
                wideBandPass(input->values, period, count, output);
            } else {
                free(output);
                broken = 1;
                break;
            }
            for (i = 0; i < count; ++i) {
                uint32_t want;
                int ok;
                if (!ReadBits(file, &want, &isNaN)) { broken = 1; break; }
                memcpy(&got, &output[i], sizeof got);
                ok = isNaN ? output[i] != output[i] : got == want;
                if (!ok && firstBad < 0) { firstBad = i; expected = want; expectedNaN = isNaN; }
            }
            if (!broken && output[count] != 12345.0f) {
                printf("%s %s %d %s %d: written past count\n", filter, name, (int)period, predictWord, (int)count);
                ++failures;
            } else if (firstBad >= 0) {
                memcpy(&got, &output[firstBad], sizeof got);
                printf("%s %s %d %s %d: index %d gives %08lx, expected %s%08lx\n", filter, name, (int)period,
                       predictWord, (int)count, (int)firstBad, (unsigned long)got, expectedNaN ? "NaN, not " : "",
                       (unsigned long)expected);
                ++failures;
            }
            free(output);
            ++cases;
        } else {
            broken = 1;
        }
    }
    fclose(file);
    for (k = 0; k < seriesCount; ++k) free(series[k].values);
    if (broken || cases == 0) {
        fprintf(stderr, "%s: not a reference vectors file (stopped after %d cases)\n", path, cases);
        return -1;
    }
    if (failures) {
        printf("reference vectors: %d of %d cases do not match\n", failures, cases);
    } else {
        printf("reference vectors: all %d cases match bit for bit\n", cases);
    }
    return failures;
}

static void Usage(FILE *to, const char *program) {
    fprintf(to,
            "usage: %s [--period N] [--predict N] [--input FILE] [--library PATH]\n"
            "       %s --check REFERENCE_VECTORS_FILE [--library PATH]\n"
            "Prints 'bar price bandpass voss' for the prices in FILE (default: sample_prices.txt\n"
            "beside this program), or checks the library against a reference vectors file.\n"
            "Defaults: --period 20 --predict 1, the library beside this program.\n",
            program, program);
}

static int IsOption(const char *text) {
    return !strcmp(text, "--period") || !strcmp(text, "--predict") || !strcmp(text, "--input") ||
           !strcmp(text, "--library") || !strcmp(text, "--check");
}

static int FileExists(const char *path) {
    FILE *file = fopen(path, "rb");
    if (!file) return 0;
    fclose(file);
    return 1;
}

int main(int argc, char **argv) {
    char folder[4096], library[4200], input[4200];
    const char *check = NULL;
    int32_t period = 20, predict = 1, count, i;
    float *prices, *bandPass, *voss;
    VossFiltersWideBandPassFilterFn wideBandPass;
    VossFiltersVossFn vossFn;
    int arg;

    ProgramFolder(folder, sizeof folder);
    snprintf(library, sizeof library, "%s%s", folder, VOSSFILTERS_LIBRARY_NAME);
    /* Not beside the program: by bare name, through the system's search. */
    if (!FileExists(library)) snprintf(library, sizeof library, "%s", VOSSFILTERS_LIBRARY_NAME);
    snprintf(input, sizeof input, "%s%s", folder, "sample_prices.txt");
    for (arg = 1; arg < argc; arg += 2) {
        const char *option = argv[arg], *value = arg + 1 < argc ? argv[arg + 1] : NULL;
        if (!strcmp(option, "--help") || !strcmp(option, "-h")) {
            Usage(stdout, argv[0]);
            return 0;
        }
        if (!value) {
            if (IsOption(option)) {
                fprintf(stderr, "%s: %s needs a value\n", argv[0], option);
            } else {
                fprintf(stderr, "%s: unknown option '%s'\n", argv[0], option);
            }
            Usage(stderr, argv[0]);
            return 2;
        }
        if (!strcmp(option, "--period") || !strcmp(option, "--predict")) {
            if (!ParseInt32(value, !strcmp(option, "--period") ? &period : &predict)) {
                fprintf(stderr, "%s: %s needs a whole number from %ld to %ld, not '%s'\n",
                        argv[0], option, (long)INT32_MIN, (long)INT32_MAX, value);
                Usage(stderr, argv[0]);
                return 2;
            }
            continue;
        }
        if (!strcmp(option, "--input")) { snprintf(input, sizeof input, "%s", value); continue; }
        if (!strcmp(option, "--library")) { snprintf(library, sizeof library, "%s", value); continue; }
        if (!strcmp(option, "--check")) { check = value; continue; }
        fprintf(stderr, "%s: unknown option '%s'\n", argv[0], option);
        Usage(stderr, argv[0]);
        return 2;
    }

#ifdef _WIN32
    {
        HMODULE module = LoadLibraryA(library);
        if (!module) { fprintf(stderr, "cannot load %s (error %lu)\n", library, (unsigned long)GetLastError()); return 1; }
        wideBandPass = (VossFiltersWideBandPassFilterFn)(void (*)(void))GetProcAddress(module, "WideBandPassFilter");
        vossFn = (VossFiltersVossFn)(void (*)(void))GetProcAddress(module, "Voss");
    }
#else
    {
        void *module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        void *symbol;
        Dl_info found;
        if (!module) { fprintf(stderr, "cannot load %s: %s\n", library, dlerror()); return 1; }
        *(void **)&wideBandPass = dlsym(module, "WideBandPassFilter");
        symbol = dlsym(module, "Voss");
        *(void **)&vossFn = symbol;
        /* The file loaded, by its path (a bare name was found by the search). */
        if (symbol && dladdr(symbol, &found) && found.dli_fname && found.dli_fname[0])
            snprintf(library, sizeof library, "%s", found.dli_fname);
    }
#endif
    if (!wideBandPass || !vossFn) { fprintf(stderr, "%s lacks the entry points\n", library); return 1; }

    if (check) {
        int failures;
        printf("library: %s\n", library);
        failures = CheckReferenceVectors(check, wideBandPass, vossFn);
        return failures == 0 ? 0 : 1;
    }

    prices = ReadSeries(input, &count);
    if (!prices) return 1;
    bandPass = (float *)malloc((size_t)count * sizeof *bandPass);
    voss = (float *)malloc((size_t)count * sizeof *voss);
    if (!bandPass || !voss) { fprintf(stderr, "out of memory\n"); return 1; }

    wideBandPass(prices, period, count, bandPass);
    vossFn(prices, period, predict, count, voss);

    printf("# %d bars, period %d, predict %d\n# bar price bandpass voss\n", (int)count, (int)period, (int)predict);
    for (i = 0; i < count; ++i) printf("%d %.4f %.6f %.6f\n", (int)i, prices[i], bandPass[i], voss[i]);
    free(prices);
    free(bandPass);
    free(voss);
    return 0;
}
