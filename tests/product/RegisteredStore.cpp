#include "RegisteredStore.h"

#include <stdexcept>

#include "ProcessRunner.h"
#include "support/Settings.h"

RegisteredStore::RegisteredStore() {
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath",
                      m_store.File("no-syslog.sock"));
  for (const char* server : {"lib/liborvane.so", "lib/liborvane-eventsvc.so"}) {
    const ProcessResult registered =
        ProcessRunner().Run({BuildPath("bin/orvane-regsvr"), "/s", BuildPath(server)});
    if (registered.exitCode != 0)
      throw std::runtime_error(std::string("orvane-regsvr ") + server +
                               " failed: " + registered.err);
  }
}
