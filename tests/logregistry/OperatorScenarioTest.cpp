// An operator changes a running program's logging from another process with orvane-reg; the
// program's next load follows each change.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"

namespace {

// Drives a logger object in this process while orvane-reg, started through the shell, edits the
// settings it reads. Each test stores settings, registers Billing and netio, changes the store
// again and checks what the logger does next. The first test asks for each later load with Reload
// and reads the output files at the end; the second does not call Reload and polls the level
// instead.
class OperatorScenarioTest : public RegistryTest {
 protected:
  // Runs orvane-reg add as the operator would, in a process of its own, on the same store.
  static void OperatorAdds(const std::string& arguments) {
    const char* build = std::getenv("ORVANE_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    // The command goes through the shell, so a key path with a space must carry its own double
    // quotes, as Billing() does; inside them the shell keeps a backslash before a letter.
    const std::string command =
        std::string(build) + "/bin/orvane-reg add " + arguments + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static std::string Billing() {
    return "\"HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing\"";
  }
};

TEST_F(OperatorScenarioTest, ConsoleThenFileThenLevelThenAnotherFile) {
  OperatorAdds(Billing() + " /v OutputLoggerType /t REG_DWORD /d 1 /f");
  CModuleLogger* object = new CModuleLogger(nullptr);
  IModuleLogger* logger = object->Interface();
  {
    OutputCapture out(STDOUT_FILENO);
    logger->RegisterApplication("Billing");
    logger->RegisterModule("netio");
    logger->Log(30, "on the console");
    EXPECT_NE(out.Text().find("[#Notice   Billing(netio)] on the console\n"), std::string::npos)
        << out.Text();
  }

  const std::string a = m_store->File("a.log");
  const std::string b = m_store->File("b.log");
  // The name goes in before the type: a load can also start by itself between the two commands,
  // and one that selects the file output then finds its name already stored.
  OperatorAdds(Billing() + " /v OutputFilename /t REG_SZ /d " + a + " /f");
  OperatorAdds(Billing() + " /v OutputLoggerType /t REG_DWORD /d 3 /f");
  ASSERT_EQ(logger->Reload(), S_OK);
  logger->Log(30, "into a");

  OperatorAdds(
      "\"HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing\\netio\""
      " /v DefaultLogLevel /t REG_DWORD /d 20 /f");
  ASSERT_EQ(logger->Reload(), S_OK);
  // 30 is above netio's new level 20 and is dropped, while 20 is equal to it and is written.
  logger->Log(30, "now too detailed");
  logger->Log(20, "still an error");

  OperatorAdds(Billing() + " /v OutputFilename /t REG_SZ /d " + b + " /f");
  ASSERT_EQ(logger->Reload(), S_OK);
  logger->Log(20, "into b");
  object->Release();
  // Closing the registry before the files are read gets the queued lines written out.
  CloseRegistry();

  const std::string inA = files::ReadFile(a);
  const std::string inB = files::ReadFile(b);
  EXPECT_NE(inA.find("[#Notice   Billing(netio)]     into a\n"), std::string::npos) << inA;
  EXPECT_EQ(inA.find("now too detailed"), std::string::npos);
  EXPECT_NE(inA.find("[#Error    Billing(netio)]     still an error\n"), std::string::npos) << inA;
  EXPECT_NE(inB.find("[#Error    Billing(netio)]     into b\n"), std::string::npos) << inB;
  EXPECT_EQ(inB.find("into a"), std::string::npos);
}

// With the period at its default of 30 s, a change made in the first second of a process
// is followed at once, with no Reload by the program.
TEST_F(OperatorScenarioTest, AChangeInTheFirstSecondIsFollowedWithoutAReload) {
  const std::string netio =
      "\"HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing\\netio\"";
  OperatorAdds(netio + " /v DefaultLogLevel /t REG_DWORD /d 20 /f");
  OperatorAdds(Billing() + " /v OutputLoggerType /t REG_DWORD /d 4 /f");
  CModuleLogger* object = new CModuleLogger(nullptr);
  IModuleLogger* logger = object->Interface();
  {
    OutputCapture err(STDERR_FILENO);
    logger->RegisterApplication("Billing");
    logger->RegisterModule("netio");
  }
  const auto registered = std::chrono::steady_clock::now();
  ASSERT_TRUE(logger->IsSuppressed(30));
  OperatorAdds(netio + " /v DefaultLogLevel /t REG_DWORD /d 40 /f");
  // Starting orvane-reg takes time; past one second the run would no longer test the first-second
  // behaviour.
  ASSERT_LT(std::chrono::steady_clock::now() - registered, std::chrono::seconds(1))
      << "too slow to test the first second";
  // Ten seconds is well under the 30 s period, so a periodic load cannot be what makes this pass.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (logger->IsSuppressed(30) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(logger->IsSuppressed(30)) << "not followed within 10 s";
  object->Release();
}

}  // namespace
