// The C++ helper of ModuleLogger.hpp over the real server, in this process.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <orvane/ModuleLogger.hpp>

#include "ProcessRunner.h"
#include "RegisteredStore.h"
#include "support/InprocServer.h"
#include "support/OutputCapture.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

// Counts how often it is formatted.
struct Counted {
  int* formatted;
};
std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  ++*counted.formatted;
  return out << "counted";
}

// Billing's module netio at level 35, to the console.
class ClientHeaderTest : public ::testing::Test {
 protected:
  ClientHeaderTest() {
    settings::SetOutputType(settings::kRoot, OutputType::Console);
    settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", 35);
  }
  // A fresh component for the next case: its settings and application name go with it.
  ~ClientHeaderTest() override { CoFreeUnusedLibraries(); }

  RegisteredStore m_store;
  orvane::ComInitializer m_com;
};

TEST_F(ClientHeaderTest, LogsThroughTheComponentAndFormatsOnlyWhatIsWritten) {
  ASSERT_TRUE(m_com.ok());
  OutputCapture console(1);
  int formatted = 0;
  {
    orvane::ModuleLogger log("netio", "Billing");
    ASSERT_TRUE(log.ok()) << std::hex << log.status();
    EXPECT_FALSE(log.IsSuppressed(35));
    EXPECT_TRUE(log.IsSuppressed(36));
    log.Log(20, "connection refused");
    log.Logf(35, "%d invoices sent to %s", 3, "ACME");
    log.Stream(30) << "retry in " << 250 << " ms";
    log.Logf(40, "%s", "suppressed printf");
    log.Stream(40) << Counted{&formatted} << "suppressed stream";
    log.Stream(35) << Counted{&formatted};
  }
  EXPECT_EQ(formatted, 1) << "a suppressed Stream formatted its values";
  const std::string text = console.Text();
  const std::string expected =
      "[#Error    Billing(netio)] connection refused\n"
      "[#Info     Billing(netio)] 3 invoices sent to ACME\n"
      "[#Notice   Billing(netio)] retry in 250 ms\n"
      "[#Info     Billing(netio)] counted\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("suppressed"), std::string::npos) << text;
}

TEST_F(ClientHeaderTest, LogfWritesALongLineWhole) {
  OutputCapture console(1);
  const std::string longText(5000, 'x');
  {
    orvane::ModuleLogger log("netio", "Billing");
    ASSERT_TRUE(log.ok());
    log.Logf(20, "<%s>", longText.c_str());
  }
  EXPECT_NE(console.Text().find("] <" + longText + ">\n"), std::string::npos);
}

TEST_F(ClientHeaderTest, AMovedHelperOwnsTheLoggerAndTheOldOneIsInert) {
  const std::string server = BuildPath("lib/liborvane.so");
  OutputCapture console(1);
  {
    orvane::ModuleLogger first("netio", "Billing");
    orvane::ModuleLogger second(std::move(first));
    EXPECT_FALSE(first.ok());
    EXPECT_EQ(first.status(), E_UNEXPECTED);
    EXPECT_TRUE(first.IsSuppressed(20));
    first.Log(20, "from the moved-from helper");
    ASSERT_TRUE(second.ok());
    second.Log(20, "from the new owner");
    orvane::ModuleLogger third("payments");
    third = std::move(second);  // releases payments' logger, takes netio's
    third.Log(20, "after assignment");
    EXPECT_EQ(inproc::CanUnloadNow(server), S_FALSE);
  }
  // Every helper released its object, the replaced one included.
  EXPECT_EQ(inproc::CanUnloadNow(server), S_OK);
  const std::string text = console.Text();
  EXPECT_EQ(text.find("moved-from"), std::string::npos) << text;
  EXPECT_NE(text.find("Billing(netio)] from the new owner\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Billing(netio)] after assignment\n"), std::string::npos) << text;
}

TEST_F(ClientHeaderTest, ANullModuleNameFailsWithoutThrowing) {
  orvane::ModuleLogger log(nullptr);
  EXPECT_FALSE(log.ok());
  EXPECT_EQ(log.status(), E_POINTER);
  EXPECT_EQ(log.get(), nullptr);
}

// Each case: a failure the helper must report through status(), and then do nothing.
void ExpectInert(const orvane::ModuleLogger& log, HRESULT expected) {
  EXPECT_FALSE(log.ok());
  EXPECT_EQ(log.status(), expected);
  EXPECT_TRUE(log.IsSuppressed(1));
  EXPECT_EQ(log.Reload(), E_UNEXPECTED);
  log.Log(1, "nothing");
  log.Logf(1, "%s", "nothing");
  log.Stream(1) << "nothing";
}

TEST(ClientHeaderFailures, WithoutComOnTheThread) {
  RegisteredStore store;
  std::thread([] { ExpectInert(orvane::ModuleLogger("netio"), CO_E_NOTINITIALIZED); }).join();
}

TEST(ClientHeaderFailures, WhenOrvaneIsNotRegistered) {
  TempStore store;
  orvane::ComInitializer com;
  ExpectInert(orvane::ModuleLogger("netio"), REGDB_E_CLASSNOTREG);
}

TEST(ClientHeaderFailures, ComInitializerKeepsAThreadsOtherModel) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      orvane::ComInitializer com;  // multithreaded asked, apartment in force
      EXPECT_FALSE(com.ok());
      EXPECT_EQ(com.status(), RPC_E_CHANGED_MODE);
    }
    // The refused initializer took no count, so it gave none back: one more nested
    // initialisation still answers S_FALSE.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
  }).join();
}

}  // namespace
