// Writes a whole file through a new temporary file beside it, which takes the file's name
// only once it is complete: readers see the old file or the whole new one, a failure leaves
// no half file, and no fixed temporary name is opened that someone else could have planted.
#pragma once

#include <string>

namespace regtool {

enum class EFileWrite {
  Written,
  Exists,  // replace was false and path already names something
  Failed,  // with the reason in problem
};

EFileWrite WriteWholeFile(const std::string& path, const std::string& bytes, bool replace,
                          std::string& problem);

}  // namespace regtool
