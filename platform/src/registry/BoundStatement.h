// One use of a prepared statement of the store: bind its parameters by type, step through
// its rows, read their columns. The statement is the store's, prepared once and cached, so
// this does not finalize it: it resets it and clears its bindings when it goes, and the next
// use starts clean. Failures are Win32 codes; the first one sticks, so a chain of binds needs
// one check, at the step.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <orvane/platform/types.h>

namespace orvane_registry {

class CBoundStatement {
 public:
  // A null statement is one that could not be prepared: status says why, and every step
  // returns it. damaged is the store's flag for a file found damaged (see FailedCall).
  CBoundStatement(sqlite3_stmt* statement, LONG status, bool& damaged);
  ~CBoundStatement();
  CBoundStatement(const CBoundStatement&) = delete;
  CBoundStatement& operator=(const CBoundStatement&) = delete;

  // Parameters are numbered from 1. Text and blobs are bound without a copy, so they must
  // outlive the steps; a temporary string cannot be bound.
  CBoundStatement& Bind(int index, int64_t value);
  CBoundStatement& Bind(int index, const std::string& text);
  CBoundStatement& Bind(int index, std::string&& text) = delete;
  CBoundStatement& BindBlob(int index, const void* data, size_t size);

  // Steps to the next row: true on a row; false at the end, or on a failure (Status).
  bool Next();
  LONG Status() const { return m_status; }
  // Steps once, for a statement whose rows, if it has any, do not matter.
  LONG Run();
  // Steps to the one row expected: ERROR_SUCCESS on a row, absent when there is none.
  LONG Fetch(LONG absent);

  // Columns of the current row, numbered from 0.
  int64_t Int(int column) const;
  // Text or blob bytes as they are stored (no terminator added, none expected).
  std::string Bytes(int column) const;

 private:
  void Check(int sqliteResult);

  sqlite3_stmt* const m_statement;
  LONG m_status;
  bool& m_damaged;
  bool m_done = false;
};

}  // namespace orvane_registry
