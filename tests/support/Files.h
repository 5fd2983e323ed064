// Whole files as byte strings, for tests that prepare inputs or inspect outputs.
#pragma once

#include <string>

namespace files {

// The file's bytes; "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's content with bytes (creating it); false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace files
