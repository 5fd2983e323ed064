// A verb's command line: its words, and its options (--name VALUE, --name=VALUE, or a
// flag --name), in any order after the verb. "--" ends the options.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ctl {

struct SOption {
  const char* name;  // without "--"
  bool takesValue;
};

class CCtlArguments {
 public:
  // False with a one-line problem for an unknown option, a missing value or an option given twice.
  bool Parse(const std::vector<std::string>& args, const std::vector<SOption>& options,
             std::string& problem);

  const std::vector<std::string>& Words() const { return m_words; }
  bool Has(const std::string& name) const { return m_options.count(name) != 0; }
  // The option's value; "" when not given.
  std::string Value(const std::string& name) const;

 private:
  std::vector<std::string> m_words;
  std::map<std::string, std::string> m_options;
};

}  // namespace ctl
