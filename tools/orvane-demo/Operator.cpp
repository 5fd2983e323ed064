#include "Operator.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./:=+,@%") == std::string::npos;
  if (plain) return word;
  // Inside double quotes a backslash is literal unless a special character follows it, so
  // only such backslashes are doubled and registry paths stay readable.
  std::string quoted = "\"";
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    const bool special = c == '"' || c == '$' || c == '`';
    const char next = i + 1 < word.size() ? word[i + 1] : '"';
    const bool escapedBackslash =
        c == '\\' && (next == '"' || next == '$' || next == '`' || next == '\\');
    if (special || escapedBackslash) quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

bool COperator::Run(const std::vector<std::string>& arguments) const {
  std::string shown = "    $ orvane-reg";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(m_regTool.c_str()));
  for (const std::string& argument : arguments) {
    shown += " " + ShellWord(argument);
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::printf("%s\n", shown.c_str());
  std::fflush(stdout);  // before the child writes to the same terminal

  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, m_regTool.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    std::fprintf(stderr, "orvane-demo: cannot run %s: %s\n", m_regTool.c_str(),
                 std::strerror(spawned));
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::fprintf(stderr, "orvane-demo: the command failed (status %d)\n",
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return false;
}
