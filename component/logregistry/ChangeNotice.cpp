#include "logregistry/ChangeNotice.h"

#include <string>

CChangeNotice::~CChangeNotice() {
  Close();
  if (m_event != nullptr) CloseHandle(m_event);
}

void CChangeNotice::SetPath(HKEY root, const char* path) {
  m_root = root;
  m_path = path;
}

bool CChangeNotice::Arm() {
  if (m_path == nullptr) return false;
  if (m_event == nullptr) m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_event == nullptr) return false;
  Close();
  std::string path = m_path;
  HKEY key = nullptr;
  LONG rc;
  while ((rc = RegOpenKeyExA(m_root, path.c_str(), 0, KEY_NOTIFY, &key)) == ERROR_FILE_NOT_FOUND &&
         !path.empty()) {
    const size_t cut = path.rfind('\\');
    path.erase(cut == std::string::npos ? 0 : cut);
  }
  if (rc != ERROR_SUCCESS) return false;
  const bool whole = path.size() == std::char_traits<char>::length(m_path);
  const DWORD filter =
      whole ? REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET : REG_NOTIFY_CHANGE_NAME;
  if (RegNotifyChangeKeyValue(key, whole, filter, m_event, TRUE) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  m_key = key;
  return true;
}

void CChangeNotice::Close() {
  if (m_key == nullptr) return;
  RegCloseKey(m_key);
  m_key = nullptr;
  // Closing ends the request with a signal that reports no change.
  ResetEvent(m_event);
}
