// The line writer's thread and the buffers it serves: lines arrive without anyone flushing,
// a reader that cannot keep up makes callers wait rather than lose lines, an idle writer
// sleeps, and a file moved away is followed by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FileLines.h"
#include "SinkTestSupport.h"
#include "sinks/FileLogger.h"
#include "sinks/LineWriter.h"
#include "sinks/OutputBuffer.h"
#include "support/ThreadNames.h"

namespace {

typedef std::chrono::steady_clock Clock;

void Queue(COutputBuffer& buffer, const std::string& line) {
  bool writeThrough = false;
  char* out = buffer.BeginLine(line.size(), &writeThrough);
  ASSERT_NE(out, nullptr);
  std::memcpy(out, line.data(), line.size());
  buffer.EndLine(line.size());
}

// Polls with a deadline far beyond the write-out period; how long it took.
template <typename Condition>
Clock::duration Await(Condition condition,
                      std::chrono::seconds deadline = std::chrono::seconds(10)) {
  const auto start = Clock::now();
  while (!condition() && Clock::now() - start < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return Clock::now() - start;
}

long VoluntarySwitches(unsigned long thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// A file logger and a writer serving it, as the registry runs them; the writer stops first.
struct CWrittenFile {
  explicit CWrittenFile(const std::string& path) : logger(TestApplicationName()) {
    opened = logger.Open(path.c_str(), true) == S_OK;
    writer.Serve(logger.Queue());
    started = writer.Start();
  }
  CFileLogger logger;
  CLineWriter writer;
  bool opened;
  bool started;
};

class LineWriterTest : public testing::Test {
 protected:
  void SetUp() override { SetTestApplicationName("Billing"); }
  TempStore m_dir;
  CLineFlags m_flags{false, false};
};

// Nobody flushes: the writer alone brings each line to the file, the first of a burst and
// one that comes after a quiet time alike.
TEST_F(LineWriterTest, LinesReachTheFileWithoutAFlush) {
  const std::string path = m_dir.File("soon.log");
  CWrittenFile file(path);
  ASSERT_TRUE(file.opened && file.started);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 10; ++i) file.logger.Write("netio", 35, "burst");
    const auto waited =
        Await([&] { return SplitFileLines(files::ReadFile(path)).size() == (round + 1) * 10u; });
    EXPECT_LT(waited, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the writer goes idle
  }
}

// A pipe read slowly: the buffer fills, callers wait for room, and every line arrives once,
// whole and in each thread's order.
TEST_F(LineWriterTest, ASlowReaderMakesCallersWaitAndLosesNothing) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string received;
  std::thread reader([&] {
    char chunk[16384];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  constexpr int kThreads = 4;
  constexpr int kLines = 5000;  // 4 x 5000 x 101 bytes: about twice what the chunks hold
  {
    COutputBuffer buffer(ends[1]);
    CLineWriter writer;
    writer.Serve(&buffer);
    ASSERT_TRUE(writer.Start());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLines; ++i) {
          char head[32];
          const int length = std::snprintf(head, sizeof head, "%d %05d ", t, i);
          Queue(buffer, std::string(head, static_cast<size_t>(length)) +
                            std::string(100 - static_cast<size_t>(length), 'x') + "\n");
        }
      });
    }
    for (auto& thread : threads) thread.join();
    writer.RequestStop();
    ASSERT_TRUE(writer.WaitForEnd(INFINITE));
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);
  std::map<int, int> next;
  size_t start = 0;
  int lines = 0;
  while (start < received.size()) {
    const size_t end = received.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(end - start, 100u) << received.substr(start, 40);
    const int thread = std::atoi(received.c_str() + start);
    const int sequence = std::atoi(received.c_str() + start + 2);
    ASSERT_EQ(sequence, next[thread]++) << "thread " << thread;
    start = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

// However many queues the writer serves, it writes each of them out, so that their callers
// never write: a caller returns while nobody reads the pipes, and every line arrives later,
// once, in order.
TEST_F(LineWriterTest, EveryQueueServedIsWrittenOutByTheWriterHoweverMany) {
  constexpr int kOutputs = 5;
  constexpr int kLines = 2000;  // 2000 x 100 bytes a pipe: more than it holds, less than a chunk
  constexpr size_t kBytes = size_t{kLines} * 100;
  int pipes[kOutputs][2];
  for (auto& ends : pipes) ASSERT_EQ(pipe(ends), 0);
  std::vector<std::string> received(kOutputs);
  std::atomic<size_t> receivedBytes[kOutputs] = {};
  std::vector<std::thread> readers;
  {
    std::vector<std::unique_ptr<COutputBuffer>> buffers;
    for (auto& ends : pipes) buffers.push_back(std::make_unique<COutputBuffer>(ends[1]));
    CLineWriter writer;
    for (auto& buffer : buffers) writer.Serve(buffer.get());
    ASSERT_TRUE(writer.Start());
    std::atomic<bool> queued{false};
    std::thread caller([&] {
      for (int i = 0; i < kLines; ++i) {
        char head[16];
        const int length = std::snprintf(head, sizeof head, "%05d ", i);
        const std::string line = std::string(head, static_cast<size_t>(length)) +
                                 std::string(99 - static_cast<size_t>(length), 'x') + "\n";
        for (auto& buffer : buffers) Queue(*buffer, line);
      }
      queued.store(true);
    });
    Await([&] { return queued.load(); });
    const bool callerWaited = !queued.load();
    for (int o = 0; o < kOutputs; ++o) {
      readers.emplace_back([&, o] {
        char chunk[16384];
        for (ssize_t n; (n = read(pipes[o][0], chunk, sizeof chunk)) > 0;) {
          received[o].append(chunk, static_cast<size_t>(n));
          receivedBytes[o] += static_cast<size_t>(n);
        }
      });
    }
    caller.join();
    EXPECT_FALSE(callerWaited) << "a caller wrote to a pipe itself";
    Await([&] {
      for (const auto& bytes : receivedBytes)
        if (bytes.load() < kBytes) return false;
      return true;
    });
  }
  for (auto& ends : pipes) close(ends[1]);
  for (std::thread& reader : readers) reader.join();
  for (int o = 0; o < kOutputs; ++o) {
    SCOPED_TRACE(o);
    close(pipes[o][0]);
    ASSERT_EQ(received[o].size(), kBytes);
    for (int i = 0; i < kLines; ++i)
      ASSERT_EQ(std::atoi(received[o].c_str() + size_t{100} * i), i) << "line " << i;
  }
}

// Once the lines have gone out and a period has passed, the writer waits without a timeout:
// a second with nothing to write costs it no wake-up.
TEST_F(LineWriterTest, AnIdleWriterDoesNotWakeUp) {
  const std::string path = m_dir.File("idle.log");
  CWrittenFile file(path);
  ASSERT_TRUE(file.opened && file.started);
  file.logger.Write("netio", 35, "one line");
  Await([&] { return !files::ReadFile(path).empty(); });
  std::set<unsigned long> ids;
  ASSERT_TRUE(
      threads::Eventually([&] { return (ids = threads::Named("OrvaneWriter")).size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = VoluntarySwitches(*ids.begin());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long after = VoluntarySwitches(*ids.begin());
  ASSERT_GE(before, 0);
  EXPECT_LE(after - before, 1);
}

// Whatever happened to the name (log rotation renames it, or deletes it, or puts another
// file there), the writer reopens it by name for appending, and the numbers go on.
TEST_F(LineWriterTest, AMovedFileIsReopenedByName) {
  const struct {
    const char* what;
    void (*move)(const std::string& path);
  } cases[] = {
      {"renamed",
       [](const std::string& path) { std::rename(path.c_str(), (path + ".1").c_str()); }},
      {"deleted", [](const std::string& path) { std::remove(path.c_str()); }},
      {"replaced",
       [](const std::string& path) {
         std::rename(path.c_str(), (path + ".1").c_str());
         files::WriteFile(path, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_dir.File(std::string(c.what) + ".log");
    CWrittenFile file(path);
    ASSERT_TRUE(file.opened && file.started);
    file.logger.Write("netio", 35, "before");
    ASSERT_LT(Await([&] { return !files::ReadFile(path).empty(); }), std::chrono::seconds(10));
    c.move(path);
    file.logger.Write("netio", 35, "after");
    const auto waited = Await([&] { return SplitFileLines(files::ReadFile(path)).size() == 1; });
    ASSERT_LT(waited, std::chrono::seconds(10));
    const std::vector<FileLine> lines = SplitFileLines(files::ReadFile(path));
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_NE(lines[0].body.find("after"), std::string::npos);
    std::remove((path + ".1").c_str());
  }
}

}  // namespace
