// An entry too large for one datagram, as journald takes it (and as sd_journal_sendv
// hands it over): written to an anonymous memory file, sealed against any change, and
// passed as a descriptor.
#pragma once

#include "eventsvc/PieceList.h"

namespace eventsvc {

class CSealedMemoryFile {
 public:
  CSealedMemoryFile();
  ~CSealedMemoryFile();
  CSealedMemoryFile(const CSealedMemoryFile&) = delete;
  CSealedMemoryFile& operator=(const CSealedMemoryFile&) = delete;

  // Appends every byte of pieces; false when the file could not be made or written.
  bool Write(const CPieceList& pieces);
  // Seals size and content for good; false when the file is unusable or sealing failed.
  bool Seal();
  int Descriptor() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace eventsvc
