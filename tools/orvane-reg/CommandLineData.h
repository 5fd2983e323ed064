// The bytes that add stores for its /d DATA, read as reg.exe reads it.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regtool {

struct SDataArgument {
  const std::string* data = nullptr;       // /d, or null without it: empty text, zero
  const std::string* separator = nullptr;  // /s, one character, or null: the two characters \0
};

// False with a message when the text does not fit the type.
bool ParseCommandLineData(DWORD type, const SDataArgument& argument, std::string& bytes,
                          std::string& problem);

// What /s takes: one character (one UTF-8 sequence, or one byte).
bool IsOneCharacter(const std::string& text);

}  // namespace regtool
