// Opening a file output so that it never hangs the host and no other user can choose what
// it writes: the open never blocks, takes only a regular file, follows a symbolic link only
// when no other user could have chosen where it leads, and takes no file that another user
// could have put in its place.
#pragma once

namespace orvane {
namespace kernel {

// The descriptor (O_APPEND, close-on-exec), emptied when truncate is true, or -1 with errno:
// the system's, or EISDIR for a folder, ENXIO for a FIFO, socket or device (refused before
// they are opened, as an open can act on them), ELOOP for a link that is not followed.
// A link is followed when it and the file it ends at belong to the process's effective
// user or to root, and, in a root process, only in a folder that no other user can change.
// Every link on the way is held to that rule, whatever fs.protected_symlinks says. Whatever
// fs.protected_hardlinks says, EMLINK refuses a file with more than one link unless it is
// the effective user's in a folder that only that user or root may change, and EEXIST a
// file of another user than those two in a folder that others may change.
int OpenOutputFile(const char* path, bool truncate);

}  // namespace kernel
}  // namespace orvane
