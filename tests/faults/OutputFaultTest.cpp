// The output file's directory goes away or cannot be written, the disk is full, or the output
// is a FIFO: logging goes on without a crash or a hang, and a later usable file name brings
// the lines back.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "FaultFixture.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

struct DirectoryFault {
  const char* name;
  // Makes directory unusable for new files; false when this machine cannot (skip).
  bool (*apply)(const std::string& directory);
  void (*undo)(const std::string& directory);
};

bool Remove(const std::string& directory) { return fs::remove_all(directory) > 0; }
void Recreate(const std::string& directory) { fs::create_directories(directory); }

bool ReplaceByFile(const std::string& directory) {
  fs::remove_all(directory);
  std::ofstream(directory) << "not a directory";
  return true;
}
void ReplaceByDirectory(const std::string& directory) {
  fs::remove(directory);
  fs::create_directories(directory);
}

// Root ignores file modes, so "unwritable" is a read-only mount.
bool MountReadOnly(const std::string& directory) {
  return mount("tmpfs", directory.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
}
void Unmount(const std::string& directory) { umount(directory.c_str()); }

class DirectoryFaultTest : public FaultTest,
                           public ::testing::WithParamInterface<DirectoryFault> {};

TEST_P(DirectoryFaultTest, LinesComeBackOnceTheOutputIsUsableAgain) {
  const std::string directory = m_store.File("out");
  fs::create_directories(directory);
  UseFile(m_store.File("first.log"));
  LogLines("before", 10);
  if (!GetParam().apply(directory)) GTEST_SKIP() << GetParam().name << " is not possible here";
  UseFile(directory + "/second.log");  // the reopen fails: the logger holds no file
  LogLines("while broken", 10);
  GetParam().undo(directory);

  UseFile(m_store.File("third.log"));
  LogLines("after", 10);
  Finish();
  EXPECT_EQ(CountLines(m_store.File("first.log"), "before"), 10);
  EXPECT_EQ(CountLines(m_store.File("third.log"), "after"), 10);
  EXPECT_FALSE(fs::exists(directory + "/second.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DirectoryFaultTest,
    ::testing::Values(DirectoryFault{"Removed", &Remove, &Recreate},
                      DirectoryFault{"ReplacedByAFile", &ReplaceByFile, &ReplaceByDirectory},
                      DirectoryFault{"ReadOnlyMount", &MountReadOnly, &Unmount}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO at the output path, with no reader (a typo, or anyone who may make a file there):
// a process that starts with it configured gets going and ends, and a running one switched
// to it goes on logging, to the next usable file.
TEST_F(FaultTest, FifoAsTheOutputHangsNoProcess) {
  const std::string fifo = m_store.File("out.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_TRUE(child::RunProgram(
                  {child::BuildPath("bin/orvane-regsvr"), child::BuildPath("lib/liborvane.so")}, 60)
                  .ExitedWith(0));
  settings::SetOutputType(settings::ApplicationKey(kApp), OutputType::File);
  settings::SetString(settings::ApplicationKey(kApp), "OutputFilename", fifo);
  const child::Outcome started = child::RunProgram(
      {child::BuildPath("bin/orvane-log"), "-a", kApp, "-m", "late", "-l", "Error", "at start-up"},
      30);
  EXPECT_TRUE(started.ExitedWith(0)) << started.Describe();

  UseFile(m_store.File("before.log"));
  std::atomic<bool> stop{false};
  std::atomic<int> logged{0};
  std::thread logging([&] {
    for (; !stop; ++logged) {
      m_object->Log(20, "meanwhile");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  auto reload = std::async(std::launch::async, [&] { UseFile(fifo); });
  if (reload.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the switch to the FIFO hung";
    close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // a reader lets the open end
  }
  reload.get();
  const int atSwitch = logged;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(logged - atSwitch, 20) << "logging threads are held up";
  UseFile(m_store.File("after.log"));
  LogLines("after", 10);
  stop = true;
  logging.join();
  Finish();
  EXPECT_EQ(CountLines(m_store.File("after.log"), "after"), 10);
}

// A small file system that fills up while lines go in: the lines that made it are whole up
// to the point where space ran out, and the next file is complete.
TEST_F(FaultTest, FileSystemFillingUpLosesOnlyWhatDidNotFit) {
  const std::string directory = m_store.File("small");
  fs::create_directories(directory);
  if (mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=32k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  UseFile(directory + "/full.log");
  LogLines("filling", 5000);
  UseFile(m_store.File("after.log"));  // closes the full file
  LogLines("after", 100);
  const filelog::Contents full = filelog::Read(directory + "/full.log");
  umount(directory.c_str());
  Finish();
  EXPECT_GT(full.lines.size(), 0u);
  EXPECT_LT(full.lines.size(), 5000u);
  // Only the line that met the end of the space may be cut.
  EXPECT_LE(full.bad.size(), 1u);
  for (size_t i = 0; i + 1 < full.lines.size(); ++i)
    EXPECT_EQ(full.lines[i + 1].number, full.lines[i].number + 1);
  EXPECT_EQ(CountLines(m_store.File("after.log"), "after"), 100);
}

}  // namespace
