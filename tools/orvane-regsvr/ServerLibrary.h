// An in-process server loaded for one call to one of its exports, unloaded afterwards.
#pragma once

#include <string>

#include <orvane/platform/kernel.h>

class CServerLibrary {
 public:
  // A name without a slash is looked for in the current directory first, as regsvr32 does,
  // before the loader's search path.
  explicit CServerLibrary(const std::string& path);
  ~CServerLibrary();

  bool IsLoaded() const { return m_module != nullptr; }
  // LoadLibraryA's error when the library could not be loaded.
  DWORD LoadError() const { return m_loadError; }
  // The library's own export of that name (not one of its dependencies'), or null.
  FARPROC FindExport(const char* name) const;

  CServerLibrary(const CServerLibrary&) = delete;
  CServerLibrary& operator=(const CServerLibrary&) = delete;

 private:
  HMODULE m_module;
  DWORD m_loadError = ERROR_SUCCESS;
};
