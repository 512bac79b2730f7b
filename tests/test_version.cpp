// The version a user sees: the header's macros and library file name against
// the build's project version and output file, and on Windows the DLL's
// version resource read back as a host or Explorer reads it
// (GetFileVersionInfo, VerQueryValue).
#include <gtest/gtest.h>

#include <string>

#include "vossfilters.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "reference_vectors.hpp"
#endif

// The expected values are supplied by the build, so a version changed in only one of the two
// places fails here.
TEST(Version, HeaderMacrosAreTheProjectVersion) {
    EXPECT_EQ(VOSSFILTERS_VERSION_MAJOR, VOSSFILTERS_EXPECTED_MAJOR);
    EXPECT_EQ(VOSSFILTERS_VERSION_MINOR, VOSSFILTERS_EXPECTED_MINOR);
    EXPECT_EQ(VOSSFILTERS_VERSION_PATCH, VOSSFILTERS_EXPECTED_PATCH);
    EXPECT_STREQ(VOSSFILTERS_VERSION_STRING, VOSSFILTERS_EXPECTED_STRING);
    // The string must be exactly the three numbers joined by dots: 1, 2 and 3 allow only "1.2.3",
    // with no suffix.
    EXPECT_EQ(std::string(VOSSFILTERS_VERSION_STRING), std::to_string(VOSSFILTERS_VERSION_MAJOR) + "." +
                                                           std::to_string(VOSSFILTERS_VERSION_MINOR) + "." +
                                                           std::to_string(VOSSFILTERS_VERSION_PATCH));
}

// The name a host loads is the file this build makes (the SONAME on Linux).
TEST(Version, LibraryNameIsTheBuiltFile) {
    EXPECT_STREQ(VOSSFILTERS_LIBRARY_NAME, VOSSFILTERS_EXPECTED_LIBRARY_NAME);
}

#ifdef _WIN32
namespace {

// SetUp copies the DLL's whole version block into data_, and the tests then query that copy.
// Pointers returned by VerQueryValue point into data_, so it must not be resized while one is in
// use.
class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        // A full path names the file beside the program without a search. The folder is joined as
        // it stands, so it must end with a separator.
        path_ = reference_vectors::ProgramFolder() + VOSSFILTERS_LIBRARY_NAME;
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
        // A fatal failure in SetUp keeps the test body from running on an empty block.
        ASSERT_GT(size, 0u) << path_ << " has no version resource (error " << GetLastError() << ")";
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, data_.data()));
    }
    // A string of the U.S. English, Unicode block; "" when it is missing.
    std::string Value(const char* name) {
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data_.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return {};
        // The length counts the terminating null, so "1.2.3" reports 6 and 5 characters are kept.
        // Testing for 0 first stops the unsigned subtraction from wrapping to a huge size.
        return std::string(text, length > 0 ? length - 1 : 0);
    }
    std::string path_;
    std::vector<char> data_;
};

}  // namespace

TEST_F(VersionResource, FixedVersionsAreTheHeaderVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" holds the fixed, language-independent part of the resource.
    ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts: 1.2.3 gives high 0x00010002 and low 0x00030000, so the
    // fourth part must be 0.
    const DWORD high = (VOSSFILTERS_VERSION_MAJOR << 16) | VOSSFILTERS_VERSION_MINOR;
    const DWORD low = static_cast<DWORD>(VOSSFILTERS_VERSION_PATCH) << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, StringsNameVersionFileAndLicense) {
    EXPECT_EQ(Value("FileVersion"), VOSSFILTERS_VERSION_STRING);
    EXPECT_EQ(Value("ProductVersion"), VOSSFILTERS_VERSION_STRING);
    EXPECT_EQ(Value("OriginalFilename"), VOSSFILTERS_LIBRARY_NAME);
    EXPECT_EQ(Value("ProductName"), "vossfilters");
    const std::string copyright = Value("LegalCopyright");
    EXPECT_NE(copyright.find("the vossfilters authors"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("MIT License"), std::string::npos) << copyright;
    const std::string description = Value("FileDescription");
    // The pointer size of this test program selects the expected text, so program and DLL must be
    // built for the same width.
    EXPECT_NE(description.find(sizeof(void*) == 4 ? "(32-bit)" : "(64-bit)"), std::string::npos) << description;
}
#endif
