// A settings load hands the lines queued so far to the file at once, not at the writer's
// next period: a client that calls Reload (or changes the settings) sees them.
#include <chrono>
#include <string>
#include <thread>

#include "RegistryFixture.h"
#include "sinks/Logger.h"

namespace {

typedef std::chrono::steady_clock Clock;

class LoadWriteOutTest : public RegistryTest {};

bool FileHas(const std::string& path, const char* text) {
  return files::ReadFile(path).find(text) != std::string::npos;
}

bool Within(std::chrono::seconds bound, const std::string& path, const char* text) {
  for (const auto start = Clock::now(); Clock::now() - start < bound;) {
    if (FileHas(path, text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return FileHas(path, text);
}

// The writer's period is a minute here, so only the load can bring the line out in time.
TEST_F(LoadWriteOutTest, ALoadWritesTheQueuedLinesOutAtOnce) {
  const std::string path = m_store->File("load.log");
  SetRootOutput(OutputType::File);
  SetRootString("OutputFilename", path);
  settings::CreateKey(std::string(settings::kRoot) + "\\Applications Settings");
  CLogRegistry registry(60000);
  ASSERT_EQ(registry.Reload(), S_OK);
  // The notice of the new output has gone out: the writer's period starts.
  ASSERT_TRUE(Within(std::chrono::seconds(10), path, "Logger changed"));

  CLogger* file = registry.CurrentLogger();
  file->Write("netio", 10, "queued line");
  ASSERT_EQ(registry.Reload(), S_OK);
  EXPECT_TRUE(Within(std::chrono::seconds(10), path, "queued line"));
}

}  // namespace
