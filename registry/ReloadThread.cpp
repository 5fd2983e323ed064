#include "registry/ReloadThread.h"

CReloadThread::CReloadThread(ReloadFunction reload) : CWorkerThread(nullptr), m_reload(reload) {}

CReloadThread::~CReloadThread() { Stop(); }

HRESULT CReloadThread::Start(DWORD period) {
  SetPeriod(period);
  // Without an event every wait fails at once and passes follow back to back; without a
  // thread there are no periodic passes. Neither stops the registry from working.
  m_wakeEvent.Create(TRUE, FALSE, nullptr);
  StartThread(nullptr, 0, 0);
  return S_OK;
}

void CReloadThread::Stop() {
  m_stop.store(true, std::memory_order_release);
  m_wakeEvent.Set();
  // The thread cannot wait for itself: from a pass, Stop only asks.
  if (IsOwnThread()) return;
  WaitForThreadEnd(m_stopTimeoutMs);
}

unsigned CReloadThread::Run() {
  while (!m_stop.load(std::memory_order_acquire)) {
    m_wakeEvent.Wait(Period());
    if (m_reload != nullptr) m_reload();
  }
  return 0;
}
