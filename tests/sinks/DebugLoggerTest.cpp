#include <gtest/gtest.h>

#include <unistd.h>

#include <orvane/platform/kernel.h>

#include "EveryCaseAndFlag.h"
#include "LineCases.h"
#include "SinkTestSupport.h"
#include "sinks/DebugLogger.h"

namespace {
std::string WriteToDebugger(const char* module, int level, const char* text) {
  CDebugLogger debug(TestApplicationName());
  OutputCapture err(STDERR_FILENO);
  debug.Write(module, level, text);
  debug.Flush();
  return err.Take();
}
}  // namespace

TEST(DebugLogger, ExampleLines) {
  CLineFlags flags(false, false);
  SetTestApplicationName("Billing");
  EXPECT_EQ(WriteToDebugger("netio", 35, "connected"), "[#Info     Billing(netio)] connected\n");
  EXPECT_EQ(WriteToDebugger("netio", 5, "connected"), "[#Emergency Billing(netio)] connected\n");
  SetTestApplicationName("");
  EXPECT_EQ(WriteToDebugger("netio", -1, "connected"), "[#None     (netio)] connected\n");
}

TEST(DebugLogger, EveryCaseAndFlagMatchesTheLineFormat) {
  CDebugLogger namer(TestApplicationName());
  ExpectEveryCaseAndFlag(
      [](const LineCase& c) { return WriteToDebugger(c.module, c.level, c.text); },
      [&](const LineCase& c, const LocalTimeFields* time, const unsigned* threadId) {
        return DebugLine(time, threadId, namer.LevelName(c.level), c.application, c.module, c.text);
      });
}

TEST(DebugLogger, LineIsCutAt255CharactersNewlineIncluded) {
  CLineFlags flags(false, false);
  SetTestApplicationName("Billing");
  const std::string head = "[#Info     Billing(netio)] ";
  // 255 characters with the newline: sent whole. 256 and more: the first 255, no newline.
  const std::string fits(255 - head.size() - 1, 'x');
  EXPECT_EQ(WriteToDebugger("netio", 35, fits.c_str()), head + fits + "\n");
  const std::string oneOver = fits + "y";
  EXPECT_EQ(WriteToDebugger("netio", 35, oneOver.c_str()), head + oneOver);
  const std::string far(1000, 'z');
  EXPECT_EQ(WriteToDebugger("netio", 35, far.c_str()), (head + far).substr(0, 255));
  const std::string longModule(400, 'm');
  EXPECT_EQ(WriteToDebugger(longModule.c_str(), 35, "connected"),
            ("[#Info     Billing(" + longModule).substr(0, 255));
}

TEST(DebugLogger, ThreadIdFollowsTheModuleName) {
  CLineFlags flags(false, true);
  SetTestApplicationName("Billing");
  char expected[128];
  snprintf(expected, sizeof expected, "[#Info     Billing(netio) (%x)] connected\n",
           static_cast<unsigned>(GetCurrentThreadId()));
  EXPECT_EQ(WriteToDebugger("netio", 35, "connected"), expected);
}

TEST(DebugLogger, NullArgumentsReadAsEmpty) {
  CLineFlags flags(false, false);
  SetTestApplicationName("Billing");
  EXPECT_EQ(WriteToDebugger(nullptr, 35, nullptr), "[#Info     Billing()] \n");
}

TEST(DebugLogger, ControlCharactersInTextAndNamesAreEscaped) {
  const ForgingCase forging;
  CLineFlags flags(false, false);
  SetTestApplicationName(forging.application);
  EXPECT_EQ(WriteToDebugger(forging.module, 35, forging.text),
            DebugLine(nullptr, nullptr, "#Info", forging.applicationShown, forging.moduleShown,
                      forging.textShown));
}
