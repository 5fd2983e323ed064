// StringFromCLSID, StringFromGUID2 and CLSIDFromString.
#include <cwctype>
#include <string>

#include <gtest/gtest.h>
#include <orvane/platform/com.h>

namespace {

struct GuidTextCase {
  GUID guid;
  const wchar_t* text;
};

class GuidTextRoundTrip : public ::testing::TestWithParam<GuidTextCase> {};

TEST_P(GuidTextRoundTrip, RendersUpperCaseAndParsesBackInEitherCase) {
  const GuidTextCase& c = GetParam();
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(c.guid, &text), S_OK);
  EXPECT_EQ(std::wstring(text), c.text);
  CoTaskMemFree(text);

  wchar_t buffer[39];
  EXPECT_EQ(StringFromGUID2(c.guid, buffer, 39), 39);
  EXPECT_EQ(std::wstring(buffer), c.text);

  std::wstring lower(c.text);
  for (wchar_t& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
  for (const std::wstring& spelling : {std::wstring(c.text), lower}) {
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(spelling.c_str(), &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, c.guid));
  }
}

// Data1..Data3 are numbers (byte order inside the struct must not leak into the text).
INSTANTIATE_TEST_SUITE_P(
    Table, GuidTextRoundTrip,
    ::testing::Values(
        GuidTextCase{GUID{}, L"{00000000-0000-0000-0000-000000000000}"},
        GuidTextCase{IID_IUnknown, L"{00000000-0000-0000-C000-000000000046}"},
        GuidTextCase{{0x7A3C61E2, 0x5B1D, 0x4F0A, {0x9C, 0x2E, 0x3D, 0x81, 0xB7, 0xA4, 0x0F, 0x15}},
                     L"{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}"},
        GuidTextCase{{0x01234567, 0x89AB, 0xCDEF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}},
                     L"{01234567-89AB-CDEF-FEDC-BA9876543210}"},
        GuidTextCase{{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                     L"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"}));

class BadGuidText : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(BadGuidText, IsRefusedAndLeavesTheNullClass) {
  CLSID parsed = IID_IUnknown;
  EXPECT_EQ(CLSIDFromString(GetParam(), &parsed), CO_E_CLASSSTRING);
  EXPECT_TRUE(IsEqualGUID(parsed, GUID{}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadGuidText,
    ::testing::Values(
        L"", L"{", L"{}", L"7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15",
        L"(7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15)", L"{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15",
        L"{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F1}", L"{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F155}",
        L"{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}x", L"{7A3C61E2+5B1D-4F0A-9C2E-3D81B7A40F15}",
        L"{7A3C61E25-B1D-4F0A-9C2E-3D81B7A40F15}", L"{7A3C61G2-5B1D-4F0A-9C2E-3D81B7A40F15}",
        L"{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F1 }", L"Vantrel Orvane.1"));

TEST(GuidTextTest, EdgesOfTheInterface) {
  CLSID parsed = IID_IUnknown;
  EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);  // the null class
  EXPECT_TRUE(IsEqualGUID(parsed, GUID{}));
  EXPECT_EQ(CLSIDFromString(L"{00000000-0000-0000-C000-000000000046}", nullptr), E_INVALIDARG);

  wchar_t small[38] = L"untouched";
  EXPECT_EQ(StringFromGUID2(IID_IUnknown, small, 38), 0);
  EXPECT_EQ(std::wstring(small), L"untouched");
  EXPECT_EQ(StringFromCLSID(IID_IUnknown, nullptr), E_INVALIDARG);
}

TEST(TaskMemoryTest, AllocatesUsableMemoryAndFreesNull) {
  auto* bytes = static_cast<unsigned char*>(CoTaskMemAlloc(64));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(bytes[63], 63);
  CoTaskMemFree(bytes);
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr);
  CoTaskMemFree(empty);
  CoTaskMemFree(nullptr);
}

}  // namespace
