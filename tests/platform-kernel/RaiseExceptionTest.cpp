#include <gtest/gtest.h>

#include <string>

#include "platform-kernel/KernelTestSupport.h"
#include "platform-kernel/ProcTask.h"

using kernel_test::ScopedThread;

namespace {

struct NamingCase {
  const char* name;
  ULONG_PTR targetThread;  // 0 stands for the calling thread's own id
  std::string expected;    // empty: the thread keeps the name it had
};

struct NamingRun {
  const NamingCase* namingCase;
  std::string before;
  std::string after;
};

unsigned STDMETHODCALLTYPE NameItself(void* argument) {
  NamingRun* run = static_cast<NamingRun*>(argument);
  unsigned self = GetCurrentThreadId();
  run->before = testing_proc::ThreadName(self);
  ULONG_PTR target = run->namingCase->targetThread ? run->namingCase->targetThread : self;
  const ULONG_PTR arguments[4] = {0x1000, reinterpret_cast<ULONG_PTR>(run->namingCase->name),
                                  target, 0};
  RaiseException(MS_VC_EXCEPTION_THREAD_NAME, 0, 4, arguments);
  run->after = testing_proc::ThreadName(self);
  return 0;
}

TEST(RaiseException, ThreadNamingExceptionNamesTheCallingThread) {
  const NamingCase cases[] = {
      {"ThreadRun", 0xFFFFFFFFu, "ThreadRun"},
      {"ThreadRun", ~static_cast<ULONG_PTR>(0), "ThreadRun"},
      {"by-own-id", 0, "by-own-id"},
      {"a-name-longer-than-fifteen", 0xFFFFFFFFu, "a-name-longer-t"},
      {"not-me", GetCurrentThreadId(), ""},  // another thread's id is ignored
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.name);
    NamingRun run{&c, "", ""};
    { ScopedThread thread(&NameItself, &run); }
    EXPECT_EQ(run.after, c.expected.empty() ? run.before : c.expected);
  }
}

TEST(RaiseExceptionDeathTest, AnyOtherExceptionEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(RaiseException(0xE0434352u, 0, 0, nullptr), "Unhandled exception 0xE0434352");
}

}  // namespace
