#include <new>

#include "serverkit/ClassFactory.h"
#include "serverkit/ServerDefinition.h"

// The interface is checked before the class, so any other interface is E_NOINTERFACE even
// for a class served elsewhere.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
  for (size_t i = 0; i < g_server.classCount; ++i) {
    const ClassEntry& entry = g_server.classes[i];
    if (!IsEqualCLSID(rclsid, *entry.classId)) continue;
    CClassFactory* factory = new (std::nothrow) CClassFactory(&entry);
    if (factory == nullptr) return E_OUTOFMEMORY;
    *ppv = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}
