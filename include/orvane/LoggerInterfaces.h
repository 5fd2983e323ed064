// The logger object's class id and its interfaces, in namespace orvane and without a macro.
// <orvane/orvane.h> gives the same under their global names, with the platform's types.
#pragma once

#include <atomic>
#include <cstdint>

#include <orvane/platform/ComBase.h>

// The platform's calling convention of interface operations: the one the platform's headers
// give when they came first, none otherwise (x86-64). Undefined again at the end, so that
// the header leaves no macro behind.
#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#define ORVANE_DETAIL_UNDEFINE_STDMETHODCALLTYPE
#endif

namespace orvane {

// {7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}
inline constexpr GUID CLSID_OrvaneLogger = {
    0x7A3C61E2, 0x5B1D, 0x4F0A, {0x9C, 0x2E, 0x3D, 0x81, 0xB7, 0xA4, 0x0F, 0x15}};

// {C2E94A57-8D36-4B1F-A0E5-61F2D9B3C7A8}
inline constexpr GUID IID_IModuleLogger = {
    0xC2E94A57, 0x8D36, 0x4B1F, {0xA0, 0xE5, 0x61, 0xF2, 0xD9, 0xB3, 0xC7, 0xA8}};

// {0DC054FC-E8AF-4F9A-BC72-7D6CA3F715AD}
inline constexpr GUID IID_IInlineLevelCheck = {
    0x0DC054FC, 0xE8AF, 0x4F9A, {0xBC, 0x72, 0x7D, 0x6C, 0xA3, 0xF7, 0x15, 0xAD}};

// {FE310223-24AA-4D9B-BBD1-B309E80654C4}
inline constexpr GUID IID_ISourceLogger = {
    0xFE310223, 0x24AA, 0x4D9B, {0xBB, 0xD1, 0xB3, 0x09, 0xE8, 0x06, 0x54, 0xC4}};

// Clients call by slot position: the order of these operations is fixed.
struct IModuleLogger : IUnknown {
  // Names this object's module (once; a later call switches the object to another module).
  // Always S_OK for a name; E_POINTER for a null name, which changes nothing.
  virtual HRESULT STDMETHODCALLTYPE RegisterModule(const char* moduleName) = 0;
  // True once RegisterModule has named a module.
  virtual bool STDMETHODCALLTYPE IsRegistered() = 0;
  // Writes text at level (1 = most severe .. 45) if the settings let it through. Takes no
  // lock and allocates nothing. Levels outside 1..45 write nothing; a null text logs "".
  virtual void STDMETHODCALLTYPE Log(int level, const char* text) = 0;
  // True when Log at this level would write nothing (ask before formatting costly text).
  virtual bool STDMETHODCALLTYPE IsSuppressed(int level) = 0;
  // Re-reads the settings now: S_OK, or E_FAIL when the settings cannot be opened.
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  // Names the application (for the process). Always S_OK for a name; E_POINTER for null.
  virtual HRESULT STDMETHODCALLTYPE RegisterApplication(const char* applicationName) = 0;
};

// For C++ callers that test a level themselves and skip the call for a suppressed one. The
// same object as its IModuleLogger, reached with QueryInterface.
struct IInlineLevelCheck : IUnknown {
  // The highest level that the object's module writes now, 0 when it writes none: a line at
  // level L is written exactly when 1 <= L <= *word, as IsSuppressed says. Every load of the
  // settings updates the word in place; read it with a relaxed load, without a lock. It is
  // the word of the module registered at the time of the call (before RegisterModule, one
  // that stays 0): ask again after RegisterModule. It lives as long as the object.
  virtual const std::atomic<int32_t>* STDMETHODCALLTYPE LevelWord() = 0;
};

// For callers that know where in their source a line is logged. The same object as its
// IModuleLogger, reached with QueryInterface.
struct ISourceLogger : IUnknown {
  // Log, with the place that logged the line: the file as the compiler names it, the line
  // (1 and up) and the function. Each may be unknown: null, or 0 for the line. Outputs
  // with fields for them (the system log's) carry them; the others write the line as Log
  // does. The strings are read during the call only. Takes no lock, allocates nothing.
  virtual void STDMETHODCALLTYPE LogAt(int level, const char* text, const char* file, int line,
                                       const char* function) = 0;
};

// A line at level is written when the word allows it: one subtraction and one comparison.
inline bool LevelWordWrites(int32_t word, int level) {
  return static_cast<uint32_t>(level) - 1u < static_cast<uint32_t>(word);
}

}  // namespace orvane

#ifdef ORVANE_DETAIL_UNDEFINE_STDMETHODCALLTYPE
#undef STDMETHODCALLTYPE
#undef ORVANE_DETAIL_UNDEFINE_STDMETHODCALLTYPE
#endif
