#include "ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

class TempFile {
 public:
  explicit TempFile(const std::string& content = "") {
    char pattern[] = "/tmp/orvane-product-io-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    m_path = pattern;
    if (!content.empty() &&
        write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
      throw std::runtime_error("cannot write " + m_path);
    close(fd);
  }
  ~TempFile() { unlink(m_path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

std::string EnvOrThrow(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

}  // namespace

std::string BuildPath(const std::string& relative) {
  return EnvOrThrow("ORVANE_BUILD_DIR") + "/" + relative;
}
std::string SourcePath(const std::string& relative) {
  return EnvOrThrow("ORVANE_SOURCE_DIR") + "/" + relative;
}

std::vector<std::string> ProcessRunner::Environment() const {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (m_env.count(variable.substr(0, variable.find('='))) == 0) result.push_back(variable);
  }
  for (const auto& [name, value] : m_env)
    if (!value.empty()) result.push_back(name + "=" + value);
  return result;
}

ProcessResult ProcessRunner::Run(const std::vector<std::string>& argv,
                                 const std::string& input) const {
  TempFile in(input), out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.Path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  if (!m_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, m_directory.c_str());

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> env = Environment();
  std::vector<char*> envp;
  for (const std::string& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  pid_t child = 0;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult result;
  if (spawned != 0) {
    result.err = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = files::ReadFile(out.Path());
  result.err = files::ReadFile(err.Path());
  return result;
}

ProcessResult ProcessRunner::Shell(const std::string& script) const {
  return Run({"/bin/bash", "-c", "set -euo pipefail\n" + script});
}
