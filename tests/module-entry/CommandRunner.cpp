#include "CommandRunner.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/Files.h"

CommandResult RunCommand(const std::string& command, const std::string& scratchDirectory) {
  const std::string out = scratchDirectory + "/command.out";
  const std::string err = scratchDirectory + "/command.err";
  const int status = std::system(("(" + command + ") >'" + out + "' 2>'" + err + "'").c_str());
  CommandResult result;
  if (status != -1 && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result.out = files::ReadFile(out);
  result.err = files::ReadFile(err);
  return result;
}
