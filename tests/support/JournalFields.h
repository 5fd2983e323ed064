// Reads journald's field encoding back, as the native protocol and journalctl's export
// format share it: "NAME=value\n", or "NAME\n", the value's length as 64 bits
// little-endian, the value, "\n".
#pragma once

#include <string>
#include <utility>
#include <vector>

using JournalFields = std::vector<std::pair<std::string, std::string>>;

// The fields from *at up to an empty line (which is passed over) or the end; *at moves on,
// to std::string::npos when a field is cut short.
JournalFields ReadJournalFields(const std::string& bytes, size_t* at);
