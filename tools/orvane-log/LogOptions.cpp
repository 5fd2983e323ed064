#include "LogOptions.h"

#include <cstring>

#include "LevelArgument.h"

const char kLogUsage[] =
    "Usage: orvane-log [-a APP] [-m MODULE] [-l LEVEL] TEXT...\n"
    "       orvane-log [-a APP] [-m MODULE] [-l LEVEL] -        (one line per input line)\n"
    "       orvane-log [-a APP] --reload\n"
    "Logs TEXT (the words joined by spaces) through Orvane, as application APP and module\n"
    "MODULE at LEVEL; the settings decide whether and where the line is written.\n"
    "  -a, --application APP  application name (default: orvane-log)\n"
    "  -m, --module MODULE    module name (default: shell)\n"
    "  -l, --level LEVEL      1..45, or a name: Emergency (5), Alert (10), Critical (15),\n"
    "                         Error (20), Warning (25), Notice (30), Info (35), Debug_1 (40),\n"
    "                         Debug_2 (41), Debug_3 (42), Level_N; with or without '#', in\n"
    "                         any case (default: Notice)\n"
    "  --reload               re-read the settings now and report the result\n"
    "  -h, --help             print this help\n"
    "  --version              print the version\n"
    "With '-' as TEXT, every non-empty line of standard input is logged as one line.\n"
    "Exit status: 0 done, 1 Orvane failed (not registered, settings unreadable), 2 bad usage.\n"
    "The settings store is the file named by ORVANE_REGISTRY (default:\n"
    "$XDG_DATA_HOME/orvane/registry.db, or ~/.local/share/orvane/registry.db).";

namespace {

// Takes the value of an option given as "-x VALUE", "--long VALUE" or "--long=VALUE".
class COptionReader {
 public:
  COptionReader(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

  bool Done() const { return m_index >= m_argc; }
  const char* Current() const { return m_argv[m_index]; }
  void Next() { ++m_index; }

  // True when the current argument is this option; *value is then its value, or null
  // when it is missing.
  bool Matches(const char* shortName, const char* longName, const char** value) {
    const char* argument = Current();
    const size_t longLength = std::strlen(longName);
    if (std::strncmp(argument, longName, longLength) == 0 && argument[longLength] == '=') {
      *value = argument + longLength + 1;
      return true;
    }
    if (std::strcmp(argument, shortName) != 0 && std::strcmp(argument, longName) != 0) return false;
    *value = m_index + 1 < m_argc ? m_argv[++m_index] : nullptr;
    return true;
  }

 private:
  int m_argc;
  char** m_argv;
  int m_index = 1;
};

LogCommand UsageError(std::string* error, const std::string& text) {
  *error = text;
  return LogCommand::kUsageError;
}

LogCommand CheckText(const LogOptions& options, std::string* error) {
  if (options.words.empty() && !options.reload) return UsageError(error, "no TEXT to log");
  if (options.fromStandardInput && options.words.size() != 1)
    return UsageError(error, "'-' (read standard input) cannot be mixed with other TEXT");
  return LogCommand::kRun;
}

}  // namespace

LogCommand ParseLogOptions(int argc, char** argv, LogOptions* options, std::string* error) {
  COptionReader reader(argc, argv);
  bool optionsEnded = false;
  for (; !reader.Done(); reader.Next()) {
    const char* argument = reader.Current();
    const char* value = nullptr;
    if (optionsEnded || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
      if (std::strcmp(argument, "-") == 0 && !optionsEnded) options->fromStandardInput = true;
      options->words.emplace_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
      return LogCommand::kHelp;
    } else if (std::strcmp(argument, "--version") == 0) {
      return LogCommand::kVersion;
    } else if (std::strcmp(argument, "--reload") == 0) {
      options->reload = true;
    } else if (reader.Matches("-a", "--application", &value)) {
      if (value == nullptr || *value == '\0')
        return UsageError(error, "-a needs an application name");
      options->application = value;
    } else if (reader.Matches("-m", "--module", &value)) {
      if (value == nullptr || *value == '\0') return UsageError(error, "-m needs a module name");
      options->module = value;
    } else if (reader.Matches("-l", "--level", &value)) {
      if (value == nullptr) return UsageError(error, "-l needs a level");
      options->level = ParseLevelArgument(value);
      if (options->level == 0)
        return UsageError(error,
                          std::string("bad level '") + value + "': give 1..45 or a level name");
    } else {
      return UsageError(error, std::string("unknown option '") + argument + "'");
    }
  }
  return CheckText(*options, error);
}
