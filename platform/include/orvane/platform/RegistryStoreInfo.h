// Which file the registry functions use, and why the process refused it, for
// tools that explain a failure to an operator. Not Windows APIs.
//
// Both copy a string as GetEnvironmentVariableA does: with room, the string and its
// terminator, returning its length; without, nothing, returning the size it needs with the
// terminator.
#pragma once

#include "registry.h"

// The store the next registry call uses (ORVANE_REGISTRY, or the default in the home
// folder); 0 when none can be found.
ORVANE_PLATFORM_API DWORD WINAPI OrvaneRegGetStorePath(LPSTR lpBuffer, DWORD nSize);
// After a call failed with ERROR_CANTREAD: which file or folder another user owns or can
// write (a process uses only a store that no user but root and its own can change). 0 when
// the last open refused nothing.
ORVANE_PLATFORM_API DWORD WINAPI OrvaneRegGetStoreRefusal(LPSTR lpBuffer, DWORD nSize);

#ifdef __cplusplus
#include <string>

// The same, as strings, for C++ tools ("" for none).
inline std::string RegistryStoreText(DWORD(WINAPI* get)(LPSTR, DWORD)) {
  std::string text(get(nullptr, 0), '\0');
  if (text.empty()) return text;
  text.resize(get(&text[0], static_cast<DWORD>(text.size())));
  return text;
}
inline std::string RegistryStorePath() { return RegistryStoreText(&OrvaneRegGetStorePath); }
inline std::string RegistryStoreRefusal() { return RegistryStoreText(&OrvaneRegGetStoreRefusal); }
#endif
