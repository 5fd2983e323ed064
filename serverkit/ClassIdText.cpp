#include "serverkit/ClassIdText.h"

#include <cstdlib>

HRESULT ClassIdText(REFCLSID classId, char (&text)[kClassIdTextSize]) {
  text[0] = '\0';
  LPOLESTR wide = nullptr;
  const HRESULT rendered = StringFromCLSID(classId, &wide);
  if (FAILED(rendered)) return rendered;
  const size_t converted = std::wcstombs(text, wide, kClassIdTextSize);
  CoTaskMemFree(wide);
  // The text is ASCII, so only a broken conversion can miss the full length.
  if (converted != kClassIdTextSize - 1) {
    text[0] = '\0';
    return E_UNEXPECTED;
  }
  return S_OK;
}
