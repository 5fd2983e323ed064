#include "StoreSchema.h"

namespace orvane_registry {

const char* const kSchema =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " mtime INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, folded));"
    "CREATE TABLE vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, folded)) WITHOUT ROWID;"
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "INSERT INTO keys(id, parent, name, folded) VALUES"
    " (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
    " (2, 1, 'Software', 'SOFTWARE'),"
    " (3, 2, 'Classes', 'CLASSES');";

const SFormatStep kFormatSteps[] = {
    // Values enumerate in the order they were made: seq counts up within a key. Values of
    // an older store keep the order they had (by name); a value written by older code has
    // none and comes first.
    {2,
     "ALTER TABLE vals ADD COLUMN seq INTEGER;"
     "UPDATE vals SET seq = ranked.n FROM"
     " (SELECT key, folded, row_number() OVER (PARTITION BY key ORDER BY folded) AS n"
     "  FROM vals) AS ranked"
     " WHERE vals.key = ranked.key AND vals.folded = ranked.folded;"
     "CREATE INDEX vals_order ON vals(key, seq);"},
    // A volatile key carries the id of the boot it was made in, and lasts until another.
    {3,
     "ALTER TABLE keys ADD COLUMN boot TEXT;"
     "CREATE INDEX keys_volatile ON keys(boot) WHERE boot IS NOT NULL;"},
};
const int kFormatStepCount = sizeof kFormatSteps / sizeof kFormatSteps[0];

namespace {

constexpr SStoreQueries kByName = {
    "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2",
    "SELECT name, mtime FROM keys WHERE parent = ?1 ORDER BY folded",
    "SELECT name, mtime FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
};
constexpr SStoreQueries kCurrent = {
    kByName.findChild,
    kByName.childList,
    kByName.childAt,
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq, folded",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq, folded LIMIT 1 OFFSET ?2",
};
constexpr SStoreQueries kCurrentHidingEarlierBoots = {
    "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2"
    " AND (boot IS NULL OR boot = current_boot())",
    "SELECT name, mtime FROM keys WHERE parent = ?1"
    " AND (boot IS NULL OR boot = current_boot()) ORDER BY folded",
    "SELECT name, mtime FROM keys WHERE parent = ?1"
    " AND (boot IS NULL OR boot = current_boot()) ORDER BY folded LIMIT 1 OFFSET ?2",
    kCurrent.valueList,
    kCurrent.valueAt,
};

}  // namespace

const SStoreQueries& QueriesFor(int format, bool hideEarlierBoots) {
  if (format < 2) return kByName;
  return format >= 3 && hideEarlierBoots ? kCurrentHidingEarlierBoots : kCurrent;
}

}  // namespace orvane_registry
