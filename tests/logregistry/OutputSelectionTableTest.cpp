// The output selection on its own, without a store or a registry: sequences of loads, each
// with the output settings it read, and where the selection routed and announced.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "logregistry/OutputSelection.h"
#include "sinks/FileLogger.h"
#include "sinks/OutputSet.h"
#include "support/FileLogLines.h"
#include "support/TempStore.h"

namespace {

// Remembers the text of every line written to it, under its output's name.
class CRecordingLogger final : public CLogger {
 public:
  // The four recorders of the fixture share one list, so it also holds the order in which notices
  // reached different outputs. Being held by reference, the list must outlive the recorder.
  CRecordingLogger(const char* name, std::vector<std::pair<std::string, std::string>>& lines)
      : m_name(name), m_lines(lines) {}
  void Write(const char* /*moduleName*/, int /*level*/, const char* text) override {
    m_lines.emplace_back(m_name, text);
  }

 private:
  std::string m_name;
  std::vector<std::pair<std::string, std::string>>& m_lines;
};

// What the load knew of the application; only the last silences it.
enum class Load { Known, Unknown, UnknownSuppressed };

// One load and what must follow from it. The two notices normally go to the output being left and
// the output being entered; when the current output is kept, both usually go to that one.
struct Step {
  Load load;
  OutputType type;
  const char* file;     // "", "a", "b", or "bad" (cannot be opened)
  bool acts;            // Select asks for the tables to be refilled
  const char* current;  // the output current afterwards: none, console, event, file, debugger
  const char* change;   // the output that got "Change the logger": a file's name for the file
  const char* changed;  // the output that got "Logger changed"; "" for neither
};

// The steps run in order on one selection, so each starts from the state the previous one left.
struct Case {
  const char* name;
  bool eventService;  // the event service could be reached
  std::vector<Step> steps;
};

constexpr OutputType kNotRead = OutputType::NotRead;
constexpr OutputType kNone = OutputType::None;
constexpr OutputType kConsole = OutputType::Console;
constexpr OutputType kEvent = OutputType::EventService;
constexpr OutputType kFile = OutputType::File;
constexpr OutputType kDebugger = OutputType::Debugger;
constexpr Load kKnown = Load::Known;
constexpr Load kUnknown = Load::Unknown;
constexpr Load kSuppressed = Load::UnknownSuppressed;

// A first step that selects the console reads: the tables need a refill, the console is current,
// the event output, on which a selection starts when the service is there, got the first notice
// and the console the second. After a failed reopen the file output stays current but has no open
// file, so the second notice has no receiver. The step after it goes back to a, whose earlier
// lines must survive although truncation is on.
const Case kCases[] = {
    {"a first load that reads no output changes nothing",
     true,
     {{kKnown, kNotRead, "", false, "event", "", ""}}},
    {"settings as before write nothing",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kKnown, kConsole, "", false, "console", "", ""}}},
    {"a new file name alone announces on the same output and opens nothing",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kKnown, kConsole, "a", true, "console", "console", "console"}}},
    {"the null output takes the first notice only",
     true,
     {{kKnown, kDebugger, "", true, "debugger", "event", "debugger"},
      {kKnown, kNone, "", true, "none", "debugger", "none"}}},
    {"types without an output keep the current one and still announce",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kKnown, OutputTypeFromStored(7), "", true, "console", "console", "console"},
      {kKnown, OutputTypeFromStored(0xFFFFFFFBu), "", true, "console", "console", "console"},
      {kKnown, OutputType::UseRoot, "", true, "console", "console", "console"}}},
    {"without the event service its type keeps the current output",
     false,
     {{kKnown, kEvent, "", true, "none", "none", "none"},
      {kKnown, kConsole, "", true, "console", "none", "console"},
      {kKnown, kEvent, "", true, "console", "console", "console"}}},
    {"the file opens at its first selection",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kKnown, kFile, "a", true, "file", "console", "a"}}},
    {"a file selected again is not reopened, so not emptied",
     true,
     {{kKnown, kFile, "a", true, "file", "event", "a"},
      {kKnown, kConsole, "a", true, "console", "a", "console"},
      {kKnown, kFile, "a", true, "file", "console", "a"}}},
    {"a new name closes the old file and opens the new",
     true,
     {{kKnown, kFile, "a", true, "file", "event", "a"},
      {kKnown, kFile, "b", true, "file", "a", "b"}}},
    {"a file that cannot be opened first keeps the output",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kKnown, kFile, "bad", true, "console", "console", "console"},
      {kKnown, kFile, "", true, "console", "console", "console"}}},
    {"after a failed reopen the earlier file is appended to again",
     true,
     {{kKnown, kFile, "a", true, "file", "event", "a"},
      {kKnown, kFile, "bad", true, "file", "a", ""},
      {kKnown, kFile, "a", true, "file", "", "a"}}},
    {"an empty name after a file was opened keeps the output",
     true,
     {{kKnown, kFile, "a", true, "file", "event", "a"},
      {kKnown, kFile, "", true, "file", "a", "a"}}},
    {"an unknown application is silenced and comes back when its key appears",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kSuppressed, kConsole, "", true, "none", "", ""},
      {kSuppressed, kConsole, "", false, "none", "", ""},
      {kKnown, kConsole, "", true, "console", "none", "console"},
      {kKnown, kConsole, "", false, "console", "", ""}}},
    {"a silenced first load stays silent although it reads a new type",
     true,
     {{kSuppressed, kConsole, "", true, "none", "none", "none"}}},
    {"clearing the suppression brings an unknown application back",
     true,
     {{kSuppressed, kConsole, "", true, "none", "none", "none"},
      {kUnknown, kConsole, "", true, "console", "none", "console"}}},
    {"a key created while no type is set brings back the output a new process starts on",
     true,
     {{kSuppressed, kNotRead, "", true, "none", "", ""},
      {kKnown, kNotRead, "", true, "event", "none", "event"}}},
    {"a change of output while silenced applies when the silence ends",
     true,
     {{kKnown, kConsole, "", true, "console", "event", "console"},
      {kSuppressed, kDebugger, "", true, "none", "none", "none"},
      {kKnown, kDebugger, "", true, "debugger", "none", "debugger"}}},
    {"a file chosen while silenced is written once the silence ends",
     true,
     {{kSuppressed, kFile, "a", true, "none", "none", "none"},
      {kKnown, kFile, "a", true, "file", "none", "a"}}},
    {"an unknown application without suppression keeps its output",
     true,
     {{kUnknown, kConsole, "", true, "console", "event", "console"},
      {kUnknown, kConsole, "", false, "console", "", ""}}},
};

// Owns the outputs a selection can pick: four recorders in memory and a real file logger whose
// lines are read back from disk. They live through all cases, while the selection is new for each,
// so a step is judged against counts taken just before it.
class OutputSelectionTableTest : public ::testing::Test {
 protected:
  // The file's name in the table, as a path.
  std::string Path(const std::string& file) const {
    // An empty name must stay empty, since it stands for a setting without a file name; adding the
    // suffix would turn it into a file that opens.
    if (file.empty()) return "";
    if (file == "bad") return "/no/such/dir/bad.log";
    return m_directory.File(file + ".log");
  }
  // The texts of the lines in a table file, all of them.
  std::vector<std::string> FileTexts(const std::string& file) {
    // The file logger queues its lines, so without the flush the texts read here could miss a
    // notice just written.
    m_file.Flush();
    std::vector<std::string> texts;
    for (const filelog::Line& line : filelog::Read(Path(file)).lines) texts.push_back(line.text);
    return texts;
  }
  // The output that received a notice in this step, "" when none did.
  std::string Receiver(const std::string& notice, size_t firstLine,
                       const std::map<std::string, std::vector<std::string>>& before) {
    // Entries before firstLine belong to earlier steps or cases; the list is not cleared between
    // them.
    for (size_t i = firstLine; i < m_lines.size(); ++i)
      if (m_lines[i].second == notice) return m_lines[i].first;
    for (const char* file : {"a", "b"}) {
      const std::vector<std::string> now = FileTexts(file);
      const size_t old = before.at(file).size();
      // Only lines past the earlier count are new: with two before and three now, index 2 alone is
      // examined. A file that became shorter yields nothing here; the full comparison in the test
      // catches the lost lines.
      for (size_t i = old; i < now.size(); ++i)
        if (now[i] == notice) return file;
    }
    return "";
  }
  std::string Name(CLogger* logger) const {
    for (const auto& named : m_names)
      if (named.second == logger) return named.first;
    // Null or an unlisted output gives a name that no step uses, so the comparison fails with a
    // readable message.
    return "?";
  }

  TempStore m_directory;  // only for its directory: the selection reads no store
  // Declared before the recorders, which take a reference to it, since members are built in this
  // order and destroyed in reverse.
  std::vector<std::pair<std::string, std::string>> m_lines;
  CRecordingLogger m_none{"none", m_lines};
  CRecordingLogger m_console{"console", m_lines};
  CRecordingLogger m_event{"event", m_lines};
  CRecordingLogger m_debugger{"debugger", m_lines};
  // Comes before m_file, whose constructor takes it.
  CApplicationName m_applicationName;
  CFileLogger m_file{m_applicationName};
  std::map<std::string, CLogger*> m_names{{"none", &m_none},
                                          {"console", &m_console},
                                          {"event", &m_event},
                                          {"debugger", &m_debugger},
                                          {"file", &m_file}};
};

TEST_F(OutputSelectionTableTest, SequencesOfLoads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // An unreachable event service is entered as null rather than left out; a selection on such a
    // set starts on the null output instead of the event service.
    const COutputSet outputs{{OutputType::None, &m_none},
                             {OutputType::Console, &m_console},
                             {OutputType::EventService, c.eventService ? &m_event : nullptr},
                             {OutputType::File, &m_file},
                             {OutputType::Debugger, &m_debugger}};
    COutputSelection selection(outputs);
    // What each file must hold: every notice routed to it, none lost to a reopen.
    std::map<std::string, std::vector<std::string>> expectedInFile{{"a", {}}, {"b", {}}};
    for (size_t index = 0; index < c.steps.size(); ++index) {
      const Step& step = c.steps[index];
      SCOPED_TRACE("step " + std::to_string(index + 1));
      const size_t firstLine = m_lines.size();
      // Taken before Select, because this step's own notices would otherwise count as old.
      const std::map<std::string, std::vector<std::string>> before{{"a", FileTexts("a")},
                                                                   {"b", FileTexts("b")}};
      // Truncation is on throughout, so a file reopened when it should not be loses lines.
      const bool silenced = step.load == Load::UnknownSuppressed;
      // Known and Unknown look the same to the selection, which is told only whether the load
      // silences the application.
      EXPECT_EQ(selection.Select(OutputSettings{step.type, Path(step.file), true}, silenced),
                step.acts);

      EXPECT_EQ(Name(selection.Current()), step.current);
      EXPECT_EQ(Receiver("Change the logger", firstLine, before), step.change);
      EXPECT_EQ(Receiver("Logger changed", firstLine, before), step.changed);
      // Kept in the order the notices are sent, which matters when a file gets both: with the
      // empty name after a, its contents grow from "Logger changed" to "Logger changed", "Change
      // the logger", "Logger changed".
      const std::pair<const char*, const char*> notices[] = {{step.change, "Change the logger"},
                                                             {step.changed, "Logger changed"}};
      for (const auto& notice : notices) {
        // Only a and b are keys here, so receivers such as console, and the empty name, are passed
        // over.
        auto file = expectedInFile.find(notice.first);
        if (file != expectedInFile.end()) file->second.push_back(notice.second);
      }
      // Both files are compared after every step, so a line lost to truncation or sent to the
      // wrong file shows at the step that caused it.
      for (const auto& file : expectedInFile)
        EXPECT_EQ(FileTexts(file.first), file.second) << file.first;
    }
    // Each case starts on fresh files.
    m_file.Open(Path("bad").c_str(), false);
    // The failed open above leaves no file open, as the failed reopen case shows, so the next case
    // creates a and b anew. The result of remove is ignored, since many cases never create them.
    for (const char* file : {"a", "b"}) std::remove(Path(file).c_str());
  }
}

}  // namespace
