#include "SettingsTree.h"

#include <strings.h>

#include <cstddef>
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

std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// One key at a time, however deep the tree: left to the members, each level would take a
// frame of the stack.
CKeyNode::~CKeyNode() {
  std::vector<std::unique_ptr<CKeyNode>> doomed = std::move(m_subkeys);
  while (!doomed.empty()) {
    const std::unique_ptr<CKeyNode> node = std::move(doomed.back());
    doomed.pop_back();
    for (std::unique_ptr<CKeyNode>& subkey : node->m_subkeys) doomed.push_back(std::move(subkey));
    node->m_subkeys.clear();
  }
}

const CKeyNode* CKeyNode::Subkey(const std::string& name) const {
  const auto found = m_subkeyIndex.find(FoldedName(name));
  return found == m_subkeyIndex.end() ? nullptr : m_subkeys[found->second].get();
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
  const auto found = m_valueIndex.find(FoldedName(name));
  return found == m_valueIndex.end() ? nullptr : &m_values[found->second];
}

CKeyNode& CKeyNode::AddSubkey(const std::string& name, int line) {
  const auto [at, added] = m_subkeyIndex.emplace(FoldedName(name), m_subkeys.size());
  if (added) m_subkeys.push_back(std::make_unique<CKeyNode>(name, line));
  return *m_subkeys[at->second];
}

CKeyNode& CKeyNode::AddPath(const std::string& path, int line) {
  CKeyNode* key = this;
  for (const std::string& name : SplitKeyPath(path)) key = &key->AddSubkey(name, line);
  return *key;
}

void CKeyNode::SetValue(const SStoredValue& value) {
  const auto [at, added] = m_valueIndex.emplace(FoldedName(value.name), m_values.size());
  if (added) {
    m_values.push_back(value);
    return;
  }
  SStoredValue& existing = m_values[at->second];
  existing.type = value.type;
  existing.data = value.data;
  existing.line = value.line;
}

// Removal is rare (a .reg file's "-" lines): the places after the one removed move up.
void CKeyNode::RemoveValue(const std::string& name) {
  const auto found = m_valueIndex.find(FoldedName(name));
  if (found == m_valueIndex.end()) return;
  const size_t removed = found->second;
  m_valueIndex.erase(found);
  m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(removed));
  for (size_t at = removed; at < m_values.size(); ++at)
    m_valueIndex[FoldedName(m_values[at].name)] = at;
}

void CKeyNode::RemoveSubkey(const std::string& name) {
  const auto found = m_subkeyIndex.find(FoldedName(name));
  if (found == m_subkeyIndex.end()) return;
  const size_t removed = found->second;
  m_subkeyIndex.erase(found);
  m_subkeys.erase(m_subkeys.begin() + static_cast<std::ptrdiff_t>(removed));
  for (size_t at = removed; at < m_subkeys.size(); ++at)
    m_subkeyIndex[FoldedName(m_subkeys[at]->Name())] = at;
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
