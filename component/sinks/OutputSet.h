// The outputs of a log registry: one logger for each row of the output table, made by that
// row's factory (OutputSet.cpp), and what the registry does with all of them at once. No
// output is named here: a new one is a row of the table, a row of the factories, and its
// logger.
#pragma once

#include <initializer_list>
#include <utility>

#include "sinks/OutputTable.h"

class CApplicationName;
class CFileLogger;
class CLineWriter;
class CLogger;

class COutputSet {
 public:
  // One logger per row. The event service's is made only when the service can be reached;
  // the type has no logger otherwise.
  explicit COutputSet(const CApplicationName& applicationName);
  // Loggers made elsewhere, by type (a test's own); the set does not own them, and a type
  // left out has none.
  COutputSet(std::initializer_list<std::pair<OutputType, CLogger*>> loggers);
  ~COutputSet();
  COutputSet(const COutputSet&) = delete;
  COutputSet& operator=(const COutputSet&) = delete;

  // The logger of a type; null for a type without one, and for a number that names none.
  CLogger* OfType(OutputType type) const;
  // The type whose logger this is; OutputType::NotRead for one that is not in the set.
  OutputType TypeOf(const CLogger* logger) const;
  // Where suppressed levels go: the None row's logger.
  CLogger* Nowhere() const { return OfType(OutputType::None); }
  // The file output, which the output choice opens by name; null when the set has none.
  CFileLogger* File() const { return m_file; }

  // Before the writer starts: it serves the queue of every output that has one.
  void ServeBy(CLineWriter& writer) const;

  // Each of these calls the same operation of every output in turn (CLogger).
  void Flush() const;
  void ReopenIfMoved() const;
  // Async-signal-safe; first (the output in force, say) goes before the others.
  void WriteOutFromSignal(CLogger* first) const;
  // The outputs' locks in the table's order, given back in the reverse order.
  void BeforeFork() const;
  void AfterForkInParent() const;
  void AfterForkInChild() const;

 private:
  struct SEntry {
    CLogger* logger;
    void (*destroy)(CLogger* logger);  // null when the set does not own it
  };

  SEntry m_entries[kOutputCount] = {};
  CFileLogger* m_file = nullptr;
};
