// The processes' status records: files in /dev/shm, one per process and store.
//
// A record is "orvane-status.KEY.PID", KEY naming the store's resolved path, and holds a
// header (the process id, its start time since boot, the store's path) before the text
// the process published. It is written whole under a temporary name and renamed into
// place, so a reader never sees half of one; /dev/shm is sticky, so nobody but its owner
// replaces or removes it. A reader trusts a record only while a process with that id runs,
// started at that time, under the user who owns the file.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include <orvane/platform/ProcessStatus.h>

namespace orvane_status {

class CStatusBoard {
 public:
  static CStatusBoard& Instance();

  LONG Publish(const char* text, size_t size);
  LONG Withdraw();
  LONG Enumerate(ORVANE_PROCESS_STATUS_CALLBACK callback, void* context);

 private:
  CStatusBoard() = default;
  // Removes the records of processes that have ended, of every store, where this user may.
  void SweepEnded();
  // The file published before, when this process published it (not its parent before fork).
  bool OwnsPublished() const;

  std::mutex m_mutex;
  pid_t m_publisher = 0;
  std::string m_path;     // the record published last
  std::string m_content;  // its bytes
  bool m_swept = false;
  pid_t m_startOf = 0;  // the process whose start time m_start is
  unsigned long long m_start = 0;
};

}  // namespace orvane_status
