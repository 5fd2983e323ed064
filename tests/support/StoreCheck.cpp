#include "support/StoreCheck.h"

#include <sqlite3.h>

namespace storecheck {

namespace {

// Read-write, without creating: a killed writer's hot journal is rolled back first, as the
// store's next user would do; a read-only connection could not, and would refuse to read.
class CCheckedDatabase {
 public:
  explicit CCheckedDatabase(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      m_error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
      sqlite3_close(m_db);
      m_db = nullptr;
    } else {
      sqlite3_busy_timeout(m_db, 30000);
    }
  }
  ~CCheckedDatabase() { sqlite3_close(m_db); }
  CCheckedDatabase(const CCheckedDatabase&) = delete;
  CCheckedDatabase& operator=(const CCheckedDatabase&) = delete;

  sqlite3* Get() const { return m_db; }
  const std::string& Error() const { return m_error; }

 private:
  sqlite3* m_db = nullptr;
  std::string m_error;
};

}  // namespace

std::string Integrity(const std::string& path) {
  CCheckedDatabase db(path);
  if (db.Get() == nullptr) return "open failed: " + db.Error();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.Get(), "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
    return std::string("prepare failed: ") + sqlite3_errmsg(db.Get());
  std::string verdict;
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    if (!verdict.empty()) verdict += "; ";
    const unsigned char* text = sqlite3_column_text(statement, 0);
    verdict += text ? reinterpret_cast<const char*>(text) : "(null)";
  }
  if (step != SQLITE_DONE) verdict += std::string(" step failed: ") + sqlite3_errmsg(db.Get());
  sqlite3_finalize(statement);
  return verdict;
}

}  // namespace storecheck
