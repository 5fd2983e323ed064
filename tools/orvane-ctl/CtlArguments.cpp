#include "CtlArguments.h"

namespace ctl {

bool CCtlArguments::Parse(const std::vector<std::string>& args, const std::vector<SOption>& options,
                          std::string& problem) {
  bool optionsEnded = false;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (arg == "--" && !optionsEnded) {
        optionsEnded = true;
        continue;
      }
      m_words.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name =
        arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const SOption* option = nullptr;
    for (const SOption& known : options)
      if (name == known.name) option = &known;
    if (option == nullptr) {
      problem = "unknown option --" + name;
      return false;
    }
    if (m_options.count(name) != 0) {
      problem = "--" + name + " is given twice";
      return false;
    }
    std::string value;
    if (option->takesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (at + 1 < args.size()) {
        value = args[++at];
      } else {
        problem = "--" + name + " needs a value";
        return false;
      }
    } else if (equals != std::string::npos) {
      problem = "--" + name + " takes no value";
      return false;
    }
    m_options[name] = value;
  }
  return true;
}

std::string CCtlArguments::Value(const std::string& name) const {
  const auto found = m_options.find(name);
  return found == m_options.end() ? std::string() : found->second;
}

}  // namespace ctl
