// The stream library's contract through its exports: opening (in the
// caller's memory and the library's), every argument that fails and what it
// leaves, the count and the warm-up, reset and copy, the saved bytes (their
// layout, and restore refusing every short, altered, foreign or inconsistent
// blob), the caller's floating-point state, the C++ owner and the sizes the
// docs give. That streams give the batch calls' bits is test_differential's
// and test_reference_vectors' part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "test_series.hpp"
#include "vossfilters.h"
#include "vossfilters_stream.h"
#include "vossfilters_stream.hpp"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
// Set on x86 only, where xmmintrin.h gives access to the SSE control register (MXCSR). The two
// floating-point state tests at the end read and write that register, so on other processors they
// are compiled out.
#define STREAMS_TEST_MXCSR 1
#endif

namespace {

using testing_series::Bits;

// Put into a float result before a call that must fail. It is exact in binary, so a plain equality
// check shows whether the call wrote anything.
constexpr float kUnwritten = -4242.5f;
// Put into a stream pointer before a call that must fail. Being neither null nor a real address,
// it tells a result left alone from one set to null. It must not be dereferenced or passed as a
// stream.
VossFiltersStream* const kUntouched = reinterpret_cast<VossFiltersStream*>(static_cast<std::uintptr_t>(0x1230));

// What a stream is opened with. For the band-pass predict is not passed on, but it stays 0 because
// VossFiltersStreamParameters is expected to report 0 there.
struct Opened {
    bool voss;
    std::int32_t period, predict;
};

// Opens a stream in the library's memory. The caller owns it and must pass it to
// VossFiltersStreamDestroy. A failed open is recorded as a test failure but does not stop the
// test.
VossFiltersStream* Create(const Opened& o) {
    VossFiltersStream* s = nullptr;
    const VossFiltersStreamStatus status = o.voss ? VossFiltersVossStreamCreate(o.period, o.predict, &s)
                                                  : VossFiltersWideBandPassStreamCreate(o.period, &s);
    EXPECT_EQ(status, VOSSFILTERS_STREAM_OK) << VossFiltersStreamStatusText(status);
    return s;
}

// The batch call's output for the same parameters, which is the reference for a stream fed the
// whole input from its start.
std::vector<float> Batch(const Opened& o, const std::vector<float>& input) {
    std::vector<float> output(input.size());
    if (o.voss) {
        Voss(input.data(), o.period, o.predict, static_cast<std::int32_t>(input.size()), output.data());
    } else {
        WideBandPassFilter(input.data(), o.period, static_cast<std::int32_t>(input.size()), output.data());
    }
    return output;
}

// Feeds the input in one block and returns the results. The stream goes on from where it stands,
// so the output can be compared with Batch only if the stream is new or was just reset; after
// that, compare it with another stream in the same state.
std::vector<float> Fed(VossFiltersStream* s, const std::vector<float>& input) {
    std::vector<float> output(input.size());
    EXPECT_EQ(VossFiltersStreamUpdateMany(s, input.data(), static_cast<std::int32_t>(input.size()), output.data()),
              VOSSFILTERS_STREAM_OK);
    return output;
}

// Asks for the size first and then saves into a buffer of exactly that size, so a size reported
// too small fails here. The tests also compare these bytes to show that two streams hold the same
// state, or that a refused call changed nothing.
std::vector<unsigned char> Saved(const VossFiltersStream* s) {
    std::size_t size = 0, written = 0;
    EXPECT_EQ(VossFiltersStreamSavedSize(s, &size), VOSSFILTERS_STREAM_OK);
    std::vector<unsigned char> bytes(size);
    EXPECT_EQ(VossFiltersStreamSave(s, bytes.data(), size, &written), VOSSFILTERS_STREAM_OK);
    EXPECT_EQ(written, size);
    return bytes;
}

// Restores from the first `length` bytes, which must not exceed the vector's size, and returns
// only the status. A restored stream is destroyed at once; a refused restore must leave the result
// pointer as it was.
VossFiltersStreamStatus Restore(const std::vector<unsigned char>& bytes, std::size_t length) {
    VossFiltersStream* s = kUntouched;
    // A copy of exactly `length` bytes, so a read past them is out of bounds
    // for the sanitizers.
    std::vector<unsigned char> exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    // An empty vector's data() may be null. For length 0 the original buffer is passed instead, so
    // that the length is what gets tested and not a null pointer.
    const VossFiltersStreamStatus status = VossFiltersStreamRestore(length ? exact.data() : bytes.data(), length, &s);
    if (status == VOSSFILTERS_STREAM_OK) {
        EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
    } else {
        EXPECT_EQ(s, kUntouched) << "a failed restore wrote its result";
    }
    return status;
}

// CRC-32 bit by bit, as zlib defines it, apart from the library's table.
std::uint32_t Crc32(const unsigned char* bytes, std::size_t length) {
    // The register starts as all ones and is inverted at the end, as the standard CRC-32 has it.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t k = 0; k < length; ++k) {
        c ^= bytes[k];
        // 0u - (c & 1u) is a mask: all ones when the bit shifted out is 1, zero when it is 0. The
        // reflected polynomial is thus applied only for a 1 bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Writes the checksum of everything before the last four bytes into those four, lowest byte first.
// A test that alters a blob calls this afterwards, so that the restore gets past the checksum and
// has to refuse the blob for the altered field. The vector must hold at least four bytes.
void PutCrc(std::vector<unsigned char>& bytes) {
    const std::uint32_t crc = Crc32(bytes.data(), bytes.size() - 4);
    for (int b = 0; b < 4; ++b) bytes[bytes.size() - 4 + static_cast<std::size_t>(b)] = static_cast<unsigned char>(crc >> (8 * b));
}

// Reads eight bytes, lowest first, whatever the machine's byte order or the alignment of `at`;
// `at` + 7 must be inside the vector. Two neighbouring 32-bit fields come out as low and high
// half: the bytes 20 0 0 0 2 0 0 0 give 0x0000000200000014, that is 20 below and 2 above.
std::uint64_t Field64(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = (v << 8) | bytes[at + static_cast<std::size_t>(b)];
    return v;
}

// Shared input for the tests. They index into it: the code below needs well over 100 values, and
// the double test writes as far as index 129. The checksum in SavedBytesLayout depends on its
// first 30 values, so changing the series changes that number too.
const std::vector<float> kSeries = testing_series::RandomWalk(200, 77);

}  // namespace

// For each row the size query and the open must give the same status. An open that succeeds is
// then checked against the batch call and against the parameters it reports.
TEST(Streams, OpenArgumentsAndTheirResults) {
    struct Row {
        Opened opened;
        VossFiltersStreamStatus status;
    };
    const Row rows[] = {
        {{false, 20, 0}, VOSSFILTERS_STREAM_OK},
        {{false, 0, 0}, VOSSFILTERS_STREAM_OK},  // NaN after the leading zeros, as the batch call
        {{false, std::numeric_limits<std::int32_t>::min(), 0}, VOSSFILTERS_STREAM_OK},
        {{true, 20, 1}, VOSSFILTERS_STREAM_OK},
        {{true, -20, 3}, VOSSFILTERS_STREAM_OK},
        {{true, 20, 0}, VOSSFILTERS_STREAM_OK},
        {{true, 20, -1}, VOSSFILTERS_STREAM_OK},
        {{true, 20, -2}, VOSSFILTERS_STREAM_ERROR_ARGUMENT},
        {{true, 20, std::numeric_limits<std::int32_t>::min()}, VOSSFILTERS_STREAM_ERROR_ARGUMENT},
    };
    for (const Row& row : rows) {
        const Opened& o = row.opened;
        SCOPED_TRACE(::testing::Message() << (o.voss ? "Voss" : "band-pass") << " " << o.period << " " << o.predict);
        std::size_t size = 0;
        // Set afresh for each row, so that a refused open can be seen to have left the pointer
        // alone.
        VossFiltersStream* s = kUntouched;
        EXPECT_EQ(o.voss ? VossFiltersVossStreamSize(o.period, o.predict, &size)
                         : VossFiltersWideBandPassStreamSize(o.period, &size),
                  row.status);
        EXPECT_EQ(o.voss ? VossFiltersVossStreamCreate(o.period, o.predict, &s)
                         : VossFiltersWideBandPassStreamCreate(o.period, &s),
                  row.status);
        if (row.status != VOSSFILTERS_STREAM_OK) {
            EXPECT_EQ(s, kUntouched);
            continue;
        }
        // -1 means that no index differs. The stream is new here, as the comparison with a whole
        // batch run requires.
        EXPECT_EQ(testing_series::FirstValueDifference(Fed(s, kSeries), Batch(o, kSeries)), -1);
        // predict starts at 7, a value no row uses, so the 0 expected for a band-pass has to be
        // written by the call.
        std::int32_t kind = 0, period = 0, predict = 7;
        EXPECT_EQ(VossFiltersStreamParameters(s, &kind, &period, &predict), VOSSFILTERS_STREAM_OK);
        EXPECT_EQ(kind, o.voss ? VOSSFILTERS_STREAM_VOSS : VOSSFILTERS_STREAM_WIDE_BAND_PASS);
        EXPECT_EQ(period, o.period);
        EXPECT_EQ(predict, o.predict);
        EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
    }
}

// The largest predict needs a state of 2 * 3 * predict + 64 doubles: more
// than a 32-bit process can address, on 64 bits a size the heap refuses.
TEST(Streams, AStateTooLargeFailsTheOpen) {
    // With predict 2147483647 the formula gives 12884901946 doubles, or 103079215568 bytes. That
    // exceeds a 32-bit size_t, so there both the size query and the open fail. On 64 bits only the
    // size is asked for and no such stream is opened here.
    const std::int32_t predict = std::numeric_limits<std::int32_t>::max();
    std::size_t size = 0;
    VossFiltersStream* s = kUntouched;
    if (sizeof(void*) == 4) {
        EXPECT_EQ(VossFiltersVossStreamSize(20, predict, &size), VOSSFILTERS_STREAM_ERROR_TOO_LARGE);
        EXPECT_EQ(VossFiltersVossStreamCreate(20, predict, &s), VOSSFILTERS_STREAM_ERROR_TOO_LARGE);
        EXPECT_EQ(s, kUntouched);
    } else {
        ASSERT_EQ(VossFiltersVossStreamSize(20, predict, &size), VOSSFILTERS_STREAM_OK);
        // The cast makes the product 64 bits wide; in 32-bit int it would overflow. The size may
        // be larger than the doubles alone because the stream's header comes on top.
        EXPECT_GE(size, (2 * 3 * static_cast<std::uint64_t>(predict) + 64) * 8);
    }
    // Memory given that is too small is refused before anything is written.
    alignas(8) unsigned char small[64];
    // The buffer is aligned to 8 so that its alignment cannot be the reason for the refusal, and
    // is filled with a pattern so that any write to it shows.
    std::memset(small, 0xAB, sizeof small);
    // The expected status depends on the bitness: on 32 bits the size itself cannot be expressed,
    // on 64 bits it can and the 64 bytes given are too few.
    EXPECT_EQ(VossFiltersVossStreamInit(20, predict, small, sizeof small, &s),
              sizeof(void*) == 4 ? VOSSFILTERS_STREAM_ERROR_TOO_LARGE : VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER);
    EXPECT_EQ(s, kUntouched);
    for (unsigned char b : small) ASSERT_EQ(b, 0xAB);
}

namespace {

// The text of a doc or a header comment as one line of plain words: line
// breaks with their indentation and comment stars as one space, no
// backticks, x for the multiplication sign, runs of spaces as one.
std::string PlainWords(const std::string& text) {
    // Each pass of the loop adds at most one character to the output, which is why removing a
    // single space at the end of the pass is enough to keep runs of spaces at one.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            ++i;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            // A star is dropped only as the first thing on a line, where it belongs to the comment
            // block. Stars further along stay, since the size formulas use them for
            // multiplication.
            if (text.compare(i, 2, "* ") == 0) i += 2;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            out += ' ';
        } else if (text[i] == '`') {
            // Dropped without a space in its place, so that a number or formula in backticks reads
            // the same as a plain one.
            ++i;
        } else if (text.compare(i, 2, "\xC3\x97") == 0) {
            // The two bytes compared are the multiplication sign in UTF-8, so the index moves on
            // by two for one character of output.
            out += '*';
            i += 2;
        } else {
            out += text[i++];
        }
        if (out.size() >= 2 && out[out.size() - 1] == ' ' && out[out.size() - 2] == ' ') out.pop_back();
    }
    return out;
}

// The first place where `text` reads as `pattern`, in which # stands for a
// whole number and ~ for a decimal one, every other character for itself;
// the numbers in order, or none if it is nowhere. (A scan by hand: GCC 12's
// <regex> warns of its own uninitialised members at -O1.)
std::vector<std::string> FindNumbers(const std::string& text, const std::string& pattern) {
    // Tries the pattern at each start from left to right and gives up on a start at the first
    // mismatch. As starts are tried in order, a leading number is taken from its first digit: \"#
    // bytes\" in \"of 128 bytes\" gives 128 and not 28.
    for (std::size_t start = 0; start < text.size(); ++start) {
        std::vector<std::string> numbers;
        std::size_t t = start, p = 0;
        for (; p < pattern.size(); ++p) {
            if (pattern[p] == '#' || pattern[p] == '~') {
                const std::size_t from = t;
                while (t < text.size() && ((text[t] >= '0' && text[t] <= '9') || (pattern[p] == '~' && text[t] == '.'))) ++t;
                // A placeholder must take at least one character; without this, a missing number
                // would count as a match with an empty string, which could not be converted later.
                if (t == from) break;
                numbers.push_back(text.substr(from, t - from));
            } else if (t < text.size() && text[t] == pattern[p]) {
                ++t;
            } else {
                break;
            }
        }
        // The pattern was used up only if no step broke out of the loop, so all its numbers are
        // present and in order. After a break the numbers gathered so far are dropped with this
        // start.
        if (p == pattern.size()) return numbers;
    }
    return {};
}

}  // namespace

// The sizes docs/streams.md and the header's comment give, read from them:
// the Voss state's doubles below and above the switch, the header's bytes on
// this build's bitness, and the KiB at predict 1 and 30 on 64 bits.
TEST(Streams, SizesAreTheDocumentedOnes) {
    // The eight placeholders give, in order: doubles per order and the constant below the switch,
    // the last predict below it, doubles per order above it, the header's bytes on 64 and on 32
    // bits, and the two KiB figures. The docs must keep this wording, or the test fails for want
    // of the sentence.
    const std::string sentence =
        "# * order + # doubles up to predict #, # * order above, beside a header of #"
        " bytes (# on 32-bit Windows): ~ KiB at predict 1 and ~ KiB at predict 30 on 64 bits";
    std::size_t bandPass = 0;
    // A band-pass stream takes the header and nothing more, so its size is the header's size. A
    // Voss stream takes the same header plus eight bytes for each double.
    ASSERT_EQ(VossFiltersWideBandPassStreamSize(20, &bandPass), VOSSFILTERS_STREAM_OK);
    for (const char* file : {"docs/streams.md", "include/vossfilters_stream.h"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(VOSSFILTERS_SOURCE_DIR) + "/" + file);
        ASSERT_TRUE(in) << "cannot read it";
        std::stringstream read;
        read << in.rdbuf();
        const std::vector<std::string> m = FindNumbers(PlainWords(read.str()), sentence);
        ASSERT_EQ(m.size(), 8u) << "no sentence on the sizes (\"... doubles up to predict ..., beside a header of ...\")";
        // Numbered from 1, in the order of the placeholders in the sentence, whereas m itself is
        // indexed from 0 further down.
        const auto number = [&m](int i) { return std::stoull(m[static_cast<std::size_t>(i - 1)]); };
        const std::uint64_t header = number(sizeof(void*) == 8 ? 5 : 6);
        EXPECT_EQ(bandPass, header) << "update the header's bytes from VossFiltersWideBandPassStreamSize";
        for (std::int32_t predict = 1; predict <= 40; ++predict) {
            // The order is three times predict, so predict 2 has order 6. The documented formula
            // is chosen by predict and applied to the order.
            const std::uint64_t order = 3 * static_cast<std::uint64_t>(predict);
            const std::uint64_t doubles = predict <= static_cast<std::int32_t>(number(3)) ? number(1) * order + number(2)
                                                                                            : number(4) * order;
            std::size_t size = 0;
            ASSERT_EQ(VossFiltersVossStreamSize(20, predict, &size), VOSSFILTERS_STREAM_OK);
            ASSERT_EQ(size, header + 8 * doubles) << "predict " << predict;
            if (sizeof(void*) == 8 && (predict == 1 || predict == 30)) {
                char kib[32];
                std::snprintf(kib, sizeof kib, "%.1f", static_cast<double>(size) / 1024.0);
                // Compared as text, so the docs must give the figure rounded to exactly one
                // decimal. m[6] and m[7] are the seventh and eighth numbers.
                EXPECT_EQ(m[predict == 1 ? 6 : 7], kib) << "KiB at predict " << predict;
            }
        }
    }
}

TEST(Streams, InTheCallersMemory) {
    for (const Opened o : {Opened{false, 14, 0}, Opened{true, 20, 2}, Opened{true, 30, 40}}) {
        SCOPED_TRACE(::testing::Message() << "predict " << o.predict);
        std::size_t size = 0;
        ASSERT_EQ(o.voss ? VossFiltersVossStreamSize(o.period, o.predict, &size)
                         : VossFiltersWideBandPassStreamSize(o.period, &size),
                  VOSSFILTERS_STREAM_OK);
        // Doubles, so the block is aligned; one more, for a misaligned start.
        std::vector<double> memory(size / 8 + 2, -1.0);
        // Gives both kinds of open one signature, so that each refusal below is tested for
        // band-pass and Voss alike.
        auto Init = [&](void* at, std::size_t bytes, VossFiltersStream** s) {
            return o.voss ? VossFiltersVossStreamInit(o.period, o.predict, at, bytes, s)
                          : VossFiltersWideBandPassStreamInit(o.period, at, bytes, s);
        };
        VossFiltersStream* s = kUntouched;
        unsigned char* base = reinterpret_cast<unsigned char*>(memory.data());
        // Four bytes past a double boundary is misaligned for the stream. The full size is given,
        // so the status can only come from the alignment, and the spare double keeps the range
        // inside the vector.
        EXPECT_EQ(Init(base + 4, size, &s), VOSSFILTERS_STREAM_ERROR_ALIGNMENT);
        EXPECT_EQ(Init(base, size - 1, &s), VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER);
        EXPECT_EQ(s, kUntouched);
        EXPECT_EQ(Bits(memory[0]), Bits(-1.0)) << "a failed open wrote the memory";
        ASSERT_EQ(Init(base, size, &s), VOSSFILTERS_STREAM_OK);
        // The handle is the start of the caller's own memory, so that memory has to stay in place
        // for as long as the stream is used.
        EXPECT_EQ(static_cast<void*>(s), static_cast<void*>(base));
        EXPECT_EQ(testing_series::FirstValueDifference(Fed(s, kSeries), Batch(o, kSeries)), -1);
        EXPECT_EQ(Bits(memory.back()), Bits(-1.0)) << "used more than its size";
        // A stream in the caller's memory is closed, not freed; then refused.
        EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
        // The vector still owns the memory, so passing the closed handle reads valid storage. The
        // stream must answer that it is closed, to an update and to a second destroy, and leave
        // the result alone.
        float result = kUnwritten;
        EXPECT_EQ(VossFiltersStreamUpdate(s, 1.0f, &result), VOSSFILTERS_STREAM_ERROR_ARGUMENT);
        EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_ERROR_ARGUMENT);
        EXPECT_EQ(result, kUnwritten);
    }
}

TEST(Streams, NullPointersAndBadCountsDoNothing) {
    // A real stream takes part in the calls, so that a call refused for one null argument can be
    // checked not to have touched the stream given as another.
    VossFiltersStream* s = Create({true, 20, 1});
    float result = kUnwritten, value = 1.0f;
    std::size_t size = 0;
    std::int64_t count = -1;
    std::int32_t flag = -1;
    // Taken before the refused calls and compared at the end: equal bytes mean that none of them
    // fed or changed the stream.
    std::vector<unsigned char> bytes = Saved(s);
    const VossFiltersStreamStatus null = VOSSFILTERS_STREAM_ERROR_NULL;
    EXPECT_EQ(VossFiltersWideBandPassStreamSize(20, nullptr), null);
    EXPECT_EQ(VossFiltersVossStreamSize(20, 1, nullptr), null);
    // The stream variable itself is the result argument here. Had this refused call overwritten
    // it, the later calls on s would fail.
    EXPECT_EQ(VossFiltersWideBandPassStreamInit(20, nullptr, 4096, &s), null);
    EXPECT_EQ(VossFiltersVossStreamInit(20, 1, bytes.data(), bytes.size(), nullptr), null);
    EXPECT_EQ(VossFiltersWideBandPassStreamCreate(20, nullptr), null);
    EXPECT_EQ(VossFiltersVossStreamCreate(20, 1, nullptr), null);
    EXPECT_EQ(VossFiltersStreamDestroy(nullptr), null);
    EXPECT_EQ(VossFiltersStreamUpdate(nullptr, 1.0f, &result), null);
    EXPECT_EQ(VossFiltersStreamUpdate(s, 1.0f, nullptr), null);
    EXPECT_EQ(VossFiltersStreamUpdateMany(nullptr, &value, 1, &result), null);
    EXPECT_EQ(VossFiltersStreamUpdateMany(s, nullptr, 1, &result), null);
    EXPECT_EQ(VossFiltersStreamUpdateMany(s, &value, 1, nullptr), null);
    // A negative count is a bad argument, not a null one, and its status has to say so although
    // the pointers are valid.
    EXPECT_EQ(VossFiltersStreamUpdateMany(s, &value, -1, &result), VOSSFILTERS_STREAM_ERROR_ARGUMENT);
    EXPECT_EQ(VossFiltersStreamPeek(nullptr, 1.0f, &result), null);
    EXPECT_EQ(VossFiltersStreamPeek(s, 1.0f, nullptr), null);
    EXPECT_EQ(VossFiltersStreamReset(nullptr), null);
    EXPECT_EQ(VossFiltersStreamCopy(nullptr, s), null);
    EXPECT_EQ(VossFiltersStreamCopy(s, nullptr), null);
    EXPECT_EQ(VossFiltersStreamClone(nullptr, &s), null);
    EXPECT_EQ(VossFiltersStreamClone(s, nullptr), null);
    EXPECT_EQ(VossFiltersStreamCount(nullptr, &count), null);
    EXPECT_EQ(VossFiltersStreamCount(s, nullptr), null);
    EXPECT_EQ(VossFiltersStreamReady(nullptr, &flag), null);
    EXPECT_EQ(VossFiltersStreamReady(s, nullptr), null);
    // Two of the three results are given and one is null. flag must still be -1 at the end, so the
    // call has to check all its pointers before it writes any of them.
    EXPECT_EQ(VossFiltersStreamParameters(s, &flag, &flag, nullptr), null);
    EXPECT_EQ(VossFiltersStreamSavedSize(nullptr, &size), null);
    EXPECT_EQ(VossFiltersStreamSave(s, nullptr, 100, &size), null);
    EXPECT_EQ(VossFiltersStreamSave(s, bytes.data(), bytes.size(), nullptr), null);
    EXPECT_EQ(VossFiltersStreamRestoredSize(nullptr, bytes.size(), &size), null);
    EXPECT_EQ(VossFiltersStreamRestoreInit(bytes.data(), bytes.size(), nullptr, 4096, &s), null);
    EXPECT_EQ(VossFiltersStreamRestore(bytes.data(), bytes.size(), nullptr), null);
    EXPECT_EQ(result, kUnwritten);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(size, 0u);
    // The stream itself saw none of it.
    EXPECT_EQ(VossFiltersStreamCount(s, &count), VOSSFILTERS_STREAM_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Saved(s), bytes);
    EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
}

TEST(Streams, CountAndReadyAcrossTheWarmUp) {
    struct Row {
        Opened opened;
        // The number of zeros at the start of the output. In these rows it is 5 + 3 * predict: 5
        // for predict 0, 8 for predict 1, 14 for predict 3. With predict -1 the output stays at
        // zero.
        std::int64_t leadingZeros;  // -1: never ready
    };
    for (const Row row : {Row{{false, 20, 0}, 5}, Row{{true, 20, 0}, 5}, Row{{true, 20, 1}, 8},
                          Row{{true, 20, 3}, 14}, Row{{true, 20, -1}, -1}}) {
        VossFiltersStream* s = Create(row.opened);
        // Count and readiness are read before the update, so at step k the stream has taken k
        // values, those with indices 0 to k - 1.
        for (std::int64_t k = 0; k <= 20; ++k) {
            std::int64_t count = -1;
            std::int32_t ready = -1;
            ASSERT_EQ(VossFiltersStreamCount(s, &count), VOSSFILTERS_STREAM_OK);
            ASSERT_EQ(VossFiltersStreamReady(s, &ready), VOSSFILTERS_STREAM_OK);
            EXPECT_EQ(count, k);
            // Ready means that the latest result is past the leading zeros. With 8 of them,
            // results 0 to 7 are zeros and result 8 is the first real one; it is the ninth value,
            // so the stream reports ready from a count of 9, the first k above 8.
            EXPECT_EQ(ready, row.leadingZeros >= 0 && k > row.leadingZeros ? 1 : 0) << "after " << k;
            float result = 0.0f;
            ASSERT_EQ(VossFiltersStreamUpdate(s, kSeries[static_cast<std::size_t>(k)], &result), VOSSFILTERS_STREAM_OK);
            // Leading zeros are +0.0 until the stream is ready.
            if (row.leadingZeros < 0 || k < row.leadingZeros) {
                // The bits are compared because -0.0 equals 0.0 as a number; only +0.0 has all
                // bits clear.
                EXPECT_EQ(Bits(result), 0u) << "at " << k;
            }
        }
        EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
    }
}

TEST(Streams, ResetAndCopy) {
    const Opened o{true, 20, 2};
    VossFiltersStream* s = Create(o);
    VossFiltersStream* other = Create(o);
    // Differs from the others in predict alone, which must be enough for a copy to be refused.
    VossFiltersStream* unlike = Create({true, 20, 3});
    (void)Fed(s, kSeries);
    const std::vector<unsigned char> fedBytes = Saved(s);
    // A copy goes on exactly as its source.
    ASSERT_EQ(VossFiltersStreamCopy(s, other), VOSSFILTERS_STREAM_OK);
    EXPECT_EQ(Saved(other), fedBytes);
    // Both streams have already taken the series once and take it again here. Equal results show
    // that the copy carried over the whole state, and that the two go on independently.
    EXPECT_TRUE(testing_series::SameBits(Fed(other, kSeries), Fed(s, kSeries)));
    // Other parameters are refused, the target unchanged.
    const std::vector<unsigned char> unlikeBytes = Saved(unlike);
    EXPECT_EQ(VossFiltersStreamCopy(s, unlike), VOSSFILTERS_STREAM_ERROR_MISMATCH);
    EXPECT_EQ(Saved(unlike), unlikeBytes);
    // Reset: as new.
    ASSERT_EQ(VossFiltersStreamReset(s), VOSSFILTERS_STREAM_OK);
    VossFiltersStream* fresh = Create(o);
    // The saved bytes include the count and the last inputs, so equality with a new stream shows
    // that the reset cleared those too, not just the state that feeds the next result.
    EXPECT_EQ(Saved(s), Saved(fresh));
    EXPECT_EQ(VossFiltersStreamDestroy(fresh), VOSSFILTERS_STREAM_OK);
    EXPECT_EQ(testing_series::FirstValueDifference(Fed(s, kSeries), Batch(o, kSeries)), -1);
    for (VossFiltersStream* x : {s, other, unlike}) EXPECT_EQ(VossFiltersStreamDestroy(x), VOSSFILTERS_STREAM_OK);
}

// The saved layout, field by field, and the same bytes on every build: the
// CRC below is that of this series' bytes as the Linux build first wrote
// them, and every build (32- and 64-bit Windows included) must write them.
TEST(Streams, SavedBytesLayout) {
    VossFiltersStream* s = Create({true, 20, 2});
    const std::vector<float> input(kSeries.begin(), kSeries.begin() + 30);
    (void)Fed(s, input);
    const std::vector<unsigned char> bytes = Saved(s);
    // 56 bytes of fixed fields, then one double for each of the order's values, then four bytes of
    // checksum. With predict 2 the order is 6, so 56 + 48 + 4 = 108.
    ASSERT_EQ(bytes.size(), 60u + 8u * 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VFST");
    EXPECT_EQ(bytes[4] | (bytes[5] << 8), VOSSFILTERS_STREAM_FORMAT_VERSION);
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), VOSSFILTERS_STREAM_VOSS);
    // Period and predict are 32-bit fields side by side at offsets 8 and 12, so one read gives
    // both: the period in the low half, predict in the high half.
    EXPECT_EQ(Field64(bytes, 8) & 0xFFFFFFFFu, 20u);
    EXPECT_EQ(Field64(bytes, 8) >> 32, 2u);
    EXPECT_EQ(Field64(bytes, 16), 30u);
    // The last two inputs are kept as float bits, the older one first: after 30 values these are
    // indices 28 and 29.
    EXPECT_EQ(Field64(bytes, 24) & 0xFFFFFFFFu, Bits(input[28]));
    EXPECT_EQ(Field64(bytes, 24) >> 32, Bits(input[29]));
    EXPECT_EQ(Field64(bytes, 48), 6u);
    // The checksum is in the last four bytes. Reading eight bytes from the end and keeping the
    // high half gives just those.
    EXPECT_EQ(Crc32(bytes.data(), bytes.size() - 4), Field64(bytes, bytes.size() - 8) >> 32);
    // This number holds for exactly this series, these parameters and this format. A deliberate
    // change to any of them needs a new value; a change in the number without one means that saved
    // streams no longer match across builds.
    EXPECT_EQ(Field64(bytes, bytes.size() - 8) >> 32, 0xC79F8BCAu) << "the saved bytes differ from the Linux build's";
    EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
}

TEST(Streams, RestoreRefusesWhatIsNotASavedStream) {
    VossFiltersStream* s = Create({true, 20, 1});
    (void)Fed(s, std::vector<float>(kSeries.begin(), kSeries.begin() + 40));
    const std::vector<unsigned char> bytes = Saved(s);
    ASSERT_EQ(Restore(bytes, bytes.size()), VOSSFILTERS_STREAM_OK);

    // Every shorter length, and one byte more.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // The length is judged before anything else, so even a piece too short to hold the opening
        // mark counts as corrupt.
        EXPECT_EQ(Restore(bytes, length), VOSSFILTERS_STREAM_ERROR_CORRUPT) << "length " << length;
    }
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(Restore(longer, longer.size()), VOSSFILTERS_STREAM_ERROR_CORRUPT);

    // Every bit of every byte flipped: never accepted.
    std::set<VossFiltersStreamStatus> seen;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<unsigned char> altered = bytes;
            altered[at] = static_cast<unsigned char>(altered[at] ^ (1u << bit));
            const VossFiltersStreamStatus status = Restore(altered, altered.size());
            EXPECT_NE(status, VOSSFILTERS_STREAM_OK) << "byte " << at << " bit " << bit;
            seen.insert(status);
        }
    }
    // The set must match exactly: each of the three statuses came up for at least one flipped bit,
    // and no other status came up at all.
    EXPECT_EQ(seen, (std::set<VossFiltersStreamStatus>{VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM,
                                                       VOSSFILTERS_STREAM_ERROR_VERSION,
                                                       VOSSFILTERS_STREAM_ERROR_CORRUPT}));

    // Foreign bytes, and another version.
    const std::string text = "period,predict\n20,1\n and some more text to pass the length of a header";
    EXPECT_EQ(Restore(std::vector<unsigned char>(text.begin(), text.end()), text.size()),
              VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM);
    std::vector<unsigned char> future = bytes;
    // Offset 4 is the low byte of the version. The value has to differ from the current version,
    // and the checksum is renewed so that the version is the one thing wrong.
    future[4] = 2;
    PutCrc(future);
    EXPECT_EQ(Restore(future, future.size()), VOSSFILTERS_STREAM_ERROR_VERSION);

    // Well-formed, with a good CRC, but no stream ever has these states.
    struct Change {
        const char* what;
        std::size_t at;
        unsigned char value;
    };
    // The changes start from the blob of a stream that has taken no values. In such a stream the
    // history has to be empty, so a single non-zero value in it is a contradiction, where in a fed
    // stream it could be genuine.
    VossFiltersStream* fresh = Create({true, 20, 1});
    const std::vector<unsigned char> start = Saved(fresh);
    EXPECT_EQ(VossFiltersStreamDestroy(fresh), VOSSFILTERS_STREAM_OK);
    // Values are little-endian, so 0x3F is put into a number's highest byte to make it clearly
    // non-zero: at offset 27 it turns the float at 24 into 0.5. The window length must be 3 *
    // predict, which is 3 here, so 4 contradicts the parameters.
    for (const Change& c : {Change{"unknown kind", 6, 3}, Change{"band-pass with a predict", 12, 1},
                            Change{"predict -2", 12, 0xFE}, Change{"window length", 48, 4},
                            Change{"band-pass value before the first step", 39, 0x3F},
                            Change{"input before the series", 27, 0x3F},
                            Change{"predictor value before the first step", 63, 0x3F}}) {
        std::vector<unsigned char> wrong = start;
        wrong[c.at] = c.value;
        // predict is already 1 in this blob and valid for Voss. The contradiction comes from
        // turning the kind into band-pass, which has no predict.
        if (c.at == 12 && c.value == 1) wrong[6] = VOSSFILTERS_STREAM_WIDE_BAND_PASS;
        // -2 as a 32-bit value is 0xFFFFFFFE, stored as FE FF FF FF. The table gives only the
        // first byte, so the other three are filled in here.
        if (c.at == 12 && c.value == 0xFE) wrong[13] = wrong[14] = wrong[15] = 0xFF;
        PutCrc(wrong);
        EXPECT_EQ(Restore(wrong, wrong.size()), VOSSFILTERS_STREAM_ERROR_CORRUPT) << c.what;
    }

    // In the caller's memory: the size first, then the restore.
    std::size_t size = 0;
    ASSERT_EQ(VossFiltersStreamRestoredSize(bytes.data(), bytes.size(), &size), VOSSFILTERS_STREAM_OK);
    std::vector<double> memory(size / 8 + 1);
    VossFiltersStream* restored = nullptr;
    // Eight bytes short, so the refusal comes from the size and not from the alignment, which a
    // vector of doubles provides.
    EXPECT_EQ(VossFiltersStreamRestoreInit(bytes.data(), bytes.size(), memory.data(), size - 8, &restored),
              VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER);
    ASSERT_EQ(VossFiltersStreamRestoreInit(bytes.data(), bytes.size(), memory.data(), size, &restored),
              VOSSFILTERS_STREAM_OK);
    EXPECT_EQ(Saved(restored), bytes);
    // Both streams have taken 40 values at this point, so they are compared with each other and
    // not with a batch run.
    EXPECT_TRUE(testing_series::SameBits(Fed(restored, kSeries), Fed(s, kSeries)));
    // A save that does not fit writes nothing.
    std::vector<unsigned char> small(bytes.size() - 1, 0xCD);
    // 99 is neither the full size nor zero, so it shows that the failed save did not report a
    // length either.
    std::size_t written = 99;
    EXPECT_EQ(VossFiltersStreamSave(s, small.data(), small.size(), &written), VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER);
    EXPECT_EQ(written, 99u);
    EXPECT_EQ(small, std::vector<unsigned char>(bytes.size() - 1, 0xCD));
    EXPECT_EQ(VossFiltersStreamDestroy(restored), VOSSFILTERS_STREAM_OK);
    EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
}

TEST(Streams, StatusTexts) {
    std::set<std::string> texts;
    // Relies on the codes following one another without gaps from the first to the last named
    // here. A new status has to move the end of this loop, the count of 12 and the first unknown
    // code below. Two codes sharing a text would make the set smaller and fail the count.
    for (VossFiltersStreamStatus status = VOSSFILTERS_STREAM_OK; status <= VOSSFILTERS_STREAM_ERROR_GROUP_CODE;
         ++status) {
        texts.insert(VossFiltersStreamStatusText(status));
    }
    EXPECT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts.count("unknown status"), 0u);
    EXPECT_STREQ(VossFiltersStreamStatusText(-1), "unknown status");
    EXPECT_STREQ(VossFiltersStreamStatusText(12), "unknown status");
}

// The C++ owner: move-only, copies explicit, an empty stream refusing politely.
TEST(Streams, CppWrapper) {
    // Checked at compile time. An implicit copy would either duplicate a stream unnoticed or leave
    // two owners for one handle; the nothrow move lets containers such as std::vector move streams
    // when they grow.
    static_assert(!std::is_copy_constructible_v<vossfilters::Stream>);
    static_assert(!std::is_copy_assignable_v<vossfilters::Stream>);
    static_assert(std::is_nothrow_move_constructible_v<vossfilters::Stream>);
    const Opened o{true, 20, 3};
    const std::vector<float> expected = Batch(o, kSeries);
    // -1 is not a valid status, so the OK expected below has to be written by the open.
    vossfilters::Stream::Status status = -1;
    vossfilters::Stream voss = vossfilters::Stream::Voss(o.period, o.predict, &status);
    ASSERT_TRUE(voss);
    EXPECT_EQ(status, VOSSFILTERS_STREAM_OK);
    std::vector<float> output(kSeries.size());
    // Half the series goes in before the stream is copied, saved and moved, so all three streams
    // made from it have to carry a state past the warm-up and go on from index 100.
    ASSERT_EQ(voss.update(kSeries.data(), 100, output.data()), VOSSFILTERS_STREAM_OK);
    vossfilters::Stream copy = voss.copy();
    vossfilters::Stream restored = vossfilters::Stream::Restore(voss.save());
    vossfilters::Stream moved = std::move(voss);
    EXPECT_FALSE(voss);  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    float value = kUnwritten;
    // A moved-from stream holds no handle, so the call reports a null pointer and does not write
    // the value.
    EXPECT_EQ(voss.update(1.0f, value), VOSSFILTERS_STREAM_ERROR_NULL);
    EXPECT_EQ(value, kUnwritten);
    EXPECT_EQ(moved.count(), 100);
    EXPECT_TRUE(moved.ready());
    for (vossfilters::Stream* s : {&moved, &copy, &restored}) {
        for (std::size_t i = 100; i < kSeries.size(); ++i) {
            float peeked = 0.0f;
            // The peek comes first: it must give the result that the update then gives, and
            // because the update is also compared with the batch output, a peek that changed the
            // state would be found out.
            ASSERT_EQ(s->peek(kSeries[i], peeked), VOSSFILTERS_STREAM_OK);
            ASSERT_EQ(s->update(kSeries[i], value), VOSSFILTERS_STREAM_OK);
            ASSERT_EQ(Bits(value), Bits(expected[i])) << i;
            ASSERT_EQ(Bits(peeked), Bits(value)) << i;
        }
    }
    // The failed open gives an empty stream and reports the reason only through the status
    // argument.
    vossfilters::Stream bad = vossfilters::Stream::Voss(20, -2, &status);
    EXPECT_FALSE(bad);
    EXPECT_EQ(status, VOSSFILTERS_STREAM_ERROR_ARGUMENT);
    EXPECT_STREQ(vossfilters::Stream::describe(VOSSFILTERS_STREAM_OK), "ok");
}

#if defined(STREAMS_TEST_MXCSR)
// A host with every exception unmasked, rounding toward zero, flush-to-zero
// and denormals-are-zero, raised flags left standing: every function that
// computes gives the default state's bits, never traps, and hands that state
// back as it was.
TEST(Streams, TheCallersFloatingPointStateComesBack) {
    // The list has an infinity, a NaN, a float subnormal (1e-40f) and two values near the largest
    // float whose difference lies beyond float's range. Under the caller's state below, these are
    // the inputs that could trap, be flushed to zero or round differently.
    const std::vector<float> hostile = {1.0f, std::numeric_limits<float>::infinity(), 3.0f, 1e-40f,
                                        std::numeric_limits<float>::quiet_NaN(), 3e38f, -3e38f, 2.0f};
    std::vector<float> series = kSeries;
    // The indices run from 20 to 69 in steps of 7, so all of these values fall within the first
    // 100, which are fed as one block.
    for (std::size_t k = 0; k < hostile.size(); ++k) series[20 + 7 * k] = hostile[k];
    for (const Opened o : {Opened{false, 0, 0}, Opened{true, 0, 1}, Opened{true, 20, 2}, Opened{true, 1, 20}}) {
        // Computed before the register is changed, so the expected values come from the default
        // state.
        const std::vector<float> expected = Batch(o, series);
        VossFiltersStream* s = Create(o);
        // No exception masked, toward zero, FTZ and DAZ, all six flags raised.
        const unsigned int caller = 0x6000u | 0x8040u | 0x3Fu;
        std::vector<float> output(series.size());
        // Between the change and the restoring of the register there are only library calls and
        // plain copying. With exceptions unmasked, any ordinary inexact operation could trap, so
        // the statuses are kept in variables and checked after the test's own state is back.
        const unsigned int saved = _mm_getcsr();
        _mm_setcsr(caller);
        float peeked = 0.0f;
        VossFiltersStreamStatus a = VossFiltersStreamUpdateMany(s, series.data(), 100, output.data());
        VossFiltersStreamStatus b = VossFiltersStreamPeek(s, series[100], &peeked);
        VossFiltersStreamStatus c = VOSSFILTERS_STREAM_OK;
        // Stops at the first failure, so that a later success cannot overwrite the failed status.
        for (std::size_t i = 100; i < series.size() && c == VOSSFILTERS_STREAM_OK; ++i) {
            c = VossFiltersStreamUpdate(s, series[i], &output[i]);
        }
        VossFiltersStream* made = nullptr;
        VossFiltersStreamStatus d = VossFiltersStreamReset(s);
        VossFiltersStreamStatus e = o.voss ? VossFiltersVossStreamCreate(o.period, o.predict, &made)
                                           : VossFiltersWideBandPassStreamCreate(o.period, &made);
        // Read before the test's own state is put back, since this is the value the caller would
        // be left with.
        const unsigned int after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(after, caller);
        // OK is zero, so the combined value is OK only if each of the five calls succeeded.
        EXPECT_EQ(a | b | c | d | e, VOSSFILTERS_STREAM_OK);
        // Two NaNs count as equal whatever their bits; x != x holds only for a NaN. All other
        // values must agree bit for bit.
        EXPECT_TRUE(Bits(peeked) == Bits(output[100]) || (peeked != peeked && output[100] != output[100]));
        for (std::size_t i = 0; i < series.size(); ++i) {
            ASSERT_TRUE(Bits(output[i]) == Bits(expected[i]) || (output[i] != output[i] && expected[i] != expected[i]))
                << "index " << i;
        }
        EXPECT_EQ(VossFiltersStreamDestroy(made), VOSSFILTERS_STREAM_OK);
        EXPECT_EQ(VossFiltersStreamDestroy(s), VOSSFILTERS_STREAM_OK);
    }
}

// The same host calling the many-series functions with doubles in and out:
// the rounding of each double to a float (doubles that land on float
// subnormals, halfway cases, overflow to infinity) and the widening of each
// result follow the default state, not the caller's flush-to-zero,
// denormals-are-zero or rounding toward zero, and the state comes back.
TEST(Streams, TheCallersFloatingPointStateLeavesTheDoubleCallsAlone) {
    std::vector<double> input(kSeries.begin(), kSeries.end());
    // The first value is 1.5 times the smallest float subnormal, a tie: to nearest even it becomes
    // 2^-148, toward zero 2^-149, and flushed it is 0. 0x1.fffffffp127 becomes infinity to nearest
    // but the largest float toward zero. A conversion under the caller's state would therefore
    // give other bits.
    const double hostile[] = {0x1.8p-149, -0x1.8p-149, 0x1p-140, 0x1.000001p-126, 0x1.0000003p0,
                              0x1.fffffffp127, -0x1p130, 5e-324, 1e-300, std::numeric_limits<double>::infinity()};
    for (std::size_t k = 0; k < sizeof hostile / sizeof hostile[0]; ++k) input[30 + 11 * k] = hostile[k];
    const auto count = static_cast<std::int32_t>(input.size());
    struct Run {
        std::int32_t kind, predict;
    };
    for (const Run r : {Run{VOSSFILTERS_STREAM_WIDE_BAND_PASS, 0}, Run{VOSSFILTERS_STREAM_VOSS, 1},
                        Run{VOSSFILTERS_STREAM_VOSS, 3}}) {
        // Four series side by side, time-major, so that they run in lanes.
        std::vector<double> rows(input.size() * 4);
        for (std::size_t i = 0; i < input.size(); ++i) {
            // The series are the input times 1, 2, 3 and 4, so values mixed up between them would
            // show. Element [i * 4 + j] is time i of series j.
            for (std::size_t j = 0; j < 4; ++j) rows[i * 4 + j] = input[i] * static_cast<double>(j + 1);
        }
        // Runs the same work through both many-series functions. It is called once in the default
        // state for the expected values and once in the caller's state, and returns the statuses
        // combined so that nothing is checked while the register is changed.
        const auto both = [&](std::vector<double>& calls, std::vector<double>& strided) {
            calls.assign(input.size(), -1.0);
            strided.assign(rows.size(), -1.0);
            VossFiltersCall call{};
            // The fields are declared as float pointers, but the memory holds doubles.
            // VOSSFILTERS_FLOAT64 in `values` says so; the casts only carry the addresses.
            call.input = reinterpret_cast<const float*>(input.data());
            call.output = reinterpret_cast<float*>(calls.data());
            call.kind = r.kind;
            call.period = 12;
            call.predict = r.predict;
            call.count = count;
            call.values = VOSSFILTERS_FLOAT64;
            const VossFiltersStreamStatus a = VossFiltersRunCalls(&call, 1);
            // The strides count elements: 4 from one time to the next and 1 from one series to the
            // next, for input and output alike, matching the layout of rows.
            const VossFiltersStreamStatus b = VossFiltersRunStridedTyped(
                VOSSFILTERS_FLOAT64, r.kind, 12, r.predict, count, 4, rows.data(), 4, 1, strided.data(), 4, 1);
            // The call's own status is separate from the function's return value, so it is
            // included as well.
            return a | b | call.status;
        };
        std::vector<double> expectedCalls, expectedStrided, calls, strided;
        ASSERT_EQ(both(expectedCalls, expectedStrided), VOSSFILTERS_STREAM_OK);
        // 0x6000 is rounding toward zero, 0x8000 and 0x0040 are flush-to-zero and
        // denormals-are-zero, and 0x3F is the six flags. The mask bits are left clear, which
        // unmasks every exception. Loading raised flags does not trap by itself; an operation that
        // raises an exception does.
        const unsigned int caller = 0x6000u | 0x8040u | 0x3Fu;
        const unsigned int saved = _mm_getcsr();
        _mm_setcsr(caller);
        const int status = both(calls, strided);
        const unsigned int after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(after, caller);
        EXPECT_EQ(status, VOSSFILTERS_STREAM_OK);
        // Compares the raw bytes, so here even NaNs must have the same bits, unlike in the test
        // above: both runs go through the same functions and differ only in the caller's state.
        EXPECT_EQ(std::memcmp(calls.data(), expectedCalls.data(), calls.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(strided.data(), expectedStrided.data(), strided.size() * sizeof(double)), 0);
    }
}
#endif
