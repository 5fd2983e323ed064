#include "EtcdClient.h"

#include "Base64.h"
#include "HttpExchange.h"

namespace etcd {

namespace {

using nlohmann::json;

// A member without a leader holds a call until then: another member may answer at once.
const long kCallTimeoutMs = 2000;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

const json& Member(const json& object, const char* name) {
  static const json kNone = json::object();
  if (!object.is_object()) return kNone;
  const auto found = object.find(name);
  return found == object.end() ? kNone : *found;
}

long long JsonInteger(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return 0;
  if (found->is_number_integer()) return found->get<long long>();
  if (!found->is_string()) return 0;
  try {
    return std::stoll(found->get<std::string>());
  } catch (const std::exception&) {
    return 0;
  }
}

std::string PrefixEnd(const std::string& prefix) {
  std::string end = prefix;
  while (!end.empty()) {
    if (static_cast<unsigned char>(end.back()) < 0xff) {
      end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
      return end;
    }
    end.pop_back();
  }
  return std::string(1, '\0');  // every key
}

bool ReadKeyValue(const json& kv, SKeyValue& out) {
  if (!kv.is_object()) return false;
  out = SKeyValue();
  const auto key = kv.find("key");
  if (key == kv.end() || !key->is_string() || !Base64Decode(key->get<std::string>(), out.key))
    return false;
  const auto value = kv.find("value");
  if (value != kv.end() &&
      (!value->is_string() || !Base64Decode(value->get<std::string>(), out.value)))
    return false;
  out.createRevision = JsonInteger(kv, "create_revision");
  out.modRevision = JsonInteger(kv, "mod_revision");
  out.lease = JsonInteger(kv, "lease");
  return true;
}

std::string ErrorText(const json& answer) {
  std::string text;
  if (answer.is_object()) {
    const auto message = answer.find("message");
    const auto error = answer.find("error");
    if (message != answer.end() && message->is_string())
      text = message->get<std::string>();
    else if (error != answer.end() && error->is_string())
      text = error->get<std::string>();
    else if (error != answer.end() && error->is_object())
      return ErrorText(*error);
  }
  if (text.rfind("etcdserver: ", 0) == 0) text.erase(0, 12);
  return text.empty() ? "an answer that is no etcd answer" : text;
}

CEtcdClient::CEtcdClient(const SEtcdConnection& connection)
    : m_connection(connection), m_http(std::make_unique<CHttpExchange>(connection)) {
  if (m_connection.endpoints.empty()) m_connection.endpoints.push_back("http://127.0.0.1:2379");
}

CEtcdClient::~CEtcdClient() = default;

long long CEtcdClient::BytesMoved() const { return m_http->BytesMoved(); }

CEtcdClient::EOutcome CEtcdClient::CallOnce(const std::string& url, const std::string& body,
                                            json& answer, std::string& problem) {
  SHttpAnswer http;
  ++m_requests;
  if (!m_http->Post(url, body, m_token, kCallTimeoutMs, http, problem)) return kTryNext;
  answer = json::parse(http.body, nullptr, false);
  if (http.status == 200 && answer.is_object()) return kAnswered;
  problem = answer.is_discarded() ? "HTTP " + std::to_string(http.status) + ": " + http.body
                                  : ErrorText(answer);
  while (!problem.empty() && (problem.back() == '\n' || problem.back() == '\r')) problem.pop_back();
  if (Contains(problem, "invalid auth token") || Contains(problem, "auth token is expired"))
    return kTokenDropped;
  // A member cut off from its leader cannot serve a linearizable call; another may.
  if (http.status == 503 || Contains(problem, "no leader") || Contains(problem, "timed out") ||
      Contains(problem, "leader changed") || Contains(problem, "not capable"))
    return kTryNext;
  return kFailed;
}

bool CEtcdClient::Call(const std::string& path, const json& request, json& answer,
                       std::string& problem) {
  const std::string body = request.dump();
  bool reauthenticated = false;
  for (size_t tried = 0; tried < m_connection.endpoints.size();) {
    const std::string& endpoint = Endpoint();
    std::string why;
    EOutcome outcome = kAnswered;
    if (!m_connection.user.empty() && m_token.empty()) outcome = Authenticate(why);
    if (outcome == kAnswered) outcome = CallOnce(endpoint + path, body, answer, why);
    problem = "etcd at " + endpoint + ": " + why;
    switch (outcome) {
      case kAnswered: return true;
      case kFailed: return false;
      case kTokenDropped:
        m_token.clear();
        if (reauthenticated || m_connection.user.empty()) return false;
        reauthenticated = true;
        break;
      case kTryNext:
        ++tried;
        m_current = (m_current + 1) % m_connection.endpoints.size();
        break;
    }
  }
  if (m_connection.endpoints.size() > 1)
    problem = "no member of the etcd cluster answers (last: " + problem + ")";
  return false;
}

CEtcdClient::EOutcome CEtcdClient::Authenticate(std::string& problem) {
  const json request = {{"name", m_connection.user}, {"password", m_connection.password}};
  json answer;
  std::string why;
  EOutcome outcome = CallOnce(Endpoint() + "/v3/auth/authenticate", request.dump(), answer, why);
  if (outcome == kAnswered) {
    const auto token = answer.find("token");
    if (token != answer.end() && token->is_string()) {
      m_token = token->get<std::string>();
      return kAnswered;
    }
    why = "no token in the answer";
    outcome = kFailed;
  }
  problem = "cannot authenticate as " + m_connection.user + ": " + why;
  return outcome == kTokenDropped ? kFailed : outcome;
}

bool CEtcdClient::Token(std::string& token, std::string& problem) {
  if (!m_connection.user.empty() && m_token.empty()) {
    json answer;
    // Any cheap call authenticates on the way, over whichever member answers.
    if (!Call("/v3/maintenance/status", json::object(), answer, problem)) return false;
  }
  token = m_token;
  return true;
}

bool CEtcdClient::Range(const std::string& key, const std::string& rangeEnd, SRange& range,
                        std::string& problem, long long revision) {
  json request = {{"key", Base64Encode(key)}};
  if (revision != 0) request["revision"] = std::to_string(revision);
  if (!rangeEnd.empty()) request["range_end"] = Base64Encode(rangeEnd);
  json answer;
  if (!Call("/v3/kv/range", request, answer, problem)) return false;
  range = SRange();
  range.revision = JsonInteger(Member(answer, "header"), "revision");
  const auto kvs = answer.find("kvs");
  if (kvs == answer.end()) return true;
  if (!kvs->is_array()) {
    problem = "etcd at " + Endpoint() + ": a range answer without its keys";
    return false;
  }
  for (const json& kv : *kvs) {
    SKeyValue value;
    if (!ReadKeyValue(kv, value)) {
      problem = "etcd at " + Endpoint() + ": a key that is not base64";
      return false;
    }
    range.kvs.push_back(value);
  }
  return true;
}

bool CEtcdClient::Txn(const json& txn, bool& succeeded, long long& revision, std::string& problem) {
  json answer;
  if (!Call("/v3/kv/txn", txn, answer, problem)) return false;
  const auto flag = answer.find("succeeded");
  succeeded = flag != answer.end() && flag->is_boolean() && flag->get<bool>();
  revision = JsonInteger(Member(answer, "header"), "revision");
  return true;
}

bool CEtcdClient::LeaseGrant(long long ttlSeconds, long long& id, std::string& problem) {
  json answer;
  if (!Call("/v3/lease/grant", {{"TTL", std::to_string(ttlSeconds)}}, answer, problem))
    return false;
  id = JsonInteger(answer, "ID");
  if (id != 0) return true;
  problem = "etcd at " + Endpoint() + ": no lease granted: " + ErrorText(answer);
  return false;
}

bool CEtcdClient::LeaseKeepAlive(long long id, long long& ttlSeconds, std::string& problem) {
  json answer;
  if (!Call("/v3/lease/keepalive", {{"ID", std::to_string(id)}}, answer, problem)) return false;
  ttlSeconds = JsonInteger(Member(answer, "result"), "TTL");
  return true;
}

bool CEtcdClient::LeaseRevoke(long long id, std::string& problem) {
  json answer;
  return Call("/v3/lease/revoke", {{"ID", std::to_string(id)}}, answer, problem);
}

}  // namespace etcd
