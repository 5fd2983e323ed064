// Many threads log through objects of several modules while the reload thread reloads back
// to back, another process keeps changing the outputs and levels, and another thread keeps
// renaming the application. Afterwards every line that reached a file or the console must
// be whole, numbered without gaps or repeats, in order, and (while the null output was not
// in play) every tracked line must have arrived exactly once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "logger/ModuleLogger.h"
#include "logregistry/LogRegistry.h"
#include "support/ChildProcess.h"
#include "support/FileLogLines.h"
#include "support/Files.h"
#include "support/OutputCapture.h"
#include "support/OutputSettings.h"
#include "support/RegistryScope.h"
#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

using registryscope::CloseRegistry;

constexpr int kThreads = 8;
constexpr int kModules = 4;
constexpr int kAppNames = 8;
constexpr int kConfiguredApps = 4;  // the others have no key: loads for an unknown application
const char kAppPrefix[] = "StressApp-";

// Lines per thread in the timed-free full-speed phases. TSan slows every access by an order
// of magnitude, so its build logs fewer; ORVANE_STRESS_LINES overrides both.
int LinesPerThread() {
  if (const char* lines = std::getenv("ORVANE_STRESS_LINES")) return std::atoi(lines);
#if defined(__SANITIZE_THREAD__)
  return 10000;
#else
  return 100000;
#endif
}

// A tracked line's text: thread, its sequence number, and whether the null output could be
// current when it was logged (phase 1).
std::string TrackedText(int thread, int sequence, int phase) {
  return "T" + std::to_string(thread) + " S" + std::to_string(sequence) + " P" +
         std::to_string(phase);
}

struct Tracked {
  int thread = -1;
  int sequence = -1;
  int phase = -1;
};

bool ParseTracked(const std::string& text, Tracked& tracked) {
  return std::sscanf(text.c_str(), "T%d S%d P%d", &tracked.thread, &tracked.sequence,
                     &tracked.phase) == 3;
}

// "[Thread[hex] #Name     App(module)] text": ThreadID is on for the whole test.
bool ParseConsoleLine(const std::string& line, std::string& text) {
  if (line.rfind("[Thread[", 0) != 0) return false;
  const size_t headerEnd = line.find(")] ");
  if (headerEnd == std::string::npos) return false;
  text = line.substr(headerEnd + 3);
  return true;
}

std::string ToHex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", value);
  return text;
}

std::vector<std::string> SplitLines(const std::string& text, std::string& unterminated) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  unterminated = text.substr(at);
  return lines;
}

class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::SetDword(settings::kRoot, "ReloadTime(millisec)", 0);
    settings::SetDword(settings::kRoot, "ThreadID", 1);
    settings::SetDword(settings::kRoot, "TruncateOutputFile", 0);
    settings::SetOutputType(settings::kRoot, OutputType::File);
    settings::SetString(settings::kRoot, "OutputFilename", FileA());
    for (int app = 0; app < kConfiguredApps; ++app)
      settings::SetDword(settings::ApplicationKey(kAppPrefix + std::to_string(app)),
                         "DefaultLogLevel", 45);
  }
  void TearDown() override { CloseRegistry(); }

  std::string FileA() const { return m_store.File("a.log"); }
  std::string FileB() const { return m_store.File("b.log"); }

  TempStore m_store;
};

TEST_F(StressTest, LinesStayWholeNumberedAndCompleteWhileEverythingChanges) {
  const int kLines = LinesPerThread();

  std::vector<CModuleLogger*> objects;
  for (int t = 0; t < kThreads; ++t) {
    objects.push_back(new CModuleLogger(nullptr));
    objects.back()->RegisterModule(("mod" + std::to_string(t % kModules)).c_str());
  }
  objects[0]->RegisterApplication((std::string(kAppPrefix) + "0").c_str());
  // The thread names itself once it runs: give it time.
  unsigned long reloadThread = 0;
  for (int i = 0; i < 6000 && (reloadThread = registryscope::ReloadThreadId()) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(reloadThread, 0u);
  const long reloadTicksAtStart = registryscope::ThreadCpuTicks(reloadThread);

  const std::string stopFile = m_store.File("stop");
  const std::string allowNullFile = m_store.File("allow-null");
  std::vector<std::string> flipperArgs = {child::BuildPath("tests/stress-settings-flipper"),
                                          stopFile,
                                          allowNullFile,
                                          FileA(),
                                          FileB(),
                                          kAppPrefix,
                                          std::to_string(kConfiguredApps)};
  for (int m = 0; m < kModules; ++m) flipperArgs.push_back("mod" + std::to_string(m));
  const std::string flipperOutput = m_store.File("flipper.out");
  auto console = std::make_unique<OutputCapture>(STDOUT_FILENO);
  const pid_t flipper = child::Spawn(flipperArgs, flipperOutput);
  ASSERT_GT(flipper, 0);

  // Phase 0 until the reload thread has been seen reloading back to back (its first wait
  // keeps the 30 s start period); the null output joins the flips only in phase 1.
  std::atomic<int> phase{0};
  std::atomic<bool> reloadThreadBusy{false};
  std::atomic<bool> stopRenaming{false};
  std::atomic<int> finishedPhase0{0};
  std::vector<int> sequences(kThreads, 0);

  std::thread renamer([&] {
    CModuleLogger* object = new CModuleLogger(nullptr);
    for (int i = 1; !stopRenaming; ++i) {
      object->RegisterApplication((kAppPrefix + std::to_string(i % kAppNames)).c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    object->Release();
  });

  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; ++t) {
    loggers.emplace_back([&, t] {
      IModuleLogger* object = objects[t]->Interface();
      int& sequence = sequences[t];
      auto logPair = [&](int ofPhase) {
        object->Log(1, TrackedText(t, sequence++, ofPhase).c_str());
        object->Log(1 + sequence % 45, "untracked");
      };
      while (!reloadThreadBusy) {  // gentle until the reload thread runs at period 0
        for (int i = 0; i < 20; ++i) logPair(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      for (int i = 0; i < kLines; ++i) logPair(0);
      ++finishedPhase0;
      while (phase.load() == 0) std::this_thread::yield();
      for (int i = 0; i < kLines / 5; ++i) logPair(1);
    });
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (registryscope::ThreadCpuTicks(reloadThread) < reloadTicksAtStart + 20 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool reloadThreadRan =
      registryscope::ThreadCpuTicks(reloadThread) >= reloadTicksAtStart + 20;
  reloadThreadBusy = true;
  while (finishedPhase0 < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  phase = 1;  // from here on a tracked line may meet the null output
  {
    std::FILE* allow = std::fopen(allowNullFile.c_str(), "w");
    if (allow) std::fclose(allow);
  }
  for (auto& thread : loggers) thread.join();
  stopRenaming = true;
  renamer.join();
  {
    std::FILE* stop = std::fopen(stopFile.c_str(), "w");
    if (stop) std::fclose(stop);
  }
  const child::Outcome flipperEnd = child::Wait(flipper, 120);
  for (CModuleLogger* object : objects) object->Release();
  CloseRegistry();
  const std::string consoleText = console->Text();
  console.reset();

  ASSERT_TRUE(reloadThreadRan) << "the reload thread never reloaded at period 0";
  ASSERT_TRUE(flipperEnd.ExitedWith(0)) << "settings flipper " << flipperEnd.Describe();
  const long flips = std::atol(files::ReadFile(flipperOutput).c_str());
  EXPECT_GT(flips, 10) << "the settings barely changed";

  // Files: whole lines, increasing numbers, and together exactly 0..N-1.
  std::vector<long long> numbers;
  std::map<int, std::vector<std::pair<long long, Tracked>>> trackedInFiles;
  std::set<std::string> reloadThreadNotices;
  const std::string reloadThreadMark = " (" + ToHex(reloadThread) + ")]";
  for (const std::string& path : {FileA(), FileB()}) {
    const filelog::Contents contents = filelog::Read(path);
    ASSERT_TRUE(contents.bad.empty()) << path << ": " << contents.bad.size()
                                      << " torn or malformed lines, first: " << contents.bad[0];
    long long previous = -1;
    for (const filelog::Line& line : contents.lines) {
      ASSERT_GT(line.number, previous) << path;
      previous = line.number;
      numbers.push_back(line.number);
      Tracked tracked;
      if (ParseTracked(line.text, tracked))
        trackedInFiles[tracked.thread].push_back({line.number, tracked});
      if (line.header.find(reloadThreadMark) != std::string::npos)
        reloadThreadNotices.insert(line.text);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  ASSERT_FALSE(numbers.empty());
  for (size_t i = 0; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i], static_cast<long long>(i)) << "line numbers skip or repeat";

  // The console: whole lines only.
  std::string unterminated;
  std::map<int, std::vector<Tracked>> trackedOnConsole;
  size_t consoleLines = 0;
  for (const std::string& line : SplitLines(consoleText, unterminated)) {
    std::string text;
    ASSERT_TRUE(ParseConsoleLine(line, text)) << "torn console line: " << line.substr(0, 200);
    ++consoleLines;
    Tracked tracked;
    if (ParseTracked(text, tracked)) trackedOnConsole[tracked.thread].push_back(tracked);
    if (line.find(reloadThreadMark.substr(1)) != std::string::npos)
      reloadThreadNotices.insert(text);
  }
  EXPECT_TRUE(unterminated.empty()) << unterminated.substr(0, 200);
  EXPECT_FALSE(reloadThreadNotices.empty()) << "no notice of the reload thread reached an output";

  // Per thread: order kept in each output, nothing twice, and in phase 0 nothing lost.
  size_t trackedSeen = 0;
  for (int t = 0; t < kThreads; ++t) {
    std::vector<int> seen(sequences[t], 0);
    auto& fileLines = trackedInFiles[t];
    std::sort(fileLines.begin(), fileLines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    int previous = -1;
    for (const auto& entry : fileLines) {
      ASSERT_GT(entry.second.sequence, previous) << "thread " << t << " out of order in the files";
      previous = entry.second.sequence;
      ++seen[entry.second.sequence];
    }
    previous = -1;
    for (const Tracked& tracked : trackedOnConsole[t]) {
      ASSERT_GT(tracked.sequence, previous) << "thread " << t << " out of order on the console";
      previous = tracked.sequence;
      ++seen[tracked.sequence];
    }
    for (int s = 0; s < sequences[t]; ++s) {
      ASSERT_LE(seen[s], 1) << "thread " << t << " line " << s << " arrived twice";
      trackedSeen += seen[s];
    }
    // Phase 0 lines were logged before the null output could be chosen, and every level
    // used lets level 1 through: each reached a file or the console.
    const int phase0Lines = sequences[t] - kLines / 5;
    for (int s = 0; s < phase0Lines; ++s)
      ASSERT_EQ(seen[s], 1) << "thread " << t << " lost line " << s << " of phase 0";
  }
  std::fprintf(stderr,
               "stress: %zu numbered file lines, %zu console lines, %zu tracked lines checked, "
               "%ld settings flips\n",
               numbers.size(), consoleLines, trackedSeen, flips);
}

}  // namespace
