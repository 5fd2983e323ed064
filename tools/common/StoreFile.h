// The store file that the registry functions use, as the tools name it in their messages, and
// whether it is there: a tool that only reads must never make one.
#pragma once

#include <string>

namespace toolstore {

// ORVANE_REGISTRY, or the default of the user; "" when there is none.
std::string StorePath();
// The path, or a description of the rule when no home folder can be found.
std::string StoreName();
// Whether the file exists (a store, or something the store functions will refuse).
bool StoreExists(const std::string& path);
// "the store /path", for messages; names the variable when it is unset.
std::string StoreDescription(const std::string& path);

}  // namespace toolstore
