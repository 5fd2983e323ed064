// Acting as another user of the machine, as a stranger would: programs run through setpriv
// with that user's ids and no supplementary groups, and hard links are made with the
// system's fs.protected_hardlinks off for the time that one link takes. Needs root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace anotheruser {

// Whether this process may act as other users: it runs as root.
bool Possible();

uid_t Uid(const std::string& user);
// Gives path to user (and that user's group), as chown does; false when it cannot.
bool GiveTo(const std::string& user, const std::string& path);

// argv run as user: setpriv and its options in front.
std::vector<std::string> As(const std::string& user, const std::vector<std::string>& argv);

// Makes link, a hard link to target, as user. fs.protected_hardlinks is 0 only for that
// time, under a lock on the setting that other tests doing the same take too, and is put
// back whatever happens. "" when the link was made, else what went wrong.
std::string HardLink(const std::string& user, const std::string& target, const std::string& link);

}  // namespace anotheruser
