#include "BoundStatement.h"

#include "StoreErrors.h"

namespace orvane_registry {

CBoundStatement::CBoundStatement(sqlite3_stmt* statement, LONG status, bool& damaged)
    : m_statement(statement), m_status(statement != nullptr ? ERROR_SUCCESS : status),
      m_damaged(damaged) {}

CBoundStatement::~CBoundStatement() {
  if (m_statement == nullptr) return;
  sqlite3_reset(m_statement);
  sqlite3_clear_bindings(m_statement);
}

void CBoundStatement::Check(int sqliteResult) {
  if (sqliteResult != SQLITE_OK && m_status == ERROR_SUCCESS)
    m_status = FailedCall(sqlite3_db_handle(m_statement), sqliteResult, m_damaged);
}

CBoundStatement& CBoundStatement::Bind(int index, int64_t value) {
  if (m_status == ERROR_SUCCESS) Check(sqlite3_bind_int64(m_statement, index, value));
  return *this;
}

CBoundStatement& CBoundStatement::Bind(int index, const std::string& text) {
  if (m_status == ERROR_SUCCESS)
    Check(sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_STATIC));
  return *this;
}

CBoundStatement& CBoundStatement::BindBlob(int index, const void* data, size_t size) {
  if (m_status != ERROR_SUCCESS) return *this;
  if (size > static_cast<size_t>(INT32_MAX)) {
    m_status = ERROR_INVALID_PARAMETER;
    return *this;
  }
  // A null pointer would bind NULL, which the blob columns refuse: empty data is "".
  Check(sqlite3_bind_blob(m_statement, index, size != 0 ? data : "", static_cast<int>(size),
                          SQLITE_STATIC));
  return *this;
}

bool CBoundStatement::Next() {
  if (m_status != ERROR_SUCCESS || m_done) return false;
  const int step = sqlite3_step(m_statement);
  if (step == SQLITE_ROW) return true;
  // After its last row a statement would start again at the next step; this one stays done.
  m_done = true;
  if (step != SQLITE_DONE) Check(step);
  return false;
}

LONG CBoundStatement::Run() {
  Next();
  return m_status;
}

LONG CBoundStatement::Fetch(LONG absent) {
  if (Next()) return ERROR_SUCCESS;
  return m_status != ERROR_SUCCESS ? m_status : absent;
}

int64_t CBoundStatement::Int(int column) const { return sqlite3_column_int64(m_statement, column); }

std::string CBoundStatement::Bytes(int column) const {
  const void* bytes = sqlite3_column_blob(m_statement, column);
  const int size = sqlite3_column_bytes(m_statement, column);
  return bytes != nullptr ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
                          : std::string();
}

}  // namespace orvane_registry
