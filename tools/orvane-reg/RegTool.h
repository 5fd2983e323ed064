// The orvane-reg program: reg.exe's query, add, delete, import and export over the store.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace regtool {

class CRegTool {
 public:
  CRegTool(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
  // args without the program name; returns the exit status (0 success, 1 failure).
  int Run(const std::vector<std::string>& args);

 private:
  struct SOptions {
    std::vector<std::string> positional;
    bool hasName = false;
    std::string name;
    bool defaultValue = false;
    bool allValues = false;
    bool recurse = false;
    bool force = false;
    bool overwriteFile = false;
    bool hasType = false;
    std::string type;
    bool hasData = false;
    std::string data;
    std::string separator = "\\0";
  };

  bool ParseOptions(const std::vector<std::string>& args, const std::string& verb,
                    SOptions& options);
  int Query(const SOptions& options);
  int Add(const SOptions& options);
  int Delete(const SOptions& options);
  int Import(const SOptions& options);
  int Export(const SOptions& options);
  bool Confirm(const std::string& question);
  int Fail(const std::string& message);
  void Usage(std::ostream& stream);

  std::ostream& m_out;
  std::ostream& m_err;
};

}  // namespace regtool
