// The server really unloads and reloads, many times, without leak, crash or hang; the
// process ends cleanly with live objects and a load under way; a forked child of a process
// that holds a registry can still log and use the store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/ChildProcess.h"
#include "support/FileLogLines.h"
#include "support/Files.h"
#include "support/InprocServer.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"
#include "support/StoreCheck.h"
#include "support/TempStore.h"

namespace {

std::string ServerPath() { return child::BuildPath("lib/liborvane.so"); }
std::string Helper() { return child::BuildPath("tests/unload-helper"); }

class UnloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(inproc::Register(ServerPath()), S_OK); }
  void TearDown() override { EXPECT_EQ(storecheck::Integrity(m_store.Path()), "ok"); }

  // Runs the program; on failure the message carries what it printed.
  bool ExpectSucceeds(const std::string& program, const std::vector<std::string>& arguments,
                      int deadlineSeconds) {
    const std::string output = m_store.File("helper.out");
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const child::Outcome outcome = child::RunProgram(argv, deadlineSeconds, output);
    EXPECT_TRUE(outcome.ExitedWith(0)) << program << ": " << outcome.Describe() << "\n"
                                       << files::ReadFile(output);
    std::remove(output.c_str());
    return outcome.ExitedWith(0);
  }
  bool ExpectHelperSucceeds(const std::vector<std::string>& arguments, int deadlineSeconds) {
    return ExpectSucceeds(Helper(), arguments, deadlineSeconds);
  }

  TempStore m_store;
};

// Each cycle makes the registry and its reload thread and, at CoFreeUnusedLibraries, unloads
// the server with them; LSan (in the sanitizer builds) turns any leak into a failed exit.
TEST_F(UnloadTest, ThousandComCyclesUnloadEveryTime) {
  ExpectHelperSucceeds({"com", "1000", ServerPath()}, 900);
}

// Each cycle loads the server and, in the host that links neither library, the platform
// with it; another process writes the store all along, which wakes whatever watches it. The
// host ends with no thread of either left, and every cycle's line is in the file once.
TEST_F(UnloadTest, TwoHundredDlopenCyclesLeaveNoThreadBehind) {
  constexpr int kCycles = 200;
  const std::string log = m_store.File("host.log");
  settings::SetOutputType(settings::ApplicationKey("DlopenHost"), OutputType::File);
  settings::SetString(settings::ApplicationKey("DlopenHost"), "OutputFilename", log);
  for (const char* host : {"tests/unload-dlopen-host", "tests/unload-dlopen-host-linked"}) {
    SCOPED_TRACE(host);
    std::atomic<bool> hostDone{false};
    DWORD writes = 0;
    std::string writeFailure;
    std::thread writer([&] {
      try {
        for (; !hostDone; ++writes) {
          settings::SetDword(settings::ApplicationKey("StoreWriter"), "DefaultLogLevel",
                             writes % 45 + 1);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      } catch (const std::exception& failure) {
        writeFailure = failure.what();
      }
    });
    ExpectSucceeds(child::BuildPath(host), {std::to_string(kCycles), ServerPath()}, 600);
    hostDone = true;
    writer.join();
    EXPECT_EQ(writeFailure, "");
    EXPECT_GT(writes, 0u);
    int lines = 0;
    for (const auto& line : filelog::Read(log).lines) lines += line.text == "one line per cycle";
    EXPECT_EQ(lines, kCycles);
    std::remove(log.c_str());
  }
}

TEST_F(UnloadTest, ExitWithLiveObjectsAndLoadsUnderWayEndsCleanly) {
  for (const char* mode : {"exit", "_exit"})
    for (int round = 0; round < 5; ++round) ExpectHelperSucceeds({mode, ServerPath()}, 120);
}

// A worker forked by a server follows the settings on its own thread, and then neither
// waits for the parent's thread at its unload and exit nor leaves its own behind.
TEST_F(UnloadTest, AForkedChildFollowsAChangeThenUnloadsAndExitsAtOnce) {
  settings::SetDword(settings::ApplicationKey("ForkFollow"), "OutputLoggerType", 4);
  settings::SetDword(settings::ModuleKey("ForkFollow", "probe"), "DefaultLogLevel", 20);
  ExpectHelperSucceeds({"fork-follow", ServerPath()}, 120);
}

TEST_F(UnloadTest, ForkedChildrenLogToTheirOwnFilesAndUseTheStore) {
  const std::string parentLog = m_store.File("parent.log");
  settings::SetOutputType(settings::ApplicationKey("ForkParent"), OutputType::File);
  settings::SetString(settings::ApplicationKey("ForkParent"), "OutputFilename", parentLog);
  settings::SetDword(settings::ApplicationKey("ForkParent"), "DefaultLogLevel", 45);
  constexpr int kChildren = 4;
  for (const char* parentState : {"quiet", "busy"}) {
    SCOPED_TRACE(parentState);
    if (!ExpectHelperSucceeds(
            {"fork", std::to_string(kChildren), ServerPath(), m_store.Directory(), parentState},
            300))
      continue;
    for (int i = 0; i < kChildren; ++i) {
      const std::string path = m_store.File("child-" + std::to_string(i) + ".log");
      const filelog::Contents contents = filelog::Read(path);
      EXPECT_TRUE(contents.bad.empty()) << path;
      int childLines = 0;
      for (const auto& line : contents.lines)
        if (line.text.rfind("child line ", 0) == 0) ++childLines;
      EXPECT_EQ(childLines, 100) << path;
      std::remove(path.c_str());
    }
    // The parent's file holds the parent's lines once each: no child wrote the parent's
    // buffered lines a second time. A child's own first notice, written to the output it
    // inherited before it switches to its own file, is the child's line and numbered by it.
    const filelog::Contents parent = filelog::Read(parentLog);
    EXPECT_TRUE(parent.bad.empty());
    long long previous = -1;
    for (const auto& line : parent.lines) {
      if (line.header.find("ForkChild-") != std::string::npos) {
        EXPECT_NE(line.text.find("Change the logger"), std::string::npos) << line.text;
        continue;
      }
      if (line.number <= previous) {
        ADD_FAILURE() << "line " << line.number << " after " << previous
                      << " in the parent's file: lines written twice";
        break;
      }
      previous = line.number;
    }
    std::remove(parentLog.c_str());
  }
}

}  // namespace
