/*
 * A small host: loads the vossfilters library at run time by file name, looks
 * up both entry points and prints them for a series of prices.
 *
 *   vossfilters_example [--period N] [--predict N] [--input FILE] [--library PATH]
 *
 * By default the library and sample_prices.txt are taken from the folder of
 * this program. Output: one line per bar, "bar price bandpass voss".
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#  include <windows.h>
#  define LIBRARY_FILE "vossfilters.dll"
#  define CALL __cdecl
#else
#  include <dlfcn.h>
#  include <unistd.h>
#  define LIBRARY_FILE "libvossfilters.so"
#  define CALL
#endif

typedef void(CALL *WideBandPassFn)(const float *, int32_t, int32_t, float *);
typedef void(CALL *VossFn)(const float *, int32_t, int32_t, int32_t, float *);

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

static float *ReadSeries(const char *path, int32_t *count) {
    FILE *file = fopen(path, "r");
    float *series = NULL, value;
    int32_t capacity = 0;
    *count = 0;
    if (!file) return NULL;
    while (fscanf(file, "%f", &value) == 1) {
        if (*count == capacity) {
            float *grown;
            capacity = capacity ? capacity * 2 : 256;
            grown = (float *)realloc(series, (size_t)capacity * sizeof *series);
            if (!grown) break;
            series = grown;
        }
        series[(*count)++] = value;
    }
    fclose(file);
    return series;
}

int main(int argc, char **argv) {
    char folder[4096], library[4200], input[4200];
    int32_t period = 20, predict = 1, count, i;
    float *prices, *bandPass, *voss;
    WideBandPassFn wideBandPass;
    VossFn vossFn;
    int arg;

    ProgramFolder(folder, sizeof folder);
    snprintf(library, sizeof library, "%s%s", folder, LIBRARY_FILE);
    snprintf(input, sizeof input, "%s%s", folder, "sample_prices.txt");
    for (arg = 1; arg + 1 < argc; arg += 2) {
        if (!strcmp(argv[arg], "--period") && ParseInt32(argv[arg + 1], &period)) continue;
        if (!strcmp(argv[arg], "--predict") && ParseInt32(argv[arg + 1], &predict)) continue;
        if (!strcmp(argv[arg], "--input")) { snprintf(input, sizeof input, "%s", argv[arg + 1]); continue; }
        if (!strcmp(argv[arg], "--library")) { snprintf(library, sizeof library, "%s", argv[arg + 1]); continue; }
        break;
    }
    if (arg != argc) {
        fprintf(stderr, "usage: %s [--period N] [--predict N] [--input FILE] [--library PATH]\n", argv[0]);
        return 2;
    }

#ifdef _WIN32
    {
        HMODULE module = LoadLibraryA(library);
        if (!module) { fprintf(stderr, "cannot load %s\n", library); return 1; }
        wideBandPass = (WideBandPassFn)(void (*)(void))GetProcAddress(module, "WideBandPassFilter");
        vossFn = (VossFn)(void (*)(void))GetProcAddress(module, "Voss");
    }
#else
    {
        void *module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!module) { fprintf(stderr, "cannot load %s: %s\n", library, dlerror()); return 1; }
        *(void **)&wideBandPass = dlsym(module, "WideBandPassFilter");
        *(void **)&vossFn = dlsym(module, "Voss");
    }
#endif
    if (!wideBandPass || !vossFn) { fprintf(stderr, "%s lacks the entry points\n", library); return 1; }

    prices = ReadSeries(input, &count);
    if (!prices || count == 0) { fprintf(stderr, "no prices read from %s\n", input); return 1; }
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
