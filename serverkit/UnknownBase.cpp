#include "serverkit/UnknownBase.h"

#include "serverkit/ServerModule.h"

CUnknownBase::CUnknownBase(IUnknown* outer)
    : m_refCount(1), m_controllingUnknown(outer != nullptr ? outer : this) {
  InterlockedIncrement(&g_objectCount);
}

CUnknownBase::~CUnknownBase() { InterlockedDecrement(&g_objectCount); }

HRESULT STDMETHODCALLTYPE CUnknownBase::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (void* found = FindInterface(riid)) {
    *ppvObject = found;
    m_controllingUnknown->AddRef();
    return S_OK;
  }
  if (IsEqualIID(riid, IID_IUnknown)) {
    *ppvObject = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknownBase::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

// The decision to destroy rests on the value this thread's own decrement produced, so two
// threads releasing the last two references destroy the object exactly once.
ULONG STDMETHODCALLTYPE CUnknownBase::Release() {
  const LONG remaining = InterlockedDecrement(&m_refCount);
  if (remaining != 0) return static_cast<ULONG>(remaining);
  OnFinalRelease();
  delete this;
  return 0;
}

HRESULT CUnknownBase::Init() { return S_OK; }

void* CUnknownBase::FindInterface(REFIID) { return nullptr; }

// A count of 1 while the destructor runs keeps an AddRef/Release pair made during
// destruction from destroying the object a second time.
void CUnknownBase::OnFinalRelease() { m_refCount = 1; }
