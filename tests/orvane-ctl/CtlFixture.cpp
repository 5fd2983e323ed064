#include "CtlFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/Settings.h"

SyslogSocket::SyslogSocket(const std::string& path) : m_path(path) {
  m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (m_socket < 0 || path.size() >= sizeof address.sun_path) throw std::runtime_error("no socket for " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind " + path + ": " + std::strerror(errno));
}

SyslogSocket::~SyslogSocket() {
  close(m_socket);
  unlink(m_path.c_str());
}

std::string SyslogSocket::Received() {
  char datagram[65536];
  ssize_t got;
  while ((got = recv(m_socket, datagram, sizeof datagram, MSG_DONTWAIT)) > 0)
    m_received.append(datagram, static_cast<size_t>(got)).push_back('\n');
  return m_received;
}

CtlFixture::CtlFixture() : m_syslog(m_store.Store().File("syslog.sock")) {
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath", m_store.Store().File("syslog.sock"));
}

ProcessResult CtlFixture::Ctl(const std::vector<std::string>& arguments, const std::string& input) const {
  std::vector<std::string> argv = {BuildPath("bin/orvane-ctl")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ProcessRunner().Run(argv, input);
}

ProcessResult CtlFixture::Log(const std::string& application, const std::string& module, int level,
                              const std::string& text) const {
  return ProcessRunner().Run({BuildPath("bin/orvane-log"), "-a", application, "-m", module, "-l",
                              std::to_string(level), text});
}
