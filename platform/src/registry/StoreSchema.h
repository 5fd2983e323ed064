// The store's tables, how an older store is brought up to date, and the statements whose
// text depends on what a store holds.
//
// Two numbers describe a store. user_version changes only when older code could no longer
// read it, and such code refuses a store newer than itself. The format (meta row 'format',
// 1 when absent) counts additions that older code reads past: a store of a newer format is
// read as it is, and one of an older format is brought up to date by the first connection
// that may write it; until then, a connection that may not reads it in its old format.
#pragma once

namespace orvane_registry {

// 'ORVR' in the database header marks a file as a registry store.
constexpr int kApplicationId = 0x4F525652;
constexpr int kSchemaVersion = 1;
constexpr int kStoreFormat = 3;

// The tables as the first format had them, with the predefined keys' rows.
extern const char* const kSchema;

// What brings a store of format - 1 to format.
struct SFormatStep {
  int format;
  const char* sql;
};
extern const SFormatStep kFormatSteps[];
extern const int kFormatStepCount;

// The statements that differ with a store's format, and with whether the connection must
// pass over volatile keys of an earlier boot (one that may not write cannot drop them).
struct SStoreQueries {
  // A child's id (?1 parent, ?2 folded name).
  const char* findChild;
  // The children in order (?1 parent): name, write time; one of them (?2 index).
  const char* childList;
  const char* childAt;
  // A key's values in order (?1 key): name, type, data; one of them (?2 index).
  const char* valueList;
  const char* valueAt;
};
const SStoreQueries& QueriesFor(int format, bool hideEarlierBoots);

// The SQL function that names the current boot in the statements above.
constexpr const char* kCurrentBootFunction = "current_boot";

}  // namespace orvane_registry
