// The store the tools' messages name: the file the platform opens for this process.
#pragma once

#include <string>

// The path, or a description of the rule when no home directory can be found.
std::string StoreName();
