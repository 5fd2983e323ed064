// The interface ids the runtime defines, and the text form of GUIDs.
#include <orvane/platform/com.h>

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": 38 characters, without the NUL.
constexpr int kGuidTextLength = 38;
constexpr int kHyphenPositions[] = {9, 14, 19, 24};

bool IsHyphenPosition(int position) {
  for (int hyphen : kHyphenPositions)
    if (position == hyphen) return true;
  return false;
}

// The GUID's 16 bytes in text order: Data1..Data3 as big-endian numbers, then Data4.
void GuidToBytes(const GUID& guid, uint8_t bytes[16]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(guid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
}

GUID GuidFromBytes(const uint8_t bytes[16]) {
  GUID guid{};
  for (int i = 0; i < 4; ++i) guid.Data1 = (guid.Data1 << 8) | bytes[i];
  guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

void FormatGuid(const GUID& guid, OLECHAR* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint8_t bytes[16];
  GuidToBytes(guid, bytes);
  int byteIndex = 0;
  out[0] = L'{';
  for (int position = 1; position < kGuidTextLength - 1; ++position) {
    if (IsHyphenPosition(position)) {
      out[position] = L'-';
      continue;
    }
    out[position] = static_cast<OLECHAR>(kDigits[bytes[byteIndex] >> 4]);
    out[++position] = static_cast<OLECHAR>(kDigits[bytes[byteIndex] & 0xF]);
    ++byteIndex;
  }
  out[kGuidTextLength - 1] = L'}';
  out[kGuidTextLength] = L'\0';
}

int HexValue(OLECHAR c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

bool ParseGuid(LPCOLESTR text, GUID* guid) {
  if (text[0] != L'{') return false;
  uint8_t bytes[16];
  int byteIndex = 0;
  for (int position = 1; position < kGuidTextLength - 1; ++position) {
    if (IsHyphenPosition(position)) {
      if (text[position] != L'-') return false;
      continue;
    }
    const int high = HexValue(text[position]);
    if (high < 0) return false;
    const int low = HexValue(text[++position]);
    if (low < 0) return false;
    bytes[byteIndex++] = static_cast<uint8_t>((high << 4) | low);
  }
  if (text[kGuidTextLength - 1] != L'}' || text[kGuidTextLength] != L'\0') return false;
  *guid = GuidFromBytes(bytes);
  return true;
}

}  // namespace

WINBASEAPI int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (lpsz == nullptr || cchMax < kGuidTextLength + 1) return 0;
  FormatGuid(rguid, lpsz);
  return kGuidTextLength + 1;
}

WINBASEAPI HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (lplpsz == nullptr) return E_INVALIDARG;
  *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
  if (*lplpsz == nullptr) return E_OUTOFMEMORY;
  FormatGuid(rclsid, *lplpsz);
  return S_OK;
}

// A null string stands for CLSID_NULL, as on Windows. Parsing stops at the first character
// that does not fit, so a short string is never read past its NUL.
WINBASEAPI HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (pclsid == nullptr) return E_INVALIDARG;
  *pclsid = GUID{};
  if (lpsz == nullptr) return S_OK;
  return ParseGuid(lpsz, pclsid) ? S_OK : CO_E_CLASSSTRING;
}
