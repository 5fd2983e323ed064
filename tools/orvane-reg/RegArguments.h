// A verb's arguments as reg.exe takes them: its positional arguments first (KEY, FILE),
// then switches, each once, starting with '/' or '-' in any letter case. A switch's
// argument is the next word, or, for a joined switch, what follows its ':' (/codepage:1251,
// as reg.exe's /reg:64).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace regtool {

struct SSwitch {
  const char* name;  // without its '/', in lower case
  bool takesArgument;
  bool joined = false;
};

struct SVerbSyntax {
  const char* verb;
  std::vector<const char*> positionals;  // their names in messages: "KEY", "FILE"
  std::vector<SSwitch> switches;
  const char* synopsis;  // "orvane-reg add KEY [/v NAME | /ve] ...", in every help
  std::string help;      // what "orvane-reg VERB /?" shows below the synopsis
};

// /?, -?, /h, -h and --help, in any letter case.
bool IsHelpSwitch(const std::string& arg);

class CRegArguments {
 public:
  enum EParse { kRun, kHelp, kInvalid };
  // args: the verb's arguments, without the verb. kInvalid comes with a one-line problem.
  EParse Parse(const std::vector<std::string>& args, const SVerbSyntax& syntax,
               std::string& problem);

  const std::string& Positional(size_t index) const { return m_positional[index]; }
  bool Has(const char* name) const { return m_switches.count(name) != 0; }
  // The switch's argument; "" for a switch without one or not given.
  const std::string& Value(const char* name) const;
  // False, with a problem, when more than one of the switches was given.
  bool AtMostOneOf(const std::vector<const char*>& names, std::string& problem) const;

 private:
  std::vector<std::string> m_positional;
  std::map<std::string, std::string> m_switches;
};

}  // namespace regtool
