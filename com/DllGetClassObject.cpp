#include <new>

#include "com/ClassFactory.h"
#include "com/ClassTable.h"

// The interface is checked before the class, so any other interface is E_NOINTERFACE even
// for a class served elsewhere.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
  for (int i = 0; i < g_classCount; ++i) {
    if (!IsEqualCLSID(rclsid, *g_classTable[i].classId)) continue;
    CClassFactory* factory = new (std::nothrow) CClassFactory(&g_classTable[i]);
    if (factory == nullptr) return E_OUTOFMEMORY;
    *ppv = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}
