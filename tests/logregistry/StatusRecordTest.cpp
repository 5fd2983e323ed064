// The status record: what a process publishes after a load, and its text read back.
#include <sys/stat.h>

#include <orvane/platform/ProcessStatus.h>

#include <algorithm>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"
#include "logregistry/StatusRecord.h"

namespace {

TEST(StatusTextTest, ReadsBackWhatItWrote) {
  SProcessStatus status;
  status.application = "Billing";
  status.output = OutputType::EventService;
  status.configured = OutputType::File;
  status.configuredFile = "/var/log/with\nnewline and \\ back";
  status.error = "open /var/log/x: Permission denied";
  status.modules = {{"netio", 42}, {"two words", 0}};
  status.moreModules = 7;
  status.temporaries = {{"Billing\\netio", 42, 4000000000ULL}};
  status.levelOverride = "Info,netio=Debug_3";
  status.outputOverride = "file:/tmp/a\nb";
  status.overrideProblem = "ORVANE_OUTPUT=\"x\" is ignored";
  const std::string text = StatusText(status);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12) << text;
  const SProcessStatus read = ParseStatusText(text + "unknown-line=ignored\nno equals sign\n");
  EXPECT_EQ(read.application, "Billing");
  EXPECT_EQ(read.output, OutputType::EventService);
  EXPECT_EQ(read.configured, OutputType::File);
  EXPECT_EQ(read.configuredFile, status.configuredFile);
  EXPECT_EQ(read.error, status.error);
  ASSERT_EQ(read.modules.size(), 2u);
  EXPECT_EQ(read.modules[1].name, "two words");
  EXPECT_EQ(read.modules[0].level, 42);
  EXPECT_EQ(read.moreModules, 7u);
  ASSERT_EQ(read.temporaries.size(), 1u);
  EXPECT_EQ(read.temporaries[0].key, "Billing\\netio");
  EXPECT_EQ(read.temporaries[0].until, 4000000000ULL);
  EXPECT_EQ(read.levelOverride, status.levelOverride);
  EXPECT_EQ(read.outputOverride, status.outputOverride);
  EXPECT_EQ(read.overrideProblem, status.overrideProblem);
}

class StatusRecordTest : public RegistryTest {
 protected:
  // This process's published record, read back.
  static SProcessStatus Published() { return PublishedStatusOfThisProcess(); }
};

TEST_F(StatusRecordTest, EachLoadPublishesTheOutputInForceAndWhyNotTheConfiguredOne) {
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 25);
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterApplication("Billing");
  object->RegisterModule("netio");
  SProcessStatus status = Published();
  EXPECT_EQ(status.application, "Billing");
  EXPECT_EQ(status.output, OutputType::Console);
  ASSERT_EQ(status.modules.size(), 1u);
  EXPECT_EQ(status.modules[0].name, "netio");
  EXPECT_EQ(status.modules[0].level, 25);
  EXPECT_EQ(status.error, "");

  const std::string missing = m_store->File("no-such-folder/billing.log");
  settings::SetString(settings::ApplicationKey("Billing"), "OutputFilename", missing);
  SetApp("Billing", "OutputLoggerType", 3);
  Registry().Reload();
  status = Published();
  EXPECT_EQ(status.output, OutputType::Console);
  EXPECT_EQ(status.configured, OutputType::File);
  EXPECT_EQ(status.error, "open " + missing + ": No such file or directory");

  const std::string fifo = m_store->File("billing.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  settings::SetString(settings::ApplicationKey("Billing"), "OutputFilename", fifo);
  Registry().Reload();
  EXPECT_EQ(Published().error,
            "open " + fifo + ": not a regular file (a FIFO, socket or device is not opened)");

  const std::string good = m_store->File("billing.log");
  settings::SetString(settings::ApplicationKey("Billing"), "OutputFilename", good);
  Registry().Reload();
  status = Published();
  EXPECT_EQ(status.output, OutputType::File);
  EXPECT_EQ(status.file, good);
  EXPECT_EQ(status.error, "");
  object->Release();
  CloseRegistry();
  EXPECT_EQ(Published().application, "") << "a registry that goes takes its record with it";
}

}  // namespace
