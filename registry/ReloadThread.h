// The registry's reload thread: once per period, and once more when stopped, it runs one
// reload pass.
//
// What a pass does is a plain function given at construction, so that this class does not
// depend on the registry: the registry passes a function that calls its singleton's Reload.
// Without one (null), a pass does nothing.
#pragma once

#include <atomic>

#include "registry/EventHandle.h"
#include "registry/WorkerThread.h"

class CReloadThread : public CWorkerThread {
 public:
  typedef HRESULT (*ReloadFunction)(void);

  // How long Stop waits for the thread before it gives up (see Stop).
  static const DWORD kDefaultStopTimeoutMs = 60000;

  explicit CReloadThread(ReloadFunction reload = nullptr);
  ~CReloadThread() override;

  // Stores the period (milliseconds; 0 back to back, INFINITE never), creates the wake-up
  // event and starts the thread. The first pass comes one period later. Always S_OK.
  HRESULT Start(DWORD period);
  // Wakes the thread at once; it runs one last pass and ends, and Stop returns after it
  // ended. Harmless when never started or already stopped. If the thread has not ended
  // within the stop timeout (a pass stuck for a minute), Stop gives up rather than hang the
  // process; a later Stop waits again. On the reload thread itself it only asks.
  void Stop();
  // Takes effect at the next wait; a wait under way keeps the period it started with.
  void SetPeriod(DWORD period) { m_period.store(period, std::memory_order_relaxed); }
  DWORD Period() const { return m_period.load(std::memory_order_relaxed); }
  void SetStopTimeout(DWORD milliseconds) { m_stopTimeoutMs = milliseconds; }

 protected:
  unsigned Run() override;

 private:
  std::atomic<DWORD> m_period{0};
  CEventHandle m_wakeEvent;
  std::atomic<bool> m_stop{false};
  ReloadFunction m_reload;
  DWORD m_stopTimeoutMs = kDefaultStopTimeoutMs;
};
