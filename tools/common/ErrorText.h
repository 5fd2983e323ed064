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
// "The key "KEY" lies more than 512 levels deep, where no key path reaches": what the store
// refuses to name, and the tools to read, write or show.
std::string KeyTooDeep(const std::string& shownKey);

// A name, text or value as the tools print it: within one line, and unable to drive a
// terminal. The rule of file lines (ControlEscapeRule.h: "\n", "\r", "\x1b", "\xc2\x9b"
// for line breaks, the other C0 controls but tab, DEL and C1 controls in UTF-8), and a byte
// that is not UTF-8 as "\xe9", which a terminal could not show.
std::string Printable(const std::string& text);

}  // namespace regtool
