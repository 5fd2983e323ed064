// Whether a user may open a file for appending, as the file output opens it (and creates
// it when missing), found out without writing anything.
#pragma once

#include <string>

namespace ctl {

struct SUser {
  unsigned uid = 0;
  unsigned gid = 0;
  std::string name;
};

// A user name or number; false with a problem when there is no such user.
bool LookUpUser(const std::string& text, SUser& user, std::string& problem);
// The user this process runs as.
SUser CurrentUser();

// "" when user may open path for appending; otherwise why not, in the words of the file
// output's own error ("open PATH: Permission denied"), with what stands in the way. Taking
// another user's rights takes root.
std::string AppendProblem(const std::string& path, const SUser& user);

}  // namespace ctl
