// The committed reference vectors (tests/data/reference_vectors.txt, written
// by make_reference_vectors.py beside it): input series and the outputs each
// call must give, shared by the Linux tests and the Windows host. The file is
// copied beside the test programs at configure time.
//
// Comparison rule: every output matches bit for bit, and an expected NaN
// matches any NaN. Every case also carries the three band-pass coefficients
// of the machine that wrote the file (glibc's cos); test_cosine holds every
// build's coefficients to them.
#ifndef VOSSFILTERS_TESTS_REFERENCE_VECTORS_HPP
#define VOSSFILTERS_TESTS_REFERENCE_VECTORS_HPP

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "vossfilters.h"

namespace reference_vectors {

struct Case {
    std::string name;  // e.g. "Voss walk 20 1 300"
    bool voss = false;
    std::int32_t period = 0, predict = 0, count = 0;
    std::vector<float> input;  // the series, at least `count` long
    std::vector<std::uint32_t> expected;
    std::vector<bool> expectedNaN;
    std::uint64_t centreCos = 0, edgeCos = 0, alpha = 0;
};

inline float Float(std::uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Folder of the running program, with a trailing separator.
inline std::string ProgramFolder() {
    std::string path(4096, '\0');
#ifdef _WIN32
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n < path.size() ? n : 0);
    return path.substr(0, path.find_last_of("\\/") + 1);
#else
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1);
#endif
}

// The shared library beside the running program, under the name the header
// gives hosts; VOSSFILTERS_LIBRARY overrides.
inline std::string LibraryPath() {
    if (const char* path = std::getenv("VOSSFILTERS_LIBRARY")) return path;
    return ProgramFolder() + VOSSFILTERS_LIBRARY_NAME;
}

// Reads the file; an empty result means it could not be read or parsed.
inline std::vector<Case> Load(const std::string& path = ProgramFolder() + "reference_vectors.txt") {
    std::ifstream file(path);
    std::map<std::string, std::vector<float>> series;
    std::vector<Case> cases;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "series") {
            std::string name;
            std::size_t count = 0;
            fields >> name >> count;
            std::vector<float>& values = series[name];
            std::string word;
            while (values.size() < count && file >> word) {
                values.push_back(Float(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16))));
            }
            if (values.size() != count) return {};
        } else if (kind == "case") {
            Case c;
            std::string filter, input, predict, centre, edge, alpha;
            fields >> filter >> input >> c.period >> predict >> c.count >> centre >> edge >> alpha;
            if (!fields || !series.count(input) || (filter != "Voss" && filter != "WideBandPassFilter")) return {};
            c.voss = filter == "Voss";
            c.predict = c.voss ? static_cast<std::int32_t>(std::stol(predict)) : 0;
            c.input = series[input];
            c.centreCos = std::stoull(centre, nullptr, 16);
            c.edgeCos = std::stoull(edge, nullptr, 16);
            c.alpha = std::stoull(alpha, nullptr, 16);
            c.name = filter + " " + input + " " + std::to_string(c.period) + " " + predict + " " +
                     std::to_string(c.count);
            std::string word;
            while (c.expected.size() < static_cast<std::size_t>(c.count) && file >> word) {
                c.expectedNaN.push_back(word == "nan");
                c.expected.push_back(word == "nan" ? 0u : static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
            }
            if (c.expected.size() != static_cast<std::size_t>(c.count) || c.input.size() < c.expected.size()) return {};
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

// Empty if `output` is what the case expects, else a description of the
// first fault.
inline std::string Mismatch(const Case& c, const float* output) {
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &output[i], sizeof bits);
        const bool ok = c.expectedNaN[i] ? std::isnan(output[i]) : bits == c.expected[i];
        if (!ok) {
            std::ostringstream fault;
            fault << c.name << ": index " << i << " gives " << output[i] << " (bits " << std::hex << bits
                  << "), expected " << (c.expectedNaN[i] ? std::string("NaN") : std::to_string(Float(c.expected[i])));
            return fault.str();
        }
    }
    return {};
}

}  // namespace reference_vectors

#endif
