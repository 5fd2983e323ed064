// What a message would put on the wire, for tests that look at its bytes.
#pragma once

#include <string>

#include "eventsvc/EventFields.h"
#include "eventsvc/PieceList.h"

inline std::string Joined(const eventsvc::CPieceList& pieces) {
  std::string bytes;
  for (size_t i = 0; i < pieces.Count(); ++i) {
    bytes.append(static_cast<const char*>(pieces.Pieces()[i].iov_base), pieces.Pieces()[i].iov_len);
  }
  return bytes;
}

inline FILETIME FileTime(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// 2006-03-02T14:03:07.123456Z
inline const FILETIME kEventTime = FileTime(127857817870000000ULL + 1234560);
