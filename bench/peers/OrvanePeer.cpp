#include "peers/OrvanePeer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "ClientSession.h"

namespace {
const char* Configured(const std::string& path) {
  CClientSession& session = CClientSession::Get();
  session.SetOutput(OutputType::File, path);
  session.SetApplicationLevel(kLevel);
  return kModule;
}
}  // namespace

COrvanePeer::COrvanePeer(const std::string& path)
    : m_path(path), m_logger(Configured(path), "Billing") {
  m_logger.Reload();
}

void COrvanePeer::Drain() const {
  static const char kLast[] = "the peer's last line\n";
  m_logger.Log(kLevel, "the peer's last line");
  m_logger.Reload();
  const int fd = open(m_path.c_str(), O_RDONLY);
  if (fd < 0) return;
  char tail[sizeof kLast - 1];
  for (int i = 0; i < 10000; ++i) {
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size >= static_cast<off_t>(sizeof tail) &&
        pread(fd, tail, sizeof tail, size - static_cast<off_t>(sizeof tail)) ==
            static_cast<ssize_t>(sizeof tail) &&
        std::memcmp(tail, kLast, sizeof tail) == 0)
      break;
    usleep(100);
  }
  close(fd);
}
