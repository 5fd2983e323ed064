// Verdicts on a registry store file, read straight through SQLite (not through the Reg*
// functions under test), so a damaged file cannot be hidden by the layer that made it.
#pragma once

#include <string>

namespace storecheck {

// "ok", or what PRAGMA integrity_check (or the open) reported.
std::string Integrity(const std::string& path);

}  // namespace storecheck
