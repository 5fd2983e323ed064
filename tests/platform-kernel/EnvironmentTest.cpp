// GetEnvironmentVariableA's sizes and errors, as Windows defines them. Its refusal in a
// setuid program is shown by the environment override's setuid probe (tests/logregistry).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <orvane/platform/kernel.h>

namespace {

TEST(Environment, SizesAndTheMissingVariable) {
  setenv("ORVANE_TEST_VARIABLE", "four", 1);
  char buffer[8] = "xxxxxxx";
  // Too small, or no buffer: the size needed, NUL included, and nothing copied.
  EXPECT_EQ(GetEnvironmentVariableA("ORVANE_TEST_VARIABLE", nullptr, 0), 5u);
  EXPECT_EQ(GetEnvironmentVariableA("ORVANE_TEST_VARIABLE", buffer, 4), 5u);
  EXPECT_STREQ(buffer, "xxxxxxx");
  // Room for it and its NUL: the length copied.
  EXPECT_EQ(GetEnvironmentVariableA("ORVANE_TEST_VARIABLE", buffer, 5), 4u);
  EXPECT_STREQ(buffer, "four");
  setenv("ORVANE_TEST_VARIABLE", "", 1);
  EXPECT_EQ(GetEnvironmentVariableA("ORVANE_TEST_VARIABLE", buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");

  unsetenv("ORVANE_TEST_VARIABLE");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetEnvironmentVariableA("ORVANE_TEST_VARIABLE", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetEnvironmentVariableA(nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

}  // namespace
