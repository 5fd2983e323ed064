// Another process that keeps changing the component's settings while a test logs: the
// output cycles through the console, file A, file B and (once allowed) the null logger, and
// the levels of the application and its modules change between 1, 20, 30 and 45.
//
//   settings-flipper STOPFILE ALLOWNULLFILE FILEA FILEB APP-PREFIX APP-COUNT MODULE...
//
// Runs until STOPFILE exists; the null output joins the cycle once ALLOWNULLFILE exists.
// Prints the number of flips; exits 1 on a failed registry call.
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s STOP ALLOWNULL A B APP-PREFIX APP-COUNT MODULE...\n", argv[0]);
    return 2;
  }
  const std::string stopFile = argv[1];
  const std::string allowNullFile = argv[2];
  const std::string files[2] = {argv[3], argv[4]};
  const std::string appPrefix = argv[5];
  const int appCount = std::stoi(argv[6]);
  const std::vector<std::string> modules(argv + 7, argv + argc);

  std::mt19937 random(12345);
  const DWORD appLevels[] = {1, 30, 45};
  const DWORD moduleLevels[] = {1, 20, 45};
  long flips = 0;
  try {
    for (int step = 0; !Exists(stopFile); ++step) {
      const bool allowNull = Exists(allowNullFile);
      const int choice = step % (allowNull ? 4 : 3);
      switch (choice) {
        case 0: settings::SetOutputType(settings::kRoot, OutputType::Console); break;
        case 1:
        case 2:
          settings::SetString(settings::kRoot, "OutputFilename", files[choice - 1]);
          settings::SetOutputType(settings::kRoot, OutputType::File);
          break;
        default: settings::SetOutputType(settings::kRoot, OutputType::None); break;
      }
      const std::string app = appPrefix + std::to_string(random() % appCount);
      settings::SetDword(settings::ApplicationKey(app), "DefaultLogLevel", appLevels[random() % 3]);
      const std::string& module = modules[random() % modules.size()];
      settings::SetDword(settings::ModuleKey(app, module), "DefaultLogLevel",
                         moduleLevels[random() % 3]);
      ++flips;
      usleep(500);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "settings-flipper: %s\n", error.what());
    return 1;
  }
  std::printf("%ld\n", flips);
  return 0;
}
