#include "RegArguments.h"

#include <strings.h>

namespace regtool {

namespace {

const SSwitch* FindSwitch(const SVerbSyntax& syntax, const std::string& arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return nullptr;
  const std::string name = arg.substr(1);
  // A joined switch is named by what comes before its ':'.
  const std::string beforeColon = name.substr(0, name.find(':'));
  for (const SSwitch& known : syntax.switches)
    if (strcasecmp((known.joined ? beforeColon : name).c_str(), known.name) == 0) return &known;
  return nullptr;
}

// What is meant as a switch rather than as a path: short, and no other '/' in it.
bool LooksLikeSwitch(const std::string& arg) {
  return arg.size() >= 2 && arg.size() <= 6 && (arg[0] == '/' || arg[0] == '-') &&
         arg.find('/', 1) == std::string::npos;
}

// "KEY and FILE", "/v, /ve and /va".
std::string Joined(const std::vector<const char*>& names, const char* prefix = "") {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += prefix;
    out += names[i];
  }
  return out;
}

}  // namespace

bool IsHelpSwitch(const std::string& arg) {
  for (const char* help : {"/?", "-?", "/h", "-h", "--help"})
    if (strcasecmp(arg.c_str(), help) == 0) return true;
  return false;
}

CRegArguments::EParse CRegArguments::Parse(const std::vector<std::string>& args,
                                           const SVerbSyntax& syntax, std::string& problem) {
  m_positional.clear();
  m_switches.clear();
  const std::string positionals = Joined(syntax.positionals);
  size_t at = 0;
  for (; at < args.size() && at < syntax.positionals.size(); ++at) {
    if (IsHelpSwitch(args[at])) return kHelp;
    if (FindSwitch(syntax, args[at])) {
      problem = "Invalid syntax: " + positionals + " must come before " + args[at] + ".";
      return kInvalid;
    }
    m_positional.push_back(args[at]);
  }
  if (m_positional.size() < syntax.positionals.size()) {
    problem = "Invalid syntax: " + std::string(syntax.verb) + " takes " + positionals + ".";
    return kInvalid;
  }
  for (; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (IsHelpSwitch(arg)) return kHelp;
    const SSwitch* known = FindSwitch(syntax, arg);
    if (!known) {
      problem = LooksLikeSwitch(arg)
                    ? "Invalid syntax: unknown switch \"" + arg + "\" for " + syntax.verb + "."
                    : "Invalid syntax: unexpected argument \"" + arg + "\".";
      return kInvalid;
    }
    const std::string shown = std::string("/") + known->name;
    if (m_switches.count(known->name)) {
      problem = "Invalid syntax: " + shown + " is given more than once.";
      return kInvalid;
    }
    std::string value;
    if (known->joined) {
      const size_t colon = arg.find(':');
      if (colon == std::string::npos || colon + 1 == arg.size()) {
        problem = "Invalid syntax: " + shown + " needs an argument after ':'.";
        return kInvalid;
      }
      value = arg.substr(colon + 1);
    } else if (known->takesArgument) {
      if (at + 1 >= args.size()) {
        problem = "Invalid syntax: " + shown + " needs an argument.";
        return kInvalid;
      }
      value = args[++at];
    }
    m_switches[known->name] = value;
  }
  return kRun;
}

const std::string& CRegArguments::Value(const char* name) const {
  static const std::string kNone;
  const auto found = m_switches.find(name);
  return found == m_switches.end() ? kNone : found->second;
}

bool CRegArguments::AtMostOneOf(const std::vector<const char*>& names, std::string& problem) const {
  size_t given = 0;
  for (const char* name : names) given += Has(name);
  if (given <= 1) return true;
  problem = "Invalid syntax: " + Joined(names, "/") + " exclude each other.";
  return false;
}

}  // namespace regtool
