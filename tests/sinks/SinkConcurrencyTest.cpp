#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <orvane/platform/kernel.h>

#include "FileLines.h"
#include "SinkTestSupport.h"
#include "sinks/ConsoleLogger.h"
#include "sinks/DebugLogger.h"
#include "sinks/FileLogger.h"
#include "sinks/LineWriter.h"

namespace {
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 2000;

// "w<thread>-<sequence>-" then filler; every fifth line is longer than any stack buffer.
std::string TextOf(int thread, int sequence) {
  const std::string head = "w" + std::to_string(thread) + "-" + std::to_string(sequence) + "-";
  return head + std::string(sequence % 5 == 0 ? 3000 : 40, static_cast<char>('a' + thread));
}

// Runs body(thread) on kThreads threads, released together.
template <typename Body>
void RunTogether(Body body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      body(t);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
}

// Every line is one of the texts written, whole, and each thread's lines keep their order.
void ExpectWholeOrderedLines(const std::vector<std::string>& texts, int expectedCount) {
  std::map<int, int> nextSequence;
  int count = 0;
  for (const std::string& text : texts) {
    const size_t dash = text.find('-');
    ASSERT_EQ(text[0], 'w') << text.substr(0, 80);
    const int thread = std::stoi(text.substr(1, dash - 1));
    const int sequence = std::stoi(text.substr(dash + 1));
    ASSERT_EQ(text, TextOf(thread, sequence)) << text.substr(0, 80);
    ASSERT_EQ(sequence, nextSequence[thread]++) << "thread " << thread;
    ++count;
  }
  EXPECT_EQ(count, expectedCount);
}
}  // namespace

TEST(SinkConcurrency, FileLinesAreWholeAndNumberedInOrderWhileFilesChange) {
  SetTestApplicationName("Billing");
  CLineFlags flags(false, true);
  TempStore dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i)
    paths.push_back(dir.File(("part" + std::to_string(i) + ".log").c_str()));
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(paths[0].c_str(), true), S_OK);
    CLineWriter writer;  // writes out while lines come and files change
    writer.Serve(file.Queue());
    ASSERT_TRUE(writer.Start());
    std::atomic<int> written{0};
    std::thread switcher([&] {
      // Reopens under the writers' feet, as a configuration pass may.
      const int total = kThreads * kLinesPerThread;
      for (size_t i = 1; i < paths.size(); ++i) {
        while (written.load() < static_cast<int>(i) * total / static_cast<int>(paths.size())) {
          std::this_thread::yield();
        }
        EXPECT_EQ(file.Open(paths[i].c_str(), true), S_OK);
      }
    });
    RunTogether([&](int t) {
      for (int i = 0; i < kLinesPerThread; ++i) {
        file.Write("netio", 35, TextOf(t, i).c_str());
        written.fetch_add(1);
      }
    });
    switcher.join();
  }
  std::vector<std::string> texts;
  long previous = -1;
  for (const std::string& path : paths) {
    for (const FileLine& line : SplitFileLines(files::ReadFile(path))) {
      ASSERT_TRUE(line.wellFormed) << line.body.substr(0, 80);
      ASSERT_EQ(line.number, previous + 1);
      previous = line.number;
      const size_t close = line.body.find(")] ");
      ASSERT_NE(close, std::string::npos);
      const size_t textStart = std::max<size_t>(close + 3, 30) + 1;
      ASSERT_EQ(line.body.compare(0, 27, "[#Info     Billing(netio) ("), 0);
      texts.push_back(line.body.substr(textStart, line.body.size() - textStart - 1));
    }
  }
  ExpectWholeOrderedLines(texts, kThreads * kLinesPerThread);
}

// Threads take turns, more of them than the file output has shards: each line is logged
// after the one before it returned, on another thread, so the file must keep their order.
TEST(SinkConcurrency, AFileLineLoggedAfterAnotherReturnedIsNumberedAfterIt) {
  SetTestApplicationName("Billing");
  CLineFlags flags(false, true);
  TempStore dir;
  const std::string path = dir.File("turns.log");
  constexpr int kTurnThreads = CLineStage::kShards * 2 + 1;
  constexpr int kTurns = 3000;
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    CLineWriter writer;
    writer.Serve(file.Queue());
    ASSERT_TRUE(writer.Start());
    std::atomic<int> turn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kTurnThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int mine = t; mine < kTurns; mine += kTurnThreads) {
          while (turn.load() != mine) std::this_thread::yield();
          file.Write("netio", 35, ("turn " + std::to_string(mine)).c_str());
          turn.store(mine + 1);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  int expected = 0;
  for (const FileLine& line : SplitFileLines(files::ReadFile(path))) {
    ASSERT_EQ(line.number, expected);
    const std::string text = "turn " + std::to_string(expected) + "\n";
    ASSERT_EQ(line.body.compare(line.body.size() - text.size(), text.size(), text), 0) << line.body;
    ++expected;
  }
  EXPECT_EQ(expected, kTurns);
}

// A fatal signal's write-out: the lines still staged follow the ones in the buffer, numbered
// on. It keeps the output's locks for good, so it runs in a child that ends after it.
TEST(SinkConcurrency, AFatalSignalsWriteOutTakesTheStagedLinesInOrder) {
  SetTestApplicationName("Billing");
  CLineFlags flags(false, true);
  TempStore dir;
  const std::string path = dir.File("signal.log");
  constexpr int kLines = 100;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CFileLogger* file = new CFileLogger(TestApplicationName());
    if (FAILED(file->Open(path.c_str(), true))) _exit(2);
    CLineWriter* writer = new CLineWriter(60000);  // no periodic write-out comes
    writer->Serve(file->Queue());
    if (!writer->Start()) _exit(3);
    file->Write("netio", 35, "line 0");  // a line after a quiet moment goes out at once
    for (int i = 0; i < 500 && files::ReadFile(path).empty(); ++i) usleep(10000);
    if (files::ReadFile(path).empty()) _exit(4);
    for (int i = 1; i < kLines; ++i)
      file->Write("netio", 35, ("line " + std::to_string(i)).c_str());
    if (SplitFileLines(files::ReadFile(path)).size() != 1) _exit(5);  // the rest is staged
    file->WriteOutFromSignal();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  int expected = 0;
  for (const FileLine& line : SplitFileLines(files::ReadFile(path))) {
    ASSERT_TRUE(line.wellFormed) << line.body;
    ASSERT_EQ(line.number, expected);
    const std::string text = "line " + std::to_string(expected) + "\n";
    ASSERT_EQ(line.body.compare(line.body.size() - text.size(), text.size(), text), 0) << line.body;
    ++expected;
  }
  EXPECT_EQ(expected, kLines);
}

namespace {
// The text of each "[...] text\n" line of a console or debugger capture.
std::vector<std::string> TextsOf(const std::string& capture) {
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < capture.size()) {
    const size_t end = capture.find('\n', start);
    if (end == std::string::npos) {
      texts.push_back("unterminated: " + capture.substr(start, 80));
      break;
    }
    const size_t close = capture.find(")] ", start);
    texts.push_back(close < end ? capture.substr(close + 3, end - close - 3)
                                : capture.substr(start, 80));
    start = end + 1;
  }
  return texts;
}
}  // namespace

TEST(SinkConcurrency, ConsoleLinesNeverInterleave) {
  SetTestApplicationName("Billing");
  CLineFlags flags(true, true);
  CConsoleLogger console(TestApplicationName());
  OutputCapture out(STDOUT_FILENO);
  CLineWriter writer;
  writer.Serve(console.Queue());
  ASSERT_TRUE(writer.Start());
  RunTogether([&](int t) {
    for (int i = 0; i < kLinesPerThread; ++i) console.Write("netio", 35, TextOf(t, i).c_str());
  });
  writer.RequestStop();
  ASSERT_TRUE(writer.WaitForEnd(INFINITE));
  ExpectWholeOrderedLines(TextsOf(out.Take()), kThreads * kLinesPerThread);
}

TEST(SinkConcurrency, DebuggerLinesNeverInterleave) {
  SetTestApplicationName("Billing");
  CLineFlags flags(true, true);
  CDebugLogger debug(TestApplicationName());
  OutputCapture err(STDERR_FILENO);
  constexpr int kShortLines = 500;
  CLineWriter writer;
  writer.Serve(debug.Queue());
  ASSERT_TRUE(writer.Start());
  RunTogether([&](int t) {
    // Short texts only: a long one is cut, which has its own test.
    for (int i = 0; i < kShortLines; ++i) debug.Write("netio", 35, TextOf(t, i * 5 + 1).c_str());
  });
  writer.RequestStop();
  ASSERT_TRUE(writer.WaitForEnd(INFINITE));
  std::map<int, int> counts;
  for (const std::string& text : TextsOf(err.Take())) {
    const int thread = std::stoi(text.substr(1));
    const int sequence = std::stoi(text.substr(text.find('-') + 1));
    ASSERT_EQ(text, TextOf(thread, sequence));
    ASSERT_EQ(sequence, counts[thread]++ * 5 + 1);
  }
  ASSERT_EQ(counts.size(), static_cast<size_t>(kThreads));
  for (const auto& entry : counts) EXPECT_EQ(entry.second, kShortLines);
}
