// One HTTP connection, kept open between requests: a POST of a JSON body and its whole answer,
// with the TLS files of an etcd connection.
#pragma once

#include <string>

#include "EtcdConnection.h"

namespace etcd {

struct SHttpAnswer {
  long status = 0;  // the HTTP status; 0 when no answer came
  std::string body;
};

class CHttpExchange {
 public:
  explicit CHttpExchange(const SEtcdConnection& connection);
  ~CHttpExchange();
  CHttpExchange(const CHttpExchange&) = delete;
  CHttpExchange& operator=(const CHttpExchange&) = delete;

  // False with a problem when no HTTP answer came (refused, TLS, timed out).
  bool Post(const std::string& url, const std::string& body, const std::string& token,
            long timeoutMs, SHttpAnswer& answer, std::string& problem);

  // A GET, as of etcd's /metrics.
  bool Get(const std::string& url, long timeoutMs, SHttpAnswer& answer, std::string& problem);

  // What the requests so far carried, both ways, in bytes.
  long long BytesMoved() const { return m_bytes; }

 private:
  bool Perform(long timeoutMs, SHttpAnswer& answer, std::string& problem);

  void* m_curl;
  SEtcdConnection m_connection;
  long long m_bytes = 0;
};

// Sets a curl handle up for one of the connection's endpoints: TLS files, no signals, keepalive.
void PrepareHandle(void* curl, const SEtcdConnection& connection);

}  // namespace etcd
