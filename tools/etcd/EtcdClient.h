// The unary calls of etcd's v3 API through its JSON gateway, over the first endpoint of the
// cluster that answers: a member that cannot be reached, or that has lost its leader, hands
// the call on to the next. With a user, the client authenticates on first use and again when
// the cluster has dropped its token.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "EtcdConnection.h"

namespace etcd {

class CHttpExchange;

struct SKeyValue {
  std::string key;
  std::string value;
  long long createRevision = 0;
  long long modRevision = 0;
  long long lease = 0;
};

struct SRange {
  long long revision = 0;  // the store's revision the read saw
  std::vector<SKeyValue> kvs;
};

class CEtcdClient {
 public:
  explicit CEtcdClient(const SEtcdConnection& connection);
  ~CEtcdClient();
  CEtcdClient(const CEtcdClient&) = delete;
  CEtcdClient& operator=(const CEtcdClient&) = delete;

  // path: "/v3/kv/range". False with a problem that names the endpoint ("etcd at URL: ...").
  bool Call(const std::string& path, const nlohmann::json& request, nlohmann::json& answer,
            std::string& problem);

  // The keys from key up to rangeEnd (excluded; "" for key alone), as they were at revision
  // (0: now).
  bool Range(const std::string& key, const std::string& rangeEnd, SRange& range,
             std::string& problem, long long revision = 0);
  // A transaction as etcd's TxnRequest spells it; whether its compares held, and the revision
  // after it.
  bool Txn(const nlohmann::json& txn, bool& succeeded, long long& revision, std::string& problem);
  bool LeaseGrant(long long ttlSeconds, long long& id, std::string& problem);
  // ttlSeconds is 0 when the lease is gone.
  bool LeaseKeepAlive(long long id, long long& ttlSeconds, std::string& problem);
  bool LeaseRevoke(long long id, std::string& problem);

  // The endpoint calls go to first, and the token they carry (for a watch on the same one).
  const std::string& Endpoint() const { return m_connection.endpoints[m_current]; }
  size_t EndpointIndex() const { return m_current; }
  void PreferEndpoint(size_t index) { m_current = index % m_connection.endpoints.size(); }
  // Authenticates when a user is set and no token is held.
  bool Token(std::string& token, std::string& problem);
  const SEtcdConnection& Connection() const { return m_connection; }

  // Requests made and bytes moved, both ways, since the client was made.
  long long Requests() const { return m_requests; }
  long long BytesMoved() const;

 private:
  enum EOutcome { kAnswered, kFailed, kTryNext, kTokenDropped };
  EOutcome CallOnce(const std::string& url, const std::string& body, nlohmann::json& answer,
                    std::string& problem);
  EOutcome Authenticate(std::string& problem);

  SEtcdConnection m_connection;
  std::unique_ptr<CHttpExchange> m_http;
  size_t m_current = 0;
  std::string m_token;
  long long m_requests = 0;
};

// The member of that name, or an empty object.
const nlohmann::json& Member(const nlohmann::json& object, const char* name);
// An int64 as the gateway writes it (a JSON string) or as a number; 0 when absent.
long long JsonInteger(const nlohmann::json& object, const char* name);
// The key after every key that starts with prefix: the range_end of a prefix read.
std::string PrefixEnd(const std::string& prefix);
// A key-value of the gateway's JSON, its key and value decoded.
bool ReadKeyValue(const nlohmann::json& kv, SKeyValue& out);
// "permission denied" for the gateway's {"error": "etcdserver: permission denied", ...}.
std::string ErrorText(const nlohmann::json& answer);

}  // namespace etcd
