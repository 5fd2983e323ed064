// The in-process servers loaded into this process: each file loaded once, kept until
// CoFreeUnusedLibraries finds it unused.
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <string>

#include <orvane/platform/com.h>

class CComServerTable {
 public:
  // The one table of the process; never destroyed, so servers stay valid through exit.
  static CComServerTable& Instance();

  // Loads the server at path if needed and runs use with its DllGetClassObject; the server
  // stays loaded until use returns, whatever CoFreeUnusedLibraries does meanwhile.
  HRESULT UseServer(const std::string& path, const std::function<HRESULT(LPFNGETCLASSOBJECT)>& use);
  // Unloads each server whose DllCanUnloadNow answers S_OK.
  void FreeUnused();

 private:
  struct Server {
    std::string path;
    HMODULE module;
    LPFNGETCLASSOBJECT getClassObject;
    LPFNCANUNLOADNOW canUnloadNow;  // null: the server cannot say, so it stays
    int activeCalls;                // calls into DllGetClassObject under way
  };

  CComServerTable() = default;
  HRESULT Pin(const std::string& path, Server** server);
  void Unpin(Server* server);
  Server* FindLocked(const std::string& path);
  Server* FindLocked(HMODULE module);

  std::mutex m_lock;
  std::list<Server> m_servers;  // a list, so a pinned Server stays put while others come and go
};
