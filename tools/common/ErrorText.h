// The words of the tools' error messages: one table of the Win32 and COM codes they meet.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regtool {

// A message for a Win32 code, in reg.exe's words where it has them; a refusal of the store
// says why (the caller names the store).
std::string Describe(LONG code);
// An HRESULT for messages: "0x80070005 (Access is denied.)", the text where the code is known.
std::string ResultText(HRESULT result);
// Why this process does not use the store, for ERROR_CANTREAD.
std::string RefusedStore();

// A name as one line of a message: line breaks, other control characters and bytes that
// are not UTF-8 become \n, \r, \t or \xHH.
std::string Printable(const std::string& name);

}  // namespace regtool
