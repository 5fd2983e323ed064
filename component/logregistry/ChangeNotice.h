// A notice of the next change below one key path of the settings store: its event is
// signalled once, after a change by any process, and Arm asks for the next one. While the
// path does not exist, its nearest existing key is watched for a subkey that appears or
// goes, so that the path's creation is a change too.
#pragma once

#include <orvane/platform/windows.h>

class CChangeNotice {
 public:
  CChangeNotice() = default;
  ~CChangeNotice();
  CChangeNotice(const CChangeNotice&) = delete;
  CChangeNotice& operator=(const CChangeNotice&) = delete;

  // The path below root; the string must outlive the notice.
  void SetPath(HKEY root, const char* path);
  // Replaces any earlier request. False when no request could be made (the store cannot be
  // read); the event then stays quiet.
  bool Arm();
  // Ends the request and drops a signal not yet taken; keeps the event.
  void Close();
  // An auto-reset event, null until the first Arm.
  HANDLE Event() const { return m_event; }
  bool IsArmed() const { return m_key != nullptr; }

 private:
  HKEY m_root = nullptr;
  const char* m_path = nullptr;
  HKEY m_key = nullptr;
  HANDLE m_event = nullptr;
};
