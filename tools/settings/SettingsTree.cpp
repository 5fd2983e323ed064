#include "SettingsTree.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace toolsettings {

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> names;
  for (size_t begin = 0; begin < path.size();) {
    size_t end = path.find('\\', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin) names.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

const CKeyNode* CKeyNode::Subkey(const std::string& name) const {
  for (const auto& subkey : m_subkeys)
    if (SameName(subkey->m_name, name)) return subkey.get();
  return nullptr;
}

CKeyNode* CKeyNode::Subkey(const std::string& name) {
  return const_cast<CKeyNode*>(static_cast<const CKeyNode*>(this)->Subkey(name));
}

const CKeyNode* CKeyNode::Find(const std::string& path) const {
  const CKeyNode* key = this;
  for (const std::string& name : SplitKeyPath(path)) {
    key = key->Subkey(name);
    if (key == nullptr) return nullptr;
  }
  return key;
}

const SStoredValue* CKeyNode::Value(const std::string& name) const {
  for (const SStoredValue& value : m_values)
    if (SameName(value.name, name)) return &value;
  return nullptr;
}

CKeyNode& CKeyNode::AddSubkey(const std::string& name, int line) {
  if (CKeyNode* existing = Subkey(name)) return *existing;
  m_subkeys.push_back(std::make_unique<CKeyNode>(name, line));
  return *m_subkeys.back();
}

CKeyNode& CKeyNode::AddPath(const std::string& path, int line) {
  CKeyNode* key = this;
  for (const std::string& name : SplitKeyPath(path)) key = &key->AddSubkey(name, line);
  return *key;
}

void CKeyNode::SetValue(const SStoredValue& value) {
  for (SStoredValue& existing : m_values) {
    if (!SameName(existing.name, value.name)) continue;
    existing.type = value.type;
    existing.data = value.data;
    existing.line = value.line;
    return;
  }
  m_values.push_back(value);
}

void CKeyNode::RemoveValue(const std::string& name) {
  m_values.erase(
      std::remove_if(m_values.begin(), m_values.end(),
                     [&](const SStoredValue& value) { return SameName(value.name, name); }),
      m_values.end());
}

void CKeyNode::RemoveSubkey(const std::string& name) {
  m_subkeys.erase(std::remove_if(m_subkeys.begin(), m_subkeys.end(),
                                 [&](const std::unique_ptr<CKeyNode>& subkey) {
                                   return SameName(subkey->Name(), name);
                                 }),
                  m_subkeys.end());
}

bool ReadDword(const SStoredValue* value, DWORD& number) {
  if (value == nullptr || value->type != REG_DWORD || value->data.size() != sizeof number)
    return false;
  std::memcpy(&number, value->data.data(), sizeof number);
  return true;
}

bool ReadString(const SStoredValue* value, std::string& text) {
  if (value == nullptr || value->type != REG_SZ) return false;
  text = value->data.substr(0, value->data.find('\0'));
  return true;
}

}  // namespace toolsettings
