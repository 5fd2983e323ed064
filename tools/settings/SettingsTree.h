// A tree of registry keys and values held in memory: a part of the store as read in one
// snapshot, or what a .reg file would make of it. Names compare without letter case and
// keep the spelling they were first given, as the store does.
#pragma once

#include <orvane/platform/registry.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace toolsettings {

struct SStoredValue {
  std::string name;  // "" for the default value
  DWORD type = REG_NONE;
  std::string data;
  int line = 0;  // the .reg file's line that set it; 0 when read from the store
};

class CKeyNode {
 public:
  explicit CKeyNode(std::string name, int line = 0) : m_name(std::move(name)), m_line(line) {}
  ~CKeyNode();
  CKeyNode(const CKeyNode&) = delete;
  CKeyNode& operator=(const CKeyNode&) = delete;

  const std::string& Name() const { return m_name; }
  int Line() const { return m_line; }
  const std::vector<SStoredValue>& Values() const { return m_values; }
  const std::vector<std::unique_ptr<CKeyNode>>& Subkeys() const { return m_subkeys; }

  const CKeyNode* Subkey(const std::string& name) const;
  CKeyNode* Subkey(const std::string& name);
  // A path of names separated by backslashes below this key; null when a key is missing.
  const CKeyNode* Find(const std::string& path) const;
  const SStoredValue* Value(const std::string& name) const;

  // The subkey of that name, made when missing; an existing one keeps its spelling.
  CKeyNode& AddSubkey(const std::string& name, int line = 0);
  // Every key of the path, made where missing.
  CKeyNode& AddPath(const std::string& path, int line = 0);
  // Replaces a value of the same name (which keeps its spelling), or adds it.
  void SetValue(const SStoredValue& value);
  void RemoveValue(const std::string& name);
  void RemoveSubkey(const std::string& name);

 private:
  // Each list keeps the order names came in; its index finds a name by its folded form, so
  // that a key of n values or subkeys is built and looked up in time linear in n.
  using CIndex = std::unordered_map<std::string, size_t>;

  std::string m_name;
  int m_line;
  std::vector<SStoredValue> m_values;
  std::vector<std::unique_ptr<CKeyNode>> m_subkeys;
  CIndex m_valueIndex;
  CIndex m_subkeyIndex;
};

// ASCII letters without case, as the store compares names.
bool SameName(const std::string& a, const std::string& b);
// The name with its ASCII letters in upper case: names that SameName holds equal fold alike.
std::string FoldedName(const std::string& name);
// Splits a path at its backslashes; an empty path has no names.
std::vector<std::string> SplitKeyPath(const std::string& path);

// A REG_DWORD of four bytes, as a load reads one: any other type or size counts as absent.
bool ReadDword(const SStoredValue* value, DWORD& number);
// A REG_SZ up to its first NUL, as a load reads a string.
bool ReadString(const SStoredValue* value, std::string& text);

}  // namespace toolsettings
