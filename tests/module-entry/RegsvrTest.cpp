// orvane-regsvr's conventions: switches, messages, exit codes, the path it registers.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <orvane/platform/windows.h>

#include "CommandRunner.h"
#include "ServerPaths.h"
#include "com/RegistryDump.h"
#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }
std::string RegsvrCommand() { return Quoted(ORVANE_REGSVR); }
std::string Library() { return ORVANE_LIBRARY; }
std::string LibraryDirectory() { return ORVANE_LIBRARY_DIR; }

class RegsvrTest : public ::testing::Test {
 protected:
  CommandResult Regsvr(const std::string& arguments) {
    return RunCommand(RegsvrCommand() + " " + arguments, m_store.Directory());
  }
  TempStore m_store;
};

TEST_F(RegsvrTest, RegistersAndUnregistersReportingOnStandardOutput) {
  ASSERT_NO_THROW(settings::CreateKey(
      "CLSID", HKEY_CLASSES_ROOT));  // shared by every class: never one of the three trees
  const RegistryDump before = DumpRegistry(HKEY_LOCAL_MACHINE);
  CommandResult result = Regsvr(Quoted(Library()));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("DllRegisterServer"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("succeeded (store: " + m_store.Path() + ")"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(InprocServerPath(), RealPath(Library()));

  result = Regsvr("-U " + Quoted(Library()));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("DllUnregisterServer"), std::string::npos) << result.out;
  EXPECT_EQ(DumpRegistry(HKEY_LOCAL_MACHINE), before);
}

// What the library writes is its own real path, however the tool was given it.
TEST_F(RegsvrTest, RelativePathRegistersTheRealFullPath) {
  const CommandResult result =
      RunCommand("cd " + Quoted(LibraryDirectory()) + " && " + RegsvrCommand() + " liborvane.so",
                 m_store.Directory());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(InprocServerPath(), RealPath(Library()));
}

struct FailureCase {
  const char* name;
  std::string arguments;
  int exitStatus;
  const char* errorMentions;
};

class RegsvrFailureTest : public RegsvrTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RegsvrFailureTest, FailsWithItsOwnExitCodeOnStandardError) {
  const FailureCase& c = GetParam();
  CommandResult result = Regsvr(c.arguments);
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(c.errorMentions), std::string::npos) << result.err;
  // Silent: the same outcome, nothing printed.
  result = Regsvr("/s " + c.arguments);
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  EXPECT_EQ(result.out + result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegsvrFailureTest,
    ::testing::Values(
        FailureCase{"NoPath", "", 1, "Usage"}, FailureCase{"TwoPaths", "a.so b.so", 1, "Usage"},
        FailureCase{"UnknownSwitch", "/i " + Quoted(Library()), 1, "Usage"},
        FailureCase{"MissingLibrary", "/nonexistent/liborvane.so", 3, "failed to load"},
        FailureCase{"NotAServer", Quoted(LibraryDirectory() + "/liborvane-platform.so"), 4,
                    "DllRegisterServer was not found"},
        FailureCase{"NotAServerUnregister",
                    "/u " + Quoted(LibraryDirectory() + "/liborvane-platform.so"), 4,
                    "DllUnregisterServer was not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegsvrTest, FailingRegistrationIsReportedWithItsResult) {
  const std::string notADirectory = m_store.File("plain-file");
  std::ofstream(notADirectory) << "x";
  const CommandResult result =
      RunCommand("ORVANE_REGISTRY=" + Quoted(notADirectory + "/registry.db") + " " +
                     RegsvrCommand() + " " + Quoted(Library()),
                 m_store.Directory());
  EXPECT_EQ(result.exitStatus, 5);
  EXPECT_NE(result.err.find("DllRegisterServer failed with error code 0x"), std::string::npos)
      << result.err;
}

}  // namespace
