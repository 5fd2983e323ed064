/*
 * Checks the file logger by writing through it to files in a temporary store and comparing what
 * can be read back. Lines are only sure to be on disk once the logger has closed the file, so most
 * tests keep the logger in an inner block and read after it ends; the others call Open again to
 * close the previous file. Line numbers start at 0 and belong to the logger, not to the file, and
 * a line written while no file is open uses up no number.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <orvane/platform/kernel.h>

#include "FileLines.h"
#include "LineCases.h"
#include "SinkTestSupport.h"
#include "sinks/FileLogger.h"
#include "sinks/LocalTimeCache.h"

namespace {
class FileLoggerTest : public testing::Test {
 protected:
  // The expected bodies below spell out "Billing", so the name is set again before each test,
  // whatever an earlier test left behind.
  void SetUp() override { SetTestApplicationName("Billing"); }

  // Everything the logger wrote to path, once the logger has closed it.
  std::vector<FileLine> LinesOf(const std::string& path) {
    return SplitFileLines(files::ReadFile(path));
  }

  // A missing file gives -1, which keeps it apart from an empty one, 0.
  long FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
  }

  TempStore m_dir;
  // Timestamp and thread id are both off before a test body starts, which is why the literal
  // headers carry no thread id. A test that wants one constructs its own CLineFlags.
  CLineFlags m_flags{false, false};
};

// The division drops the rest of a millisecond, as the time in the file does: 42999 microseconds
// count as 42. Rounding up here could put the lower bound of a window after the time that was
// logged.
long MillisecondOfDay(const LocalTimeFields& t) {
  return ((t.hour * 60L + t.minute) * 60 + t.second) * 1000 + t.microsecond / 1000;
}
}  // namespace

TEST_F(FileLoggerTest, ExampleLine) {
  const std::string path = m_dir.File("example.log");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    file.Write("netio", 35, "connected");
  }
  const std::string content = files::ReadFile(path);
  // The time differs from run to run, but it is twelve characters wide at any hour, so the size
  // can be compared with a sample line.
  ASSERT_EQ(content.size(),
            std::string("0\t14:03:07.042\t[#Info     Billing(netio)]     connected\n").size());
  EXPECT_EQ(content.substr(0, 2), "0\t");
  // Two characters of number and tab and twelve of time put the second tab at index 14.
  EXPECT_EQ(content.substr(14), "\t[#Info     Billing(netio)]     connected\n");
}

TEST_F(FileLoggerTest, EveryCaseAndFlagMatchesTheLineFormat) {
  const std::string path = m_dir.File("cases.log");
  const unsigned threadId = GetCurrentThreadId();
  std::vector<std::string> expectedBodies;
  // For each line, the milliseconds of the day just before and just after its Write. Entry i
  // belongs to expectedBodies[i] and to line i of the file.
  std::vector<std::pair<long, long>> windows;
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    for (const LineCase& c : LineCases()) {
      for (bool timestamp : {false, true}) {
        for (bool withThreadId : {false, true}) {
          CLineFlags flags(timestamp, withThreadId);
          // The name changes while the logger is already open, and the expected body takes the
          // case's own name, so a line must show the name in force at its Write.
          SetTestApplicationName(c.application);
          // The two readings must enclose the Write closely: the time logged has to lie between
          // them, both ends included.
          const LocalTimeFields before = LocalNow();
          file.Write(c.module, c.level, c.text);
          const LocalTimeFields after = LocalNow();
          windows.emplace_back(MillisecondOfDay(before), MillisecondOfDay(after));
          // The timestamp flag is not read: the body depends on the thread id flag alone.
          expectedBodies.push_back(FileLineBody(withThreadId ? &threadId : nullptr,
                                                file.LevelName(c.level), c.application, c.module,
                                                c.text));
        }
      }
    }
  }
  const std::vector<FileLine> lines = LinesOf(path);
  // An assertion rather than an expectation, because the loop uses the same index for all three
  // vectors.
  ASSERT_EQ(lines.size(), expectedBodies.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    ASSERT_TRUE(lines[i].wellFormed);
    EXPECT_EQ(lines[i].number, static_cast<long>(i));
    EXPECT_EQ(lines[i].body, expectedBodies[i]);
    const long at = MillisecondOfDay(lines[i].timeOfDay);
    // A window from 86399999 to 0 has passed midnight and bounds nothing, so its time is not
    // checked.
    if (windows[i].first <= windows[i].second) {  // not across midnight
      EXPECT_GE(at, windows[i].first);
      EXPECT_LE(at, windows[i].second);
    }
  }
}

TEST_F(FileLoggerTest, HeaderIsFilledTo30ThenOneSpace) {
  // "[#Info     Billing(" + module + ")] " is 22 characters plus the module's.
  struct Case {
    const char* module;
    // The spaces after the bracket are the header's own, the fill and the separator. For "netio"
    // the header has 22 + 5 = 27 characters, so 1 + 3 + 1 makes five; from 30 characters on there
    // is no fill and two remain.
    const char* expectedBody;
  } const cases[] = {
      {"netio", "[#Info     Billing(netio)]     connected\n"},
      {"abcdefg", "[#Info     Billing(abcdefg)]   connected\n"},     // 29
      {"abcdefgh", "[#Info     Billing(abcdefgh)]  connected\n"},    // 30
      {"abcdefghi", "[#Info     Billing(abcdefghi)]  connected\n"},  // 31
      {"abcdefghijklmnop", "[#Info     Billing(abcdefghijklmnop)]  connected\n"},
  };
  const std::string path = m_dir.File("fill.log");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    for (const Case& c : cases) file.Write(c.module, 35, "connected");
  }
  const std::vector<FileLine> lines = LinesOf(path);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].body, cases[i].expectedBody);
}

TEST_F(FileLoggerTest, HeaderIsCutAt255ButTextNeverIs) {
  const std::string longModule(300, 'm');
  const std::string path = m_dir.File("cut.log");
  std::vector<std::string> texts;
  // Around the stack buffer's size and far past it, where the text goes out in pieces.
  for (size_t length : {900u, 955u, 958u, 959u, 960u, 961u, 962u, 990u, 1024u, 70000u}) {
    // Each length gets a letter of its own, 'a' to 'j', so a piece that strayed from one text into
    // another would show.
    texts.push_back(std::string(length, 'a' + static_cast<char>(texts.size())));
  }
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    file.Write(longModule.c_str(), 35, "connected");
    for (const std::string& text : texts) file.Write("netio", 35, text.c_str());
  }
  const std::vector<FileLine> lines = LinesOf(path);
  ASSERT_EQ(lines.size(), texts.size() + 1);
  // The header up to the module is 19 characters, so 236 of the 300 letters fit in 255. The
  // closing bracket is lost, but the separating space still follows.
  EXPECT_EQ(lines[0].body, ("[#Info     Billing(" + longModule).substr(0, 255) + " connected\n");
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(lines[i + 1].body, "[#Info     Billing(netio)]     " + texts[i] + "\n")
        << texts[i].size();
    EXPECT_EQ(lines[i + 1].number, static_cast<long>(i + 1));
  }
}

// Escapes lengthen a text: around the stack buffer's size once escaped, and far past a
// buffer half, where the text goes out in pieces.
TEST_F(FileLoggerTest, ControlCharactersInTextAndNamesAreEscaped) {
  const ForgingCase forging;
  SetTestApplicationName(forging.application);
  // Each pair holds the text as written and the text as the file must show it.
  std::vector<std::pair<std::string, std::string>> texts{{forging.text, forging.textShown}};
  // A unit is two bytes as written and three once escaped: 320 units grow from 640 to 960 bytes,
  // and 25000 units to 75000.
  for (size_t units : {300u, 318u, 319u, 320u, 321u, 330u, 25000u}) {
    std::string text, shown;
    for (size_t i = 0; i < units; ++i) {
      text += "a\n";
      shown += "a\\n";
    }
    texts.emplace_back(text, shown);
  }
  const std::string path = m_dir.File("escaped.log");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    for (const auto& text : texts) file.Write(forging.module, 35, text.first.c_str());
  }
  const std::vector<FileLine> lines = LinesOf(path);
  // A newline that came through unescaped would split one line into two, and the count would no
  // longer match.
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(lines[i].body, FileLineBody(nullptr, "#Info", forging.applicationShown,
                                          forging.moduleShown, texts[i].second.c_str()))
        << texts[i].first.size();
  }
}

TEST_F(FileLoggerTest, LinesStayWholeAcrossTheLoggersBuffers) {
  // Lengths that put line ends at every offset of the logger's buffers, and past them.
  const std::string path = m_dir.File("many.log");
  std::vector<std::string> texts;
  // 37 and 1500 have no common factor, so the 3000 texts take every length from 0 to 1499 twice.
  // The letter changes with each text, so neighbouring lines cannot be mistaken for each other.
  for (size_t i = 0; i < 3000; ++i)
    texts.push_back(std::string(i * 37 % 1500, static_cast<char>('a' + i % 26)));
  // One very long text in the middle, so that lines before and after it are checked for order and
  // wholeness too.
  texts[1700] = std::string(200000, 'L');
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    for (const std::string& text : texts) file.Write("netio", 35, text.c_str());
  }
  const std::vector<FileLine> lines = LinesOf(path);
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Assertions stop at the first bad line; after one lost or split line, thousands of others
    // would fail as well.
    ASSERT_TRUE(lines[i].wellFormed) << i;
    ASSERT_EQ(lines[i].number, static_cast<long>(i));
    ASSERT_EQ(lines[i].body, "[#Info     Billing(netio)]     " + texts[i] + "\n") << i;
  }
}

TEST_F(FileLoggerTest, ThreadIdGoesInsideTheHeader) {
  // The second flag brings in the thread id; the first makes no difference to a file line.
  CLineFlags flags(true, true);
  const std::string path = m_dir.File("thread.log");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    file.Write("netio", 35, "connected");
  }
  char expected[128];
  // The width of 30 stands for the fill and the space in the format for the separator. With the
  // id, the header has 30 characters plus the hex digits, so nothing is filled here.
  snprintf(expected, sizeof expected, "%-30s connected\n",
           ("[#Info     Billing(netio) (" +
            [] {
              char hex[16];
              snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(GetCurrentThreadId()));
              return std::string(hex);
            }() +
            ")] ")
               .c_str());
  const std::vector<FileLine> lines = LinesOf(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].body, expected);
}

TEST_F(FileLoggerTest, NumberingGoesOnAcrossFiles) {
  const std::string first = m_dir.File("first.log");
  const std::string second = m_dir.File("second.log");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(first.c_str(), true), S_OK);
    for (int i = 0; i < 3; ++i) file.Write("netio", 35, "first");
    // Opening another file closes the first but leaves the counter alone: the first holds 0 to 2,
    // the second 3 and 4.
    ASSERT_EQ(file.Open(second.c_str(), true), S_OK);
    // The first file is closed, all its lines on disk, while the logger lives on.
    ASSERT_EQ(LinesOf(first).size(), 3u);
    for (int i = 0; i < 2; ++i) file.Write("netio", 35, "second");
  }
  std::vector<long> numbers;
  for (const std::string* path : {&first, &second}) {
    for (const FileLine& line : LinesOf(*path)) numbers.push_back(line.number);
  }
  EXPECT_EQ(numbers, (std::vector<long>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LinesOf(second)[0].body, "[#Info     Billing(netio)]     second\n");
}

TEST_F(FileLoggerTest, TruncateEmptiesAndAppendKeeps) {
  const std::string truncated = m_dir.File("truncated.log");
  const std::string appended = m_dir.File("appended.log");
  files::WriteFile(truncated, "old content\n");
  files::WriteFile(appended, "old content\n");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(truncated.c_str(), true), S_OK);
    // Nothing has been written yet, so this shows that Open itself empties the file.
    EXPECT_EQ(FileSize(truncated), 0);
    file.Write("netio", 35, "new");
    ASSERT_EQ(file.Open(appended.c_str(), false), S_OK);
    file.Write("netio", 35, "new");
  }
  const std::string truncatedContent = files::ReadFile(truncated);
  const std::string appendedContent = files::ReadFile(appended);
  EXPECT_EQ(truncatedContent.substr(0, 2), "0\t");
  // The old line is 12 characters long. The new one follows it directly and has number 1, since
  // number 0 went to the other file.
  EXPECT_EQ(appendedContent.substr(0, 14), "old content\n1\t");
  // Skipping those 12 characters leaves the new line as the first entry.
  EXPECT_EQ(SplitFileLines(appendedContent.substr(12))[0].body,
            "[#Info     Billing(netio)]     new\n");

  // Append also creates a missing file.
  const std::string created = m_dir.File("created.log");
  {
    CFileLogger file(TestApplicationName());
    ASSERT_EQ(file.Open(created.c_str(), false), S_OK);
    file.Write("netio", 35, "new");
  }
  EXPECT_EQ(LinesOf(created).size(), 1u);
}

TEST_F(FileLoggerTest, FailedOpenClosesThePreviousFileAndDropsLinesUnnumbered) {
  const std::string first = m_dir.File("first.log");
  const std::string next = m_dir.File("next.log");
  CFileLogger file(TestApplicationName());
  ASSERT_EQ(file.Open(first.c_str(), true), S_OK);
  file.Write("netio", 35, "kept");
  file.Write("netio", 35, "kept");
  // The directory does not exist, so the file cannot be created even though Open may create files.
  EXPECT_EQ(file.Open(m_dir.File("missing-dir/x.log").c_str(), true), E_FAIL);
  EXPECT_EQ(file.OpenError(), ENOENT) << "why, for the operator's status";
  EXPECT_EQ(file.Open("", true), E_FAIL);
  EXPECT_EQ(file.Open(nullptr, false), E_FAIL);
  // The logger is still alive here, so finding both lines shows that the failed Open closed their
  // file.
  ASSERT_EQ(LinesOf(first).size(), 2u);
  file.Write("netio", 35, "dropped");
  // Null arguments must be accepted even when there is no file to write to.
  file.Write(nullptr, 35, nullptr);
  ASSERT_EQ(file.Open(next.c_str(), true), S_OK);
  // A successful Open clears the error kept from the failed ones.
  EXPECT_EQ(file.OpenError(), 0);
  file.Write("netio", 35, "after");
  // It must append: truncating would empty the file just before it is read.
  file.Open(next.c_str(), false);  // closes, so the line is on disk
  const std::vector<FileLine> lines = LinesOf(next);
  ASSERT_EQ(lines.size(), 1u);
  // The two kept lines took 0 and 1; the two dropped ones took none.
  EXPECT_EQ(lines[0].number, 2);
  EXPECT_EQ(lines[0].body, "[#Info     Billing(netio)]     after\n");
  EXPECT_EQ(files::ReadFile(first).find("dropped"), std::string::npos);
}

TEST_F(FileLoggerTest, WriteBeforeAnyOpenIsDropped) {
  const std::string path = m_dir.File("late.log");
  {
    CFileLogger file(TestApplicationName());
    file.Write("netio", 35, "nowhere");
    ASSERT_EQ(file.Open(path.c_str(), true), S_OK);
    // A null module and a null text are written as empty strings, and the line is still numbered.
    file.Write(nullptr, 35, nullptr);
  }
  const std::vector<FileLine> lines = LinesOf(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].number, 0);
  // The header has 22 characters without a module, so the ten spaces are its own one, eight of
  // fill and the separator.
  EXPECT_EQ(lines[0].body, "[#Info     Billing()]          \n");
}
