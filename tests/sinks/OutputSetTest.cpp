// The output set: a logger for every row of the output table, as the row describes it, and
// the registry's operations on all outputs at once, each reaching every output that has it
// and passing over those that have none.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SinkTestSupport.h"
#include "sinks/Logger.h"
#include "sinks/OutputSet.h"

namespace {

TEST(OutputSet, MakesALoggerForEveryRowAsTheRowDescribesIt) {
  TempStore store;  // no event service registered: that row has no logger
  COutputSet outputs(TestApplicationName());
  std::set<CLogger*> loggers;
  std::set<std::string> names;
  for (const SOutputRow& row : kOutputTable) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "two rows of one name";
    EXPECT_EQ(OutputRowOf(row.type), &row);
    CLogger* const logger = outputs.OfType(row.type);
    if (row.type == OutputType::EventService) {
      EXPECT_EQ(logger, nullptr);
      continue;
    }
    ASSERT_NE(logger, nullptr);
    EXPECT_TRUE(loggers.insert(logger).second) << "two rows share a logger";
    EXPECT_EQ(outputs.TypeOf(logger), row.type);
    EXPECT_EQ(logger->Queue() != nullptr, row.buffered);
    EXPECT_EQ(logger->IsNull(), row.type == OutputType::None);
  }
  EXPECT_EQ(outputs.Nowhere(), outputs.OfType(OutputType::None));
  EXPECT_NE(outputs.File(), nullptr);
  for (OutputType other : {OutputType::NotRead, OutputType::UseRoot, OutputTypeFromStored(7)}) {
    EXPECT_EQ(OutputRowOf(other), nullptr);
    EXPECT_EQ(outputs.OfType(other), nullptr);
  }
}

// Writes its lines nowhere; notes each hook called on it, when it has hooks at all.
class CHookedLogger final : public CLogger {
 public:
  CHookedLogger(const char* name, std::vector<std::string>* calls) : m_name(name), m_calls(calls) {}
  void Write(const char*, int, const char*) override {}
  void Flush() override { Note("Flush"); }
  void WriteOutFromSignal() override { Note("WriteOutFromSignal"); }
  bool ReopenIfMoved() override {
    Note("ReopenIfMoved");
    return false;
  }
  void BeforeFork() override { Note("BeforeFork"); }
  void AfterForkInParent() override { Note("AfterForkInParent"); }
  void AfterForkInChild() override { Note("AfterForkInChild"); }

 private:
  void Note(const char* hook) { m_calls->push_back(m_name + " " + hook); }
  std::string m_name;
  std::vector<std::string>* m_calls;
};

class CPlainLogger final : public CLogger {
 public:
  void Write(const char*, int, const char*) override {}
};

TEST(OutputSet, EachOperationReachesEveryOutputThatHasItInTurn) {
  std::vector<std::string> calls;
  CHookedLogger console("console", &calls);
  CHookedLogger file("file", &calls);
  CHookedLogger debugger("debugger", &calls);
  CPlainLogger none;  // has none of the hooks: passed over
  // No event logger, as when the service cannot be reached.
  const COutputSet outputs{{OutputType::None, &none},
                           {OutputType::Console, &console},
                           {OutputType::File, &file},
                           {OutputType::Debugger, &debugger}};
  const struct {
    const char* what;
    void (*run)(const COutputSet& outputs, CLogger* current);
    std::vector<std::string> calls;
  } cases[] = {
      {"flush",
       [](const COutputSet& set, CLogger*) { set.Flush(); },
       {"console Flush", "file Flush", "debugger Flush"}},
      {"reopen",
       [](const COutputSet& set, CLogger*) { set.ReopenIfMoved(); },
       {"console ReopenIfMoved", "file ReopenIfMoved", "debugger ReopenIfMoved"}},
      // The locks are given back in the reverse order of their taking.
      {"fork, parent",
       [](const COutputSet& set, CLogger*) {
         set.BeforeFork();
         set.AfterForkInParent();
       },
       {"console BeforeFork", "file BeforeFork", "debugger BeforeFork",
        "debugger AfterForkInParent", "file AfterForkInParent", "console AfterForkInParent"}},
      {"fork, child",
       [](const COutputSet& set, CLogger*) {
         set.BeforeFork();
         set.AfterForkInChild();
       },
       {"console BeforeFork", "file BeforeFork", "debugger BeforeFork", "debugger AfterForkInChild",
        "file AfterForkInChild", "console AfterForkInChild"}},
      // The output in force first, then the others in the table's order, each once.
      {"fatal signal, the file in force",
       [](const COutputSet& set, CLogger* current) { set.WriteOutFromSignal(current); },
       {"file WriteOutFromSignal", "console WriteOutFromSignal", "debugger WriteOutFromSignal"}},
      {"fatal signal, nothing in force",
       [](const COutputSet& set, CLogger*) { set.WriteOutFromSignal(nullptr); },
       {"console WriteOutFromSignal", "file WriteOutFromSignal", "debugger WriteOutFromSignal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    c.run(outputs, &file);
    EXPECT_EQ(calls, c.calls);
  }
  EXPECT_EQ(outputs.File(), nullptr) << "a file output that is no CFileLogger";
}

}  // namespace
