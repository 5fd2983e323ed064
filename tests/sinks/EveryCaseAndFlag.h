// Every line case with every setting of the two decoration flags, for the outputs whose line
// carries the date: write(c) gives the line written for a case, expected(c, time, threadId)
// the line it must be, time and threadId null when the flag is off.
#pragma once

#include <gtest/gtest.h>

#include <orvane/platform/kernel.h>

#include "LineCases.h"
#include "SinkTestSupport.h"

template <typename Write, typename Expected>
void ExpectEveryCaseAndFlag(Write write, Expected expected) {
  const unsigned threadId = GetCurrentThreadId();
  for (const LineCase& c : LineCases()) {
    for (bool timestamp : {false, true}) {
      for (bool withThreadId : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << " module " << c.module << " timestamp " << timestamp
                     << " threadId " << withThreadId);
        CLineFlags flags(timestamp, withThreadId);
        SetTestApplicationName(c.application);
        const LocalTimeFields before = LocalNow();
        const std::string line = write(c);
        const LocalTimeFields after = LocalNow();
        EXPECT_TRUE(MatchesAtEitherTime(line, before, after, [&](const LocalTimeFields* time) {
          return expected(c, timestamp ? time : nullptr, withThreadId ? &threadId : nullptr);
        })) << line;
      }
    }
  }
}
