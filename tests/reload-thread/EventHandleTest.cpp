#include <gtest/gtest.h>

#include "logregistry/EventHandle.h"

namespace {

const HRESULT kNoEvent = MAKE_HRESULT_VALUE(0x80040500u);
const HRESULT kTimedOut = MAKE_HRESULT_VALUE(0x80040505u);

TEST(EventHandle, WithoutAnEventEveryCallSaysSoAtOnce) {
  CEventHandle event;
  EXPECT_EQ(event.Set(), kNoEvent);
  EXPECT_EQ(event.Wait(INFINITE), kNoEvent);
}

TEST(EventHandle, ManualResetEventStaysSignalled) {
  CEventHandle event;
  ASSERT_EQ(event.Create(TRUE, FALSE, nullptr), S_OK);
  EXPECT_EQ(event.Wait(0), kTimedOut);
  EXPECT_EQ(event.Wait(10), kTimedOut);
  EXPECT_EQ(event.Set(), S_OK);
  for (DWORD wait : {0u, 10u, INFINITE, 0u}) EXPECT_EQ(event.Wait(wait), S_OK) << wait;
}

TEST(EventHandle, AutoResetEventIsConsumedByAWait) {
  CEventHandle event;
  ASSERT_EQ(event.Create(FALSE, TRUE, nullptr), S_OK);
  EXPECT_EQ(event.Wait(0), S_OK);
  EXPECT_EQ(event.Wait(0), kTimedOut);
}

TEST(EventHandle, CreateAgainReplacesTheEvent) {
  CEventHandle event;
  ASSERT_EQ(event.Create(TRUE, TRUE, nullptr), S_OK);
  ASSERT_EQ(event.Create(TRUE, FALSE, nullptr), S_OK);
  EXPECT_EQ(event.Wait(0), kTimedOut);
}

TEST(EventHandle, FailedCreateGivesTheLastErrorAndLeavesNoEvent) {
  CEventHandle event;
  ASSERT_EQ(event.Create(TRUE, TRUE, nullptr), S_OK);
  // Named events are not available on this platform.
  EXPECT_EQ(event.Create(TRUE, FALSE, "named"), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(event.Wait(0), kNoEvent);
  EXPECT_EQ(event.Set(), kNoEvent);
}

}  // namespace
