// The version resource of the program in the Windows download, read the way
// Explorer's Properties, Details reads it: the names, the copyright naming the
// MIT licence, and the project's one version number, as text and as numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/win32/win32_api.h"

namespace {

using forms::win32::Narrow;
using forms::win32::Widen;

class VersionResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build passes the program's path as this system sees it; a Unix path
    // under wine lies on drive Z:.
    path_ = Widen(MINDPEEK_PACKED_EXE);
    if (!path_.empty() && path_[0] == L'/') path_ = L"Z:" + path_;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u) << MINDPEEK_PACKED_EXE << " has no version resource";
    info_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info_.data()));
  }

  // The string table of the one language the resource declares.
  std::string String(const char* name) {
    struct Translation {
      WORD language;
      WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length != sizeof(Translation)) {
      ADD_FAILURE() << "not exactly one translation";
      return {};
    }
    wchar_t key[128];
    std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations->language,
                  translations->codePage, Widen(name).c_str());
    wchar_t* value = nullptr;
    if (!VerQueryValueW(info_.data(), key, reinterpret_cast<void**>(&value), &length)) return {};
    std::wstring text(value, length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return Narrow(text);
  }

  std::wstring path_;
  std::vector<unsigned char> info_;
};

TEST_F(VersionResourceTest, NamesTheProgramItsMakersAndItsLicence) {
  struct Case {
    const char* name;
    std::string value;
  };
  for (const Case& c :
       {Case{"FileDescription", "Mindpeek"}, Case{"ProductName", "Mindpeek"},
        Case{"CompanyName", "Mindpeek developers"}, Case{"OriginalFilename", "mindpeek.exe"},
        Case{"FileVersion", MINDPEEK_VERSION}, Case{"ProductVersion", MINDPEEK_VERSION}}) {
    EXPECT_EQ(String(c.name), c.value) << c.name;
  }
  const std::string copyright = String("LegalCopyright");
  EXPECT_NE(copyright.find("2026 the Mindpeek developers"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("MIT"), std::string::npos) << copyright;
}

TEST_F(VersionResourceTest, TheFixedNumbersAreTheVersionToo) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const auto dotted = [](DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
  };
  // Four numbers, however many the project's version gives.
  std::string version = MINDPEEK_VERSION;
  for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) {
    version += ".0";
  }
  EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), version);
  EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), version);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";
}

}  // namespace
