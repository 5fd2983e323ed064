#include "peers/OrvanePeer.h"

#include "ClientSession.h"

namespace {
const char* Configured(const std::string& path) {
  CClientSession& session = CClientSession::Get();
  session.SetOutput(OutputType::File, path);
  session.SetApplicationLevel(kLevel);
  return kModule;
}
}  // namespace

COrvanePeer::COrvanePeer(const std::string& path) : m_logger(Configured(path), "Billing") { m_logger.Reload(); }
