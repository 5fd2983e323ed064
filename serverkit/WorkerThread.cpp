#include "serverkit/WorkerThread.h"

#include <cstdlib>
#include <cstring>

const char CWorkerThread::kDefaultName[] = "ThreadRun";

namespace {

// A destructor that finds its thread still running waits this long for it to end; past
// that it gives up rather than hang the process.
const DWORD kAbandonAfterMs = 60000;

char* CopyName(const char* name) {
  if (name == nullptr) return const_cast<char*>(CWorkerThread::kDefaultName);
  size_t size = std::strlen(name) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) return const_cast<char*>(CWorkerThread::kDefaultName);
  std::memcpy(copy, name, size);
  return copy;
}

}  // namespace

CWorkerThread::CWorkerThread(const char* name) : m_name(CopyName(name)) {}

CWorkerThread::~CWorkerThread() {
  if (!IsOwnThread() && m_running.load(std::memory_order_acquire)) {
    HANDLE handle = m_handle.exchange(nullptr, std::memory_order_acq_rel);
    // This platform refuses to kill a running thread; waiting is then the only way to
    // make sure it no longer uses this object.
    if (handle != nullptr) TerminateThread(handle, 0xFFFFFFFFu);
    WaitForThreadEnd(kAbandonAfterMs);
    if (handle != nullptr) CloseHandle(handle);
    m_running.store(false, std::memory_order_release);
    m_threadId = 0;
  }
  ReleaseEndHandle();
  if (m_name != kDefaultName) std::free(m_name);
}

HRESULT CWorkerThread::StartThread(SECURITY_ATTRIBUTES* security, unsigned stackSize,
                                   unsigned creationFlags) {
  if (m_running.load(std::memory_order_acquire)) return E_FAIL;
  // The thread starts suspended so that the handle, the running flag and the duplicate
  // are all in place before its exit path can look at them.
  uintptr_t created = _beginthreadex(security, stackSize, &CWorkerThread::ThreadEntry, this,
                                     creationFlags | CREATE_SUSPENDED, &m_threadId);
  HANDLE handle = reinterpret_cast<HANDLE>(created);
  if (handle == nullptr) return E_FAIL;
  ReleaseEndHandle();
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &m_endHandle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    m_endHandle = nullptr;
  }
  m_handle.store(handle, std::memory_order_release);
  m_running.store(true, std::memory_order_release);
  if ((creationFlags & CREATE_SUSPENDED) == 0) ResumeThread(handle);
  return S_OK;
}

DWORD CWorkerThread::Join(DWORD milliseconds) {
  return WaitForSingleObject(m_handle.load(std::memory_order_acquire), milliseconds);
}

DWORD CWorkerThread::WaitForThreadEnd(DWORD milliseconds) {
  if (IsOwnThread()) return WAIT_TIMEOUT;
  // Only when the duplicate could not be taken (out of handles): the thread's own handle.
  if (m_endHandle == nullptr) return IsRunning() ? Join(milliseconds) : WAIT_OBJECT_0;
  DWORD result = WaitForSingleObject(m_endHandle, milliseconds);
  if (result == WAIT_OBJECT_0) ReleaseEndHandle();
  return result;
}

bool CWorkerThread::ForgetThreadAfterFork() {
  const bool wasRunning = m_running.load(std::memory_order_acquire);
  if (HANDLE handle = m_handle.exchange(nullptr, std::memory_order_acq_rel)) CloseHandle(handle);
  ReleaseEndHandle();
  m_running.store(false, std::memory_order_release);
  m_threadId = 0;
  return wasRunning;
}

bool CWorkerThread::IsOwnThread() const {
  return m_threadId != 0 && GetCurrentThreadId() == m_threadId;
}

void CWorkerThread::ReleaseEndHandle() {
  if (m_endHandle == nullptr) return;
  CloseHandle(m_endHandle);
  m_endHandle = nullptr;
}

unsigned STDMETHODCALLTYPE CWorkerThread::ThreadEntry(void* self) {
  CWorkerThread* thread = static_cast<CWorkerThread*>(self);
  OrvaneNameThisThread(thread->m_name);
  unsigned exitCode = thread->Run();
  HANDLE handle = thread->m_handle.exchange(nullptr, std::memory_order_acq_rel);
  thread->m_running.store(false, std::memory_order_release);
  if (handle != nullptr) CloseHandle(handle);
  // OnExit may delete the object: nothing here touches it afterwards.
  thread->OnExit();
  _endthreadex(exitCode);
}
