#include "ValueText.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace regtool {

namespace {

struct SType {
  const char* name;
  DWORD type;
  bool taken;  // by /t
};

const SType kTypes[] = {
    {"REG_SZ", REG_SZ, true},
    {"REG_MULTI_SZ", REG_MULTI_SZ, true},
    {"REG_EXPAND_SZ", REG_EXPAND_SZ, true},
    {"REG_DWORD", REG_DWORD, true},
    {"REG_QWORD", REG_QWORD, true},
    {"REG_BINARY", REG_BINARY, true},
    {"REG_NONE", REG_NONE, true},
    {"REG_DWORD_LITTLE_ENDIAN", REG_DWORD_LITTLE_ENDIAN, true},
    {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN, true},
    {"REG_LINK", REG_LINK, false},
    {"REG_RESOURCE_LIST", REG_RESOURCE_LIST, false},
    {"REG_FULL_RESOURCE_DESCRIPTOR", REG_FULL_RESOURCE_DESCRIPTOR, false},
    {"REG_RESOURCE_REQUIREMENTS_LIST", REG_RESOURCE_REQUIREMENTS_LIST, false},
};

std::string Hex(const std::string& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace

std::string TypeName(DWORD type) {
  for (const SType& known : kTypes)
    if (known.type == type) return known.name;  // REG_DWORD comes before its alias
  char name[32];
  std::snprintf(name, sizeof name, "REG_UNKNOWN(0x%X)", type);
  return name;
}

bool ParseTypeName(const std::string& name, DWORD& type) {
  for (const SType& known : kTypes) {
    if (known.taken && strcasecmp(name.c_str(), known.name) == 0) {
      type = known.type;
      return true;
    }
  }
  return false;
}

std::string TypeList(size_t indent) {
  constexpr size_t kWidth = 88;
  std::string list;
  size_t column = indent;
  for (const SType& known : kTypes) {
    if (!known.taken) continue;
    const std::string item = std::string(list.empty() ? "" : ", ") + known.name;
    if (column + item.size() + 1 > kWidth) {
      list += ",\n" + std::string(indent, ' ');
      column = indent;
      list += known.name;
      column += std::char_traits<char>::length(known.name);
      continue;
    }
    list += item;
    column += item.size();
  }
  return list;
}

std::string FormatData(DWORD type, const std::string& data) {
  char number[32];
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return data.substr(0, data.find('\0'));
    case REG_MULTI_SZ: {
      std::string body = data;
      while (!body.empty() && body.back() == '\0') body.pop_back();
      std::string out;
      for (char c : body) out += c == '\0' ? std::string("\\0") : std::string(1, c);
      return out;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:  // as reg.exe stores and shows it: in the machine's order
      if (data.size() != 4) break;
      uint32_t dword;
      std::memcpy(&dword, data.data(), 4);
      std::snprintf(number, sizeof number, "0x%x", dword);
      return number;
    case REG_QWORD:
      if (data.size() != 8) break;
      uint64_t qword;
      std::memcpy(&qword, data.data(), 8);
      std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(qword));
      return number;
    default: break;
  }
  return Hex(data);
}

}  // namespace regtool
