#include <gtest/gtest.h>

#include <unistd.h>

#include <orvane/platform/kernel.h>

#include "EveryCaseAndFlag.h"
#include "LineCases.h"
#include "SinkTestSupport.h"
#include "sinks/ConsoleLogger.h"

namespace {
std::string WriteToConsole(const char* module, int level, const char* text) {
  CConsoleLogger console(TestApplicationName());
  OutputCapture out(STDOUT_FILENO);
  console.Write(module, level, text);
  console.Flush();
  return out.Take();
}
}  // namespace

TEST(ConsoleLogger, ExampleLines) {
  struct Case {
    int level;
    const char* application;
    const char* expected;
  } const cases[] = {
      {35, "Billing", "[#Info     Billing(netio)] connected\n"},
      {5, "Billing", "[#Emergency Billing(netio)] connected\n"},
      {35, "", "[#Info     (netio)] connected\n"},
      {0, "Billing", "[#None     Billing(netio)] connected\n"},
      {46, "Billing", "[#None     Billing(netio)] connected\n"},
  };
  CLineFlags flags(false, false);
  for (const Case& c : cases) {
    SetTestApplicationName(c.application);
    EXPECT_EQ(WriteToConsole("netio", c.level, "connected"), c.expected);
  }
}

TEST(ConsoleLogger, EveryCaseAndFlagMatchesTheLineFormat) {
  CConsoleLogger namer(TestApplicationName());
  ExpectEveryCaseAndFlag(
      [](const LineCase& c) { return WriteToConsole(c.module, c.level, c.text); },
      [&](const LineCase& c, const LocalTimeFields* time, const unsigned* threadId) {
        return ConsoleLine(time, threadId, namer.LevelName(c.level), c.application, c.module,
                           c.text);
      });
}

TEST(ConsoleLogger, FlagsApplyFromTheNextLine) {
  SetTestApplicationName("Billing");
  CConsoleLogger console(TestApplicationName());
  OutputCapture out(STDOUT_FILENO);
  CLineFlags flags(false, false);
  console.Write("netio", 35, "one");
  g_threadId.store(true);
  console.Write("netio", 35, "two");
  g_threadId.store(false);
  console.Write("netio", 35, "three");
  console.Flush();
  char thread[32];
  snprintf(thread, sizeof thread, "Thread[%x] ", static_cast<unsigned>(GetCurrentThreadId()));
  EXPECT_EQ(out.Take(), std::string("[#Info     Billing(netio)] one\n[") + thread +
                            "#Info     Billing(netio)] two\n[#Info     Billing(netio)] three\n");
}

TEST(ConsoleLogger, NullArgumentsReadAsEmpty) {
  SetTestApplicationName("Billing");
  CLineFlags flags(false, false);
  EXPECT_EQ(WriteToConsole(nullptr, 35, nullptr), "[#Info     Billing()] \n");
}

// Also past the stack buffer, where the line is written in pieces.
TEST(ConsoleLogger, ControlCharactersInTextAndNamesAreEscaped) {
  const ForgingCase forging;
  CLineFlags flags(false, false);
  SetTestApplicationName(forging.application);
  EXPECT_EQ(WriteToConsole(forging.module, 35, forging.text),
            ConsoleLine(nullptr, nullptr, "#Info", forging.applicationShown, forging.moduleShown,
                        forging.textShown));
  std::string text, shown;
  for (int i = 0; i < 600; ++i) {
    text += "ab\x1b\n";
    shown += "ab\\x1b\\n";
  }
  EXPECT_EQ(WriteToConsole(forging.module, 35, text.c_str()),
            ConsoleLine(nullptr, nullptr, "#Info", forging.applicationShown, forging.moduleShown,
                        shown.c_str()));
}
