// Switching the output on changes of the configured type and file name.
#include <algorithm>

#include <orvane/platform/RegistryTransaction.h>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"

namespace {

// Each test starts with the console as the current output and one object registered. Select()
// changes the settings and reloads, so its result shows which of the two notices of a switch
// reached the console: the first goes to the output being left, the second to the output being
// entered.
class OutputSelectionTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    UseConsole();
    m_object = new CModuleLogger(nullptr);
    m_object->RegisterModule("netio");  // first load: the console becomes current
  }
  void TearDown() override {
    m_object->Release();
    RegistryTest::TearDown();
  }
  // Sets the output, loads, and returns what the console printed meanwhile. Type and name
  // change in one commit, as an import makes them: the reload thread, which follows each
  // commit, never sees one without the other.
  std::string Select(OutputType type, const std::string& file) {
    // The capture opens before the commit, because the reload thread may make the switch ahead of
    // the Reload() below; the notices are caught either way.
    OutputCapture out(STDOUT_FILENO);
    EXPECT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
    SetRootOutput(type);
    if (file.empty())
      settings::DeleteValue(settings::kRoot, "OutputFilename");
    else
      SetRootString("OutputFilename", file);
    EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
    EXPECT_EQ(m_object->Reload(), S_OK);
    return out.Text();
  }
  std::string File(const char* name) { return m_store->File(name); }
  CLogger* Current() { return Registry().CurrentLogger(); }
  CLogger* Logger(OutputType type) { return Registry().LoggerOfType(type); }

  static constexpr const char* kChange = "[#Notice   (Orvane)] Change the logger\n";
  static constexpr const char* kChanged = "[#Notice   (Orvane)] Logger changed\n";
  CModuleLogger* m_object = nullptr;
};

TEST_F(OutputSelectionTest, NothingChangedWritesNothing) {
  EXPECT_EQ(Select(OutputType::Console, ""), "");
  EXPECT_EQ(Current(), Logger(OutputType::Console));
}

TEST_F(OutputSelectionTest, TypesThatSelectNoLoggerKeepTheCurrentOneAndStillAnnounce) {
  struct Case {
    OutputType type;
    const char* file;
  };
  // Each case differs from the plain console in type or name, which is enough for the notices, yet
  // the console stays current and so prints both. The console case changes only the name.
  for (const Case& c :
       {Case{OutputTypeFromStored(7), ""}, Case{OutputTypeFromStored(0xFFFFFFFBu), ""},
        Case{OutputType::EventService, ""}, Case{OutputType::File, ""},
        Case{OutputType::Console, "name-only-changes.log"},
        Case{OutputType::File, "/no/such/dir/x.log"}}) {
    EXPECT_EQ(Select(c.type, c.file), std::string(kChange) + kChanged)
        << StoredOutputType(c.type) << " " << c.file;
    EXPECT_EQ(Current(), Logger(OutputType::Console));
    // Going back is a change of its own, so it announces too, and it gives the next case the same
    // starting point.
    EXPECT_EQ(Select(OutputType::Console, ""), std::string(kChange) + kChanged)
        << "back to the plain console";
  }
}

TEST_F(OutputSelectionTest, TypeZeroTakesTheFirstNoticeOnly) {
  // The console is still current for the first notice; the second goes to the null logger and is
  // not seen.
  EXPECT_EQ(Select(OutputType::None, ""), kChange);
  EXPECT_EQ(Current(), Logger(OutputType::None));
}

TEST_F(OutputSelectionTest, FileIsOpenedOnceAndKeptAcrossOtherTypes) {
  SetRoot("TruncateOutputFile", 1);
  {
    FILE* old = std::fopen(File("a.log").c_str(), "w");
    std::fputs("old content\n", old);
    std::fclose(old);
  }
  EXPECT_EQ(Select(OutputType::File, File("a.log")), kChange);
  EXPECT_EQ(Current(), Logger(OutputType::File));
  m_object->Log(20, "first");
  EXPECT_EQ(Select(OutputType::Console, File("a.log")), kChanged)
      << "the change notice went into the file, the console got the second";
  EXPECT_EQ(Select(OutputType::File, File("a.log")), kChange);
  m_object->Log(20, "second");
  CloseRegistry();
  const std::string a = files::ReadFile(File("a.log"));
  EXPECT_EQ(a.find("old content"), std::string::npos) << "emptied at the first open";
  EXPECT_NE(a.find("first"), std::string::npos) << "not emptied when selected again";
  EXPECT_NE(a.find("second"), std::string::npos);
  // The five lines are the second notice of the first switch, "first", the first notice of the
  // switch to the console, the second notice of the switch back, and "second".
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 5) << a;
}

TEST_F(OutputSelectionTest, NewFileNameClosesTheOldFileAndOpensTheNew) {
  Select(OutputType::File, File("a.log"));
  m_object->Log(20, "in a");
  // Neither notice reaches the console: the first becomes the last line of a.log and the second
  // the first line of b.log. So a.log holds "Logger changed", "in a" and "Change the logger",
  // numbered 0 to 2.
  EXPECT_EQ(Select(OutputType::File, File("b.log")), "");
  m_object->Log(20, "in b");
  CloseRegistry();
  const std::string a = files::ReadFile(File("a.log"));
  const std::string b = files::ReadFile(File("b.log"));
  EXPECT_NE(a.find("Change the logger"), std::string::npos);
  EXPECT_NE(b.find("Logger changed"), std::string::npos);
  EXPECT_NE(b.find("in b"), std::string::npos);
  // Numbering goes on across files: a holds lines 0..2, b starts at 3.
  EXPECT_EQ(b.substr(0, 2), "3\t") << b;
}

TEST_F(OutputSelectionTest, AfterAFailedReopenTheEarlierFileIsAppendedToAgain) {
  SetRoot("TruncateOutputFile", 1);
  Select(OutputType::File, File("a.log"));
  m_object->Log(20, "before");
  // The directory does not exist, so a.log is left and nothing takes its place; the line logged
  // next is lost, not held back for the file opened later.
  Select(OutputType::File, "/no/such/dir/b.log");
  m_object->Log(20, "dropped while no file is open");
  // TruncateOutputFile is still 1 here, but a.log was already opened once, so it is not emptied
  // again.
  Select(OutputType::File, File("a.log"));
  m_object->Log(20, "after");
  CloseRegistry();
  const std::string a = files::ReadFile(File("a.log"));
  EXPECT_NE(a.find("before"), std::string::npos) << "reopened for appending, not emptied";
  EXPECT_NE(a.find("after"), std::string::npos);
  EXPECT_EQ(a.find("dropped"), std::string::npos);
}

TEST_F(OutputSelectionTest, EmptyNameAfterAFileWasOpenedKeepsTheOutput) {
  Select(OutputType::File, File("a.log"));
  // This deletes the name while the type stays File; the file already open goes on receiving
  // lines.
  Select(OutputType::File, "");
  EXPECT_EQ(Current(), Logger(OutputType::File));
  m_object->Log(20, "still here");
  CloseRegistry();
  EXPECT_NE(files::ReadFile(File("a.log")).find("still here"), std::string::npos);
}

}  // namespace
