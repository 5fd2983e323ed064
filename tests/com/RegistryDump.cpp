#include "com/RegistryDump.h"

#include <sstream>
#include <vector>

namespace {

std::string ValueText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
  std::string text(reinterpret_cast<const char*>(data.data()), size);
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && !text.empty() && text.back() == '\0')
    text.pop_back();
  return std::to_string(type) + ":" + text;
}

void DumpValues(HKEY key, std::map<std::string, std::string>* values) {
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameSize = sizeof name;
    std::vector<BYTE> data(16384);
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data.data(), &dataSize) !=
        ERROR_SUCCESS)
      return;
    (*values)[name] = ValueText(type, data, dataSize);
  }
}

void DumpKey(HKEY key, const std::string& path, RegistryDump* dump) {
  if (!path.empty()) DumpValues(key, &(*dump)[path]);
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return;
    HKEY child = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    DumpKey(child, path.empty() ? name : path + "\\" + name, dump);
    RegCloseKey(child);
  }
}

void DescribeEntries(const RegistryDump& from, const RegistryDump& without, const char* sign,
                     std::ostringstream& out) {
  for (const auto& [path, values] : from) {
    const auto other = without.find(path);
    if (other == without.end()) out << sign << " key " << path << "\n";
    for (const auto& [name, data] : values) {
      if (other != without.end()) {
        const auto same = other->second.find(name);
        if (same != other->second.end() && same->second == data) continue;
      }
      out << sign << " " << path << " [" << name << "] = " << data << "\n";
    }
  }
}

}  // namespace

RegistryDump DumpRegistry(HKEY root) {
  RegistryDump dump;
  DumpKey(root, "", &dump);
  return dump;
}

std::string DescribeDifference(const RegistryDump& before, const RegistryDump& after) {
  std::ostringstream out;
  DescribeEntries(after, before, "+", out);
  DescribeEntries(before, after, "-", out);
  return out.str();
}
