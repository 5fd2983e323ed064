#include <gtest/gtest.h>

#include <unistd.h>

#include "SinkTestSupport.h"
#include "sinks/ConsoleLogger.h"
#include "sinks/DebugLogger.h"
#include "sinks/FileLogger.h"
#include "sinks/NullLogger.h"

TEST(NullLogger, IsTheOnlyNullLogger) {
  CNullLogger null;
  CConsoleLogger console(TestApplicationName());
  CDebugLogger debug(TestApplicationName());
  CFileLogger file(TestApplicationName());
  EXPECT_TRUE(static_cast<CLogger&>(null).IsNull());
  EXPECT_FALSE(static_cast<CLogger&>(console).IsNull());
  EXPECT_FALSE(static_cast<CLogger&>(debug).IsNull());
  EXPECT_FALSE(static_cast<CLogger&>(file).IsNull());
}

TEST(NullLogger, WritesNothingWhateverTheFlags) {
  CNullLogger null;
  OutputCapture out(STDOUT_FILENO);
  OutputCapture err(STDERR_FILENO);
  for (bool timestamp : {false, true}) {
    for (bool threadId : {false, true}) {
      CLineFlags flags(timestamp, threadId);
      static_cast<CLogger&>(null).Write("netio", 35, "connected");
      static_cast<CLogger&>(null).Write(nullptr, 0, nullptr);
    }
  }
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(err.Take(), "");
}
