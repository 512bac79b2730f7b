// The committed reference vectors (tests/data/reference_vectors.txt, written
// by make_reference_vectors.py beside it): input series and the outputs each
// call must give, shared by the Linux tests and the Windows host. The file is
// copied beside the test programs at configure time.
//
// Comparison rule. Every case also carries the three band-pass coefficients
// of the machine that wrote the file. If this platform's cos gives the same
// coefficient bits, the outputs must match bit for bit. If its cos differs
// (MinGW's cos from glibc's in the last bit for a few periods), the cosines
// may differ by at most kCosineTolerance and every output by at most
// kOutputTolerance times the largest magnitude of the expected series.
#ifndef VOSSFILTERS_TESTS_REFERENCE_VECTORS_HPP
#define VOSSFILTERS_TESTS_REFERENCE_VECTORS_HPP

#include <cmath>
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

#include "reference_filters.hpp"

namespace reference_vectors {

inline constexpr double kCosineTolerance = 2.3e-16;  // about one ulp of 1.0
inline constexpr double kOutputTolerance = 1e-6;

struct Case {
    std::string name;  // e.g. "Voss walk 20 1 300"
    bool voss = false;
    std::int32_t period = 0, predict = 0, count = 0;
    std::vector<float> input;  // the series, at least `count` long
    std::vector<std::uint32_t> expected;
    std::vector<bool> expectedNaN;
    std::uint64_t centreCos = 0, edgeCos = 0, alpha = 0;
};

inline std::uint64_t Bits64(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double Double(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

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

// Whether this platform's cos reproduces the coefficients in the file.
inline bool SameCoefficients(const Case& c) {
    const reference::Coefficients here = reference::Compute(c.period);
    if (std::isnan(here.centreCos) || std::isnan(Double(c.centreCos))) {  // period 0
        return std::isnan(here.centreCos) && std::isnan(Double(c.centreCos));
    }
    return Bits64(here.centreCos) == c.centreCos && Bits64(here.edgeCos) == c.edgeCos &&
           Bits64(here.alpha) == c.alpha;
}

// For a case compared with tolerance: how many outputs differ in their bits
// from the file, and the largest difference relative to the series' scale.
struct Drift {
    std::size_t differing = 0;
    double largest = 0.0;
};

inline Drift MeasureDrift(const Case& c, const float* output) {
    Drift drift;
    double scale = 0.0;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        if (!c.expectedNaN[i]) scale = std::fmax(scale, std::fabs(static_cast<double>(Float(c.expected[i]))));
    }
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        if (c.expectedNaN[i]) continue;
        std::uint32_t bits;
        std::memcpy(&bits, &output[i], sizeof bits);
        if (bits == c.expected[i]) continue;
        ++drift.differing;
        const double difference = std::fabs(static_cast<double>(output[i]) - static_cast<double>(Float(c.expected[i])));
        drift.largest = std::fmax(drift.largest, scale > 0.0 ? difference / scale : difference);
    }
    return drift;
}

// Empty if `output` is what the case expects under the rule above, else a
// description of the first fault.
inline std::string Mismatch(const Case& c, const float* output) {
    std::ostringstream fault;
    const bool exact = SameCoefficients(c);
    double scale = 0.0;
    if (!exact) {
        const reference::Coefficients here = reference::Compute(c.period);
        const double centreDiff = std::fabs(here.centreCos - Double(c.centreCos));
        const double edgeDiff = std::fabs(here.edgeCos - Double(c.edgeCos));
        if (!(centreDiff <= kCosineTolerance && edgeDiff <= kCosineTolerance)) {
            fault << c.name << ": cos differs by " << centreDiff << " / " << edgeDiff;
            return fault.str();
        }
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            if (!c.expectedNaN[i]) scale = std::fmax(scale, std::fabs(static_cast<double>(Float(c.expected[i]))));
        }
    }
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &output[i], sizeof bits);
        bool ok;
        if (c.expectedNaN[i]) {
            ok = std::isnan(output[i]);
        } else if (exact || c.expected[i] == 0u) {  // leading zeros stay exact +0.0
            ok = bits == c.expected[i];
        } else {
            ok = std::fabs(static_cast<double>(output[i]) - static_cast<double>(Float(c.expected[i]))) <=
                 kOutputTolerance * scale;
        }
        if (!ok) {
            fault << c.name << (exact ? "" : " (cos differs, with tolerance)") << ": index " << i << " gives "
                  << output[i] << " (bits " << std::hex << bits << "), expected "
                  << (c.expectedNaN[i] ? std::string("NaN") : std::to_string(Float(c.expected[i])));
            return fault.str();
        }
    }
    return {};
}

}  // namespace reference_vectors

#endif
