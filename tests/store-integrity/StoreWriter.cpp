// One of several processes that write settings at once: for SECONDS it sets values, creates
// and deletes keys below its own key and the shared settings root. Prints the rounds it
// finished and the calls that gave up on a busy store (ERROR_BUSY); exits 1 on any other
// failure.
//   store-writer ID SECONDS
#include <chrono>
#include <cstdio>
#include <string>

#include <orvane/platform/registry.h>

namespace {

const char kRoot[] = "Software\\Vantrel\\Logging\\Orvane";

LONG SetValue(const std::string& key, const std::string& name, DWORD type, const void* data,
              DWORD size) {
  HKEY handle = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &handle, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(handle, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
  return rc;
}

LONG DeleteLeaf(const std::string& parent, const std::string& name) {
  HKEY handle = nullptr;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS, &handle);
  if (rc != ERROR_SUCCESS) return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
  rc = RegDeleteKeyA(handle, name.c_str());
  RegCloseKey(handle);
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string id = argv[1];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[2]));
  const std::string own = std::string(kRoot) + "\\Applications Settings\\Writer" + id;
  long rounds = 0, busy = 0;
  while (std::chrono::steady_clock::now() < end) {
    const DWORD counter = static_cast<DWORD>(rounds), level = static_cast<DWORD>(rounds % 46),
                type = static_cast<DWORD>(rounds % 2);
    const std::string note(rounds % 300, 'n');
    const LONG results[] = {
        SetValue(own, "DefaultLogLevel", REG_DWORD, &level, 4),
        SetValue(own + "\\module" + std::to_string(rounds % 7), "Note", REG_SZ, note.c_str(),
                 static_cast<DWORD>(note.size() + 1)),
        DeleteLeaf(own, "module" + std::to_string((rounds + 3) % 7)),
        SetValue(kRoot, "OutputLoggerType", REG_DWORD, &type, 4),
        // Last: the counter says which round was finished whole.
        SetValue(kRoot, "Counter" + id, REG_DWORD, &counter, 4),
    };
    bool roundWhole = true;
    for (LONG rc : results) {
      if (rc == ERROR_BUSY) {
        ++busy;
        roundWhole = false;
      } else if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "store-writer %s: error %d in round %ld\n", id.c_str(),
                     static_cast<int>(rc), rounds);
        return 1;
      }
    }
    if (roundWhole) ++rounds;
  }
  std::printf("%ld %ld\n", rounds, busy);
  return 0;
}
