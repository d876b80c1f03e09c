// The resources built into orvello.scr, read as Windows reads them: the program loaded as a data
// file (as the Screen Saver Settings and Explorer do), its version through the version API.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t* const kProgram = ORVELLO_PROGRAM;

class ProgramResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(kProgram, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot load the program, error " << GetLastError();
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }

    // The bytes of one resource; empty when there is none. `type` is one of the RT_ numbers.
    std::string Resource(const char* type, int id) const {
        HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        return bytes ? std::string(bytes, SizeofResource(module_, found)) : std::string();
    }

    HMODULE module_ = nullptr;
};

// Windows' Screen Saver Settings list a saver by its string 1.
TEST_F(ProgramResources, StringOneIsTheNameTheSettingsList) {
    wchar_t name[64] = {};
    ASSERT_GT(LoadStringW(module_, 1, name, 64), 0);
    EXPECT_STREQ(name, L"Orvello");
}

TEST_F(ProgramResources, VersionInformationNamesTheProgramAndItsVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kProgram, &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kProgram, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // "MAJOR.MINOR" of the project, as the fixed part counts it.
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::swscanf(ORVELLO_VERSION_W, L"%u.%u", &major, &minor), 2);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), major);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), minor);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } kStrings[] = {
        {L"ProductName", L"Orvello"},
        {L"CompanyName", L"Brandmoor"},
        {L"OriginalFilename", L"orvello.scr"},
        {L"FileVersion", ORVELLO_VERSION_W},
        {L"ProductVersion", ORVELLO_VERSION_W},
        {L"LegalCopyright", L"Copyright (c) 2026 Orvello developers. MIT License."},
    };
    for (const auto& want : kStrings) {
        SCOPED_TRACE(want.name);
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + want.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value),
                                   &length));
        EXPECT_STREQ(value, want.value);
    }
    wchar_t* description = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\FileDescription",
                               reinterpret_cast<void**>(&description), &length));
    EXPECT_GT(length, 1u);
}

// The manifest the loader reads at start-up (RT_MANIFEST 1): Common Controls 6 and DPI awareness.
TEST_F(ProgramResources, ManifestAsksForCommonControlsSixAndDpiAwareness) {
    const std::string manifest = Resource(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST 1";
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                             "publicKeyToken=\"6595b64144ccf1df\"", ">true/pm</dpiAware>",
                             ">PerMonitorV2, PerMonitor</dpiAwareness>"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part << " missing from\n" << manifest;
    }
}

// Icon group 111, the window class's icon and Explorer's, at the sizes Windows asks for.
TEST_F(ProgramResources, IconGroupHoldsTheFourSizes) {
    const std::string group = Resource(RT_GROUP_ICON, 111);
    ASSERT_GE(group.size(), 6u) << "no icon group 111";
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries starting with width, height.
    auto word = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(group[at])) |
               static_cast<unsigned>(static_cast<uint8_t>(group[at + 1])) << 8;
    };
    ASSERT_EQ(word(2), 1u);
    const unsigned count = word(4);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<unsigned> sides;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned side = static_cast<uint8_t>(group[6 + 14 * i]);
        EXPECT_EQ(static_cast<uint8_t>(group[6 + 14 * i + 1]), side) << "a square icon";
        sides.push_back(side == 0 ? 256 : side);
        const unsigned id = word(6 + 14 * i + 12);
        EXPECT_FALSE(Resource(RT_ICON, static_cast<int>(id)).empty()) << "icon " << id;
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (std::vector<unsigned>{16, 32, 48, 256}));
    HICON icon = static_cast<HICON>(
        LoadImageW(module_, MAKEINTRESOURCEW(111), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
}

}  // namespace
