// Orvane's public interface: the logger object's class id and its logging interface.
//
// Each module of a program creates one object of CLSID_OrvaneLogger through COM, names its
// module once with RegisterModule, and logs with Log. Which lines are written, and where,
// comes from the machine-wide settings, re-read while the program runs.
#pragma once

#include <orvane/platform/unknwn.h>

// {7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}
inline constexpr CLSID CLSID_OrvaneLogger = {
    0x7A3C61E2, 0x5B1D, 0x4F0A, {0x9C, 0x2E, 0x3D, 0x81, 0xB7, 0xA4, 0x0F, 0x15}};

// {C2E94A57-8D36-4B1F-A0E5-61F2D9B3C7A8}
inline constexpr IID IID_IModuleLogger = {
    0xC2E94A57, 0x8D36, 0x4B1F, {0xA0, 0xE5, 0x61, 0xF2, 0xD9, 0xB3, 0xC7, 0xA8}};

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
