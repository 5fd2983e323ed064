// The registry's reload thread: it runs one reload pass when something it watches in the
// settings store changes, once per period, and once more when stopped.
//
// What a pass does is a plain function given at construction, so that this class does not
// depend on the registry: the registry passes a function that calls its singleton's Reload.
// Without one (null), a pass does nothing.
//
// A change wakes the thread at once; it then lets the writer finish (kSettleMs), asks to be
// told of the next change, and passes. A burst of writes (an import, a script of edits)
// thus costs one pass per settling time, never one per write, and the last pass always
// comes after the last write. A notice that cannot be had (the store cannot be read) is
// asked for again before each wait; meanwhile only the period and Stop wake the thread.
// While the notices are armed, a pass woken by the period only repeats the last one, so the
// owner may say that such passes are not needed (SetPeriodicPassesNeeded): an idle process
// then costs nothing at all.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

#include "logregistry/ChangeNotice.h"
#include "logregistry/EventHandle.h"
#include "serverkit/WorkerThread.h"

class CReloadThread : public CWorkerThread {
 public:
  // unchangedSince: a notice serial (see NoticeSerial) since whose arming nothing the thread
  // watches has changed, or 0 when that is not known (after a change, or while a notice
  // could not be armed). A pass may use it to skip reading again what it last read.
  typedef HRESULT (*ReloadFunction)(DWORD unchangedSince);

  // How long Stop waits for the thread before it gives up (see Stop).
  static const DWORD kDefaultStopTimeoutMs = 60000;
  // After a change, the time given to the writer's next writes before the pass.
  static const DWORD kSettleMs = 20;
  static const int kMaxWatchedPaths = 4;

  explicit CReloadThread(ReloadFunction reload = nullptr);
  ~CReloadThread() override;

  // A key path below root to watch for changes (the string must outlive the thread). Before
  // Start; at most kMaxWatchedPaths.
  void Watch(HKEY root, const char* path);
  // Stores the period (milliseconds; 0 back to back, INFINITE never), asks for the change
  // notices, creates the wake-up events and starts the thread. The first periodic pass comes
  // one period later; a change before then is followed at once. Always S_OK.
  HRESULT Start(DWORD period);
  // Wakes the thread at once; it runs one last pass and ends, and Stop returns after it
  // ended. Harmless when never started or already stopped. If the thread has not ended
  // within the stop timeout (a pass stuck for a minute), Stop gives up rather than hang the
  // process; a later Stop waits again. On the reload thread itself it only asks.
  void Stop();
  // Stop in two steps, so that an owner can stop several threads within one deadline: the
  // request wakes the thread, the wait tells whether it ended in time.
  void RequestStop();
  bool WaitForStop(DWORD milliseconds);
  // Takes effect at once: the wait under way ends one new period after the last pass.
  void SetPeriod(DWORD period);
  // Whether a pass woken by the period can do anything while nothing has changed (true at
  // first). When not, and while every notice is armed, the thread sleeps through its
  // periods and wakes for a change or Stop alone; a period of 0 keeps its passes back to
  // back all the same. Takes effect at once.
  void SetPeriodicPassesNeeded(bool needed);
  DWORD Period() const { return m_period.load(std::memory_order_relaxed); }
  // A time (UTC, seconds since 1970) at which a pass must read the settings again, even if
  // nothing changed and no period is due: a temporary level ends then. 0 for none. Takes
  // effect at once.
  void SetDeadline(ULONGLONG utcSeconds);
  void SetStopTimeout(DWORD milliseconds) { m_stopTimeoutMs = milliseconds; }

  // Changes whenever the notices are asked for again; 0 while one of them is not armed. A
  // load that reads it before it reads the store has seen every change up to a pass that is
  // handed the same value.
  DWORD NoticeSerial() const { return m_noticeSerial.load(std::memory_order_acquire); }

  // In a child process made by fork, which has none of the parent's threads: starts the
  // child's own thread if the parent's was running. Its first pass comes at once, after a
  // short delay that lets a child about to exec go first.
  void RestartInChild();
  // Around fork, taken with the registry's lock: no notice is asked for (which allocates)
  // while the process forks, so that the child's allocator is never left mid-change.
  void LockForFork() { m_arming.lock(); }
  void UnlockAfterFork() { m_arming.unlock(); }

 protected:
  unsigned Run() override;

 private:
  enum class Wake { kStop, kPeriod, kChange };
  typedef std::chrono::steady_clock Clock;

  // Why the thread wakes; for a change, which notice fired.
  Wake WaitForPass(Clock::time_point lastPass, int& fired);
  // Asks again for the notices not armed and for fired (an index, or every notice); then
  // publishes the serial.
  void ArmNotices(int fired);
  // The serial for a pass woken by the period or Stop, or 0 if a change has come meanwhile
  // or the deadline has passed.
  DWORD UnchangedSince();
  // Milliseconds until the deadline (0 when it has passed), or INFINITE without one.
  DWORD UntilDeadline() const;

  std::atomic<DWORD> m_period{0};
  CEventHandle m_wakeEvent;
  std::atomic<bool> m_stop{false};
  ReloadFunction m_reload;
  DWORD m_stopTimeoutMs = kDefaultStopTimeoutMs;

  CEventHandle m_periodEvent;  // auto-reset: the period, or the need for periodic passes, changed
  std::atomic<bool> m_periodicPassesNeeded{true};
  std::atomic<ULONGLONG> m_deadline{0};
  CChangeNotice m_notices[kMaxWatchedPaths];
  int m_watchedPaths = 0;
  std::mutex m_arming;  // held while notices are asked for
  std::atomic<DWORD> m_noticeSerial{0};
  DWORD m_lastSerial = 0;
  bool m_passAtStart = false;
};
