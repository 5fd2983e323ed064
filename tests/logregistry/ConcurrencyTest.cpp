// Threads logging while others rename the application, reload and race to the registry.
#include <filesystem>
#include <thread>
#include <vector>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"

namespace {

class RegistryConcurrencyTest : public RegistryTest {};

// Loggers read the application name on every line without a lock while another thread
// replaces it: TSan proves no torn or freed read, the file proves every line stays whole.
TEST_F(RegistryConcurrencyTest, LoggingWhileTheApplicationIsRenamedAndSettingsReload) {
  SetRootOutput(OutputType::File);
  SetRootString("OutputFilename", m_store->File("out.log"));
  settings::CreateKey(std::string(settings::kRoot) + "\\Applications Settings");
  CModuleLogger* renamer = new CModuleLogger(nullptr);
  renamer->RegisterApplication("App-0");
  constexpr int kThreads = 4;
  constexpr int kLines = 2000;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      CModuleLogger* object = new CModuleLogger(nullptr);
      object->RegisterModule(("module" + std::to_string(t)).c_str());
      for (int i = 0; i < kLines; ++i) object->Log(20, "payload");
      object->Release();
    });
  }
  std::thread names([&] {
    for (int i = 1; !done; ++i)
      renamer->RegisterApplication(("App-" + std::to_string(i % 50)).c_str());
  });
  for (auto& thread : threads) thread.join();
  done = true;
  names.join();
  renamer->Release();
  CloseRegistry();

  const std::string text = files::ReadFile(m_store->File("out.log"));
  size_t payloadLines = 0;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "a cut line";
    const std::string line = text.substr(at, end - at);
    if (line.find("payload") == std::string::npos) continue;
    ++payloadLines;
    ASSERT_NE(line.find("[#Error    App-"), std::string::npos) << line;
    ASSERT_NE(line.find("(module"), std::string::npos) << line;
  }
  EXPECT_EQ(payloadLines, static_cast<size_t>(kThreads * kLines));
}

TEST_F(RegistryConcurrencyTest, RacingFirstCallsShareOneRegistry) {
  constexpr int kThreads = 8;
  std::vector<CLogRegistry*> seen(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) {
      }
      seen[t] = CLogRegistrySingleton::instance();
    });
  }
  for (auto& thread : threads) thread.join();
  for (CLogRegistry* registry : seen) EXPECT_EQ(registry, seen[0]);
  // One registry means one reload thread named for the debugger.
  int reloadThreads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    if (files::ReadFile(task.path().string() + "/comm") == "ThreadRun\n") ++reloadThreads;
  EXPECT_EQ(reloadThreads, 1);
  CloseRegistry();
  // The task entry goes when the kernel has reaped the thread, just after it signalled its end.
  auto reloadThreadAlive = [] {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
      if (files::ReadFile(task.path().string() + "/comm") == "ThreadRun\n") return true;
    return false;
  };
  for (int i = 0; i < 1000 && reloadThreadAlive(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(reloadThreadAlive()) << "stopped with the registry";
}

}  // namespace
