#include "logregistry/ReloadThread.h"

#include <algorithm>

namespace {

// A child made by fork that is about to exec usually does so within this time: its thread
// does nothing before, so it never touches the store on the way out.
const DWORD kChildStartDelayMs = 50;
const int kNoNotice = -1;
const int kEveryNotice = -2;
// 100-ns intervals between 1601-01-01 and 1970-01-01, and per millisecond.
const ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;
const ULONGLONG kTicksPerMillisecond = 10000;
const ULONGLONG kLongestWaitMs = 24ULL * 3600 * 1000;

}  // namespace

CReloadThread::CReloadThread(ReloadFunction reload) : CWorkerThread(nullptr), m_reload(reload) {}

CReloadThread::~CReloadThread() { Stop(); }

void CReloadThread::Watch(HKEY root, const char* path) {
  if (m_watchedPaths < kMaxWatchedPaths) m_notices[m_watchedPaths++].SetPath(root, path);
}

HRESULT CReloadThread::Start(DWORD period) {
  SetPeriod(period);
  // Without the wake-up event every wait ends at once and passes follow back to back;
  // without a thread there are no passes. Neither stops the registry from working.
  m_wakeEvent.Create(TRUE, FALSE, nullptr);
  m_periodEvent.Create(FALSE, FALSE, nullptr);
  // Asked for before the caller's first load reads the store: no later change goes unseen.
  ArmNotices(kNoNotice);
  StartThread(nullptr, 0, 0);
  return S_OK;
}

void CReloadThread::Stop() {
  RequestStop();
  WaitForStop(m_stopTimeoutMs);
}

void CReloadThread::RequestStop() {
  m_stop.store(true, std::memory_order_release);
  m_wakeEvent.Set();
}

bool CReloadThread::WaitForStop(DWORD milliseconds) {
  // The thread cannot wait for itself: from a pass, Stop only asks.
  if (IsOwnThread()) return false;
  return WaitForThreadEnd(milliseconds) == WAIT_OBJECT_0;
}

void CReloadThread::SetPeriod(DWORD period) {
  if (m_period.exchange(period, std::memory_order_relaxed) != period) m_periodEvent.Set();
}

void CReloadThread::SetPeriodicPassesNeeded(bool needed) {
  if (m_periodicPassesNeeded.exchange(needed, std::memory_order_acq_rel) != needed && needed)
    m_periodEvent.Set();
}

void CReloadThread::SetDeadline(ULONGLONG utcSeconds) {
  if (m_deadline.exchange(utcSeconds, std::memory_order_acq_rel) != utcSeconds) m_periodEvent.Set();
}

DWORD CReloadThread::UntilDeadline() const {
  const ULONGLONG deadline = m_deadline.load(std::memory_order_acquire);
  if (deadline == 0) return INFINITE;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const ULONGLONG nowMs = (ticks - kUnixEpochInFileTime) / kTicksPerMillisecond;
  const ULONGLONG dueMs = deadline * 1000;
  if (nowMs >= dueMs) return 0;
  // Far deadlines are met by waking again on the way.
  return static_cast<DWORD>(std::min<ULONGLONG>(dueMs - nowMs, kLongestWaitMs));
}

void CReloadThread::RestartInChild() {
  if (!ForgetThreadAfterFork() || m_stop.load(std::memory_order_acquire)) return;
  m_passAtStart = true;
  StartThread(nullptr, 0, 0);
}

unsigned CReloadThread::Run() {
  Clock::time_point lastPass = Clock::now();
  if (m_passAtStart) {
    // In a child: the parent's requests ended at fork, and changes since the parent's last
    // load are unknown.
    m_passAtStart = false;
    m_wakeEvent.Wait(kChildStartDelayMs);
    ArmNotices(kEveryNotice);
    if (m_reload != nullptr) m_reload(0);
    lastPass = Clock::now();
  }
  while (!m_stop.load(std::memory_order_acquire)) {
    int fired = kNoNotice;
    DWORD unchangedSince = 0;
    if (WaitForPass(lastPass, fired) == Wake::kChange) {
      m_wakeEvent.Wait(kSettleMs);
      ArmNotices(fired);
    } else {
      unchangedSince = UnchangedSince();
    }
    if (m_reload != nullptr) m_reload(unchangedSince);
    lastPass = Clock::now();
  }
  for (CChangeNotice& notice : m_notices) notice.Close();
  return 0;
}

CReloadThread::Wake CReloadThread::WaitForPass(Clock::time_point lastPass, int& fired) {
  const HANDLE wake = m_wakeEvent.Handle();
  if (wake == nullptr) return Wake::kPeriod;
  ArmNotices(kNoNotice);
  HANDLE handles[2 + kMaxWatchedPaths] = {wake};
  int noticeAt[2 + kMaxWatchedPaths] = {kNoNotice};
  DWORD count = 1;
  const HANDLE periodChanged = m_periodEvent.Handle();
  if (periodChanged != nullptr) {
    noticeAt[count] = kNoNotice;
    handles[count++] = periodChanged;
  }
  for (int i = 0; i < m_watchedPaths; ++i) {
    if (!m_notices[i].IsArmed()) continue;
    noticeAt[count] = i;
    handles[count++] = m_notices[i].Event();
  }
  for (;;) {
    const DWORD period = Period();
    const bool clockNeeded = period == 0 || NoticeSerial() == 0 ||
                             m_periodicPassesNeeded.load(std::memory_order_acquire);
    DWORD timeout = INFINITE;
    if (period != INFINITE && clockNeeded) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastPass).count();
      timeout = elapsed >= period ? 0 : period - static_cast<DWORD>(elapsed);
    }
    timeout = std::min(timeout, UntilDeadline());
    const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (result == WAIT_OBJECT_0) return Wake::kStop;
    if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
      fired = noticeAt[result - WAIT_OBJECT_0];
      // A new period, or periodic passes needed again: wait again, from the same last pass.
      if (fired == kNoNotice) continue;
      return Wake::kChange;
    }
    // A timeout, or a failed wait (then the passes follow each other, as without an event).
    return Wake::kPeriod;
  }
}

void CReloadThread::ArmNotices(int fired) {
  std::lock_guard<std::mutex> arming(m_arming);
  bool armedAny = false;
  bool allArmed = m_watchedPaths > 0;
  for (int i = 0; i < m_watchedPaths; ++i) {
    CChangeNotice& notice = m_notices[i];
    if (fired == i || fired == kEveryNotice || !notice.IsArmed()) armedAny |= notice.Arm();
    allArmed = allArmed && notice.IsArmed();
  }
  if (armedAny && ++m_lastSerial == 0) ++m_lastSerial;
  // Published after the requests are made, so a load that reads it reads after them.
  m_noticeSerial.store(allArmed ? m_lastSerial : 0, std::memory_order_release);
}

DWORD CReloadThread::UnchangedSince() {
  const DWORD serial = NoticeSerial();
  // What the last pass read ends now: read it again. The pass sets the next deadline.
  bool changed = UntilDeadline() == 0;
  if (changed) m_deadline.store(0, std::memory_order_release);
  for (int i = 0; i < m_watchedPaths; ++i) {
    // A change that came after the wait ended: asked for again now, and read by this pass.
    const HANDLE event = m_notices[i].Event();
    if (m_notices[i].IsArmed() && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
      ArmNotices(i);
      changed = true;
    }
  }
  return changed ? 0 : serial;
}
