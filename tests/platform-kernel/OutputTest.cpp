// The output descriptors: files opened for appending, and writes that take everything.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <orvane/platform/kernel.h>
#include <orvane/platform/output.h>

#include "support/ChildProcess.h"

namespace {

std::string TempPath(const char* name) {
  return "/tmp/orvane-output-test-" + std::to_string(getpid()) + "-" + name;
}

std::string ReadAll(int fd) {
  std::string content;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    content.append(buffer, static_cast<size_t>(n));
  return content;
}

std::string ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  std::string content = fd >= 0 ? ReadAll(fd) : "(missing)";
  if (fd >= 0) close(fd);
  return content;
}

void WriteText(ORVANE_OUTPUT output, const std::string& text) {
  ASSERT_TRUE(
      OrvaneWriteOutput(output, text.data(), static_cast<DWORD>(text.size()), 1000, nullptr));
}

TEST(OutputFile, AppendsOrTruncatesAndIsNotInherited) {
  const std::string path = TempPath("append.log");
  ORVANE_OUTPUT first = OrvaneOpenOutputFile(path.c_str(), TRUE);
  ASSERT_NE(first, ORVANE_NO_OUTPUT);
  EXPECT_NE(fcntl(first, F_GETFD) & FD_CLOEXEC, 0);
  WriteText(first, "one\n");
  ORVANE_OUTPUT second = OrvaneOpenOutputFile(path.c_str(), FALSE);
  ASSERT_NE(second, ORVANE_NO_OUTPUT);
  WriteText(second, "two\n");
  WriteText(first, "three\n");  // at the end, not over "two"
  EXPECT_EQ(ReadFile(path), "one\ntwo\nthree\n");
  EXPECT_TRUE(OrvaneCloseOutput(second));
  ORVANE_OUTPUT third = OrvaneOpenOutputFile(path.c_str(), TRUE);
  ASSERT_NE(third, ORVANE_NO_OUTPUT);
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_TRUE(OrvaneCloseOutput(third));
  EXPECT_TRUE(OrvaneCloseOutput(first));
  unlink(path.c_str());
}

TEST(OutputFile, OpenFailuresSayWhy) {
  const struct {
    const char* path;
    DWORD error;
  } cases[] = {
      {nullptr, ERROR_INVALID_PARAMETER},
      {"", ERROR_INVALID_PARAMETER},
      {"/nonexistent-orvane-folder/app.log", ERROR_PATH_NOT_FOUND},
      {"/etc/passwd/app.log", ERROR_PATH_NOT_FOUND},  // a file where a folder should be
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OrvaneOpenOutputFile(c.path, FALSE), ORVANE_NO_OUTPUT);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(OrvaneCloseOutput(ORVANE_NO_OUTPUT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A pipe takes at most its capacity per write: the call goes on until all of it is out.
TEST(OutputWrite, TakesEverythingAPipeAcceptsInPieces) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] { received = ReadAll(ends[0]); });
  DWORD written = 0;
  EXPECT_TRUE(
      OrvaneWriteOutput(ends[1], data.data(), static_cast<DWORD>(data.size()), INFINITE, &written));
  EXPECT_EQ(written, data.size());
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_TRUE(received == data);
}

// Pieces arrive whole and in order: in one write to a file, one after the other to a pipe
// that takes less than all of them at once.
TEST(OutputWrite, PiecesGoOutInOrder) {
  const std::string big(300000, 'b');
  const ORVANE_OUTPUT_PIECE pieces[] = {
      {"head ", 5}, {"", 0}, {big.data(), static_cast<DWORD>(big.size())}, {"\n", 1}};
  const std::string expected = "head " + big + "\n";
  const std::string path = TempPath("pieces.log");
  ORVANE_OUTPUT file = OrvaneOpenOutputFile(path.c_str(), TRUE);
  ASSERT_NE(file, ORVANE_NO_OUTPUT);
  DWORD written = 0;
  EXPECT_TRUE(OrvaneWriteOutputPieces(file, pieces, 4, 1000, &written));
  EXPECT_EQ(written, expected.size());
  OrvaneCloseOutput(file);
  EXPECT_TRUE(ReadFile(path) == expected);
  unlink(path.c_str());

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string received;
  std::thread reader([&] { received = ReadAll(ends[0]); });
  EXPECT_TRUE(OrvaneWriteOutputPieces(ends[1], pieces, 4, INFINITE, &written));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_TRUE(received == expected);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(
      OrvaneWriteOutputPieces(ends[1], pieces, ORVANE_MAX_OUTPUT_PIECES + 1, INFINITE, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A pipe nobody reads takes what fits and then nothing: a timed write gives up, and says how
// much went out; with the same time limit a file takes everything.
TEST(OutputWrite, AReaderThatTakesNothingEndsATimedWrite) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string data(1 << 20, 'p');
  DWORD written = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(
      OrvaneWriteOutput(ends[1], data.data(), static_cast<DWORD>(data.size()), 100, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(written, static_cast<DWORD>(fcntl(ends[1], F_GETPIPE_SZ)));
  close(ends[0]);
  close(ends[1]);

  const std::string path = TempPath("timed.log");
  ORVANE_OUTPUT file = OrvaneOpenOutputFile(path.c_str(), TRUE);
  ASSERT_NE(file, ORVANE_NO_OUTPUT);
  EXPECT_TRUE(OrvaneWriteOutput(file, data.data(), static_cast<DWORD>(data.size()), 100, &written));
  EXPECT_EQ(written, data.size());
  OrvaneCloseOutput(file);
  unlink(path.c_str());
}

TEST(OutputWrite, AClosedDescriptorFailsWithInvalidHandle) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  close(ends[1]);
  DWORD written = 7;
  EXPECT_FALSE(OrvaneWriteOutput(ends[1], "x", 1, INFINITE, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(written, 0u);
}

// A reader that has gone: the write fails and the process lives on, with SIGPIPE as the host
// had it. Each case runs in a child, where the default action would end the process.
bool IsPending(int signal) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, signal) == 1;
}

int WriteToAClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0) return 10;
  close(ends[0]);
  if (OrvaneWriteOutput(ends[1], "gone\n", 5, INFINITE, nullptr)) return 11;
  if (GetLastError() != static_cast<DWORD>(ERROR_NO_DATA)) return 12;
  return 0;
}

TEST(OutputWrite, AClosedPipeRaisesNoSigpipe) {
  const child::Outcome atDefault = child::RunInChild(
      [] {
        if (const int failed = WriteToAClosedPipe()) return failed;
        struct sigaction action {};
        sigaction(SIGPIPE, nullptr, &action);
        return action.sa_handler == SIG_DFL && !IsPending(SIGPIPE) ? 0 : 20;
      },
      30);
  EXPECT_TRUE(atDefault.ExitedWith(0)) << atDefault.Describe();

  const child::Outcome onStandardError = child::RunInChild(
      [] {
        int ends[2];
        if (pipe(ends) != 0) return 10;
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        OutputDebugStringA("to a reader that has gone\n");
        return IsPending(SIGPIPE) ? 20 : 0;
      },
      30);
  EXPECT_TRUE(onStandardError.ExitedWith(0)) << onStandardError.Describe();

  // A SIGPIPE the host had pending (it blocks the signal) is still there afterwards.
  const child::Outcome hostsPending = child::RunInChild(
      [] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        raise(SIGPIPE);
        if (const int failed = WriteToAClosedPipe()) return failed;
        return IsPending(SIGPIPE) ? 0 : 30;
      },
      30);
  EXPECT_TRUE(hostsPending.ExitedWith(0)) << hostsPending.Describe();
}

}  // namespace
