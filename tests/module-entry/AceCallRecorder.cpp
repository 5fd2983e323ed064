#include "AceCallRecorder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include <ace/Framework_Component.h>
#include <ace/Init_ACE.h>
#include <ace/Object_Manager.h>

namespace {

std::mutex& RecordLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}
AceCalls& Recorded() {
  static AceCalls* const calls = new AceCalls;
  return *calls;
}
bool g_pretendNotStarted = false;  // under RecordLock

template <class Function>
Function RealAce(const char* mangledName) {
  void* real = dlsym(RTLD_NEXT, mangledName);
  if (real == nullptr) std::abort();
  return reinterpret_cast<Function>(real);
}

}  // namespace

AceCalls RecordedAceCalls() {
  std::lock_guard<std::mutex> guard(RecordLock());
  return Recorded();
}

void ResetAceCalls() {
  std::lock_guard<std::mutex> guard(RecordLock());
  Recorded() = AceCalls();
}

void PretendAceNotStarted(bool pretend) {
  std::lock_guard<std::mutex> guard(RecordLock());
  g_pretendNotStarted = pretend;
}

int ACE::init() {
  {
    std::lock_guard<std::mutex> guard(RecordLock());
    ++Recorded().inits;
    if (g_pretendNotStarted) return 0;  // as when it initialises ACE
  }
  return RealAce<int (*)()>("_ZN3ACE4initEv")();
}

int ACE::fini() {
  {
    std::lock_guard<std::mutex> guard(RecordLock());
    ++Recorded().finis;
    if (g_pretendNotStarted) return 0;
  }
  return RealAce<int (*)()>("_ZN3ACE4finiEv")();
}

int ACE_Object_Manager::starting_up() {
  {
    std::lock_guard<std::mutex> guard(RecordLock());
    if (g_pretendNotStarted) return 1;
  }
  return RealAce<int (*)()>("_ZN18ACE_Object_Manager11starting_upEv")();
}

int ACE_Framework_Repository::remove_dll_components(const ACE_TCHAR* dll_name) {
  {
    std::lock_guard<std::mutex> guard(RecordLock());
    Recorded().removedDllComponents.push_back(dll_name != nullptr ? dll_name : "<null>");
  }
  using Real = int (*)(ACE_Framework_Repository*, const ACE_TCHAR*);
  return RealAce<Real>("_ZN24ACE_Framework_Repository21remove_dll_componentsEPKc")(this, dll_name);
}
