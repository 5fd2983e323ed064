#include "EtcdWatch.h"

#include <curl/curl.h>

#include "Base64.h"
#include "HttpExchange.h"

namespace etcd {

namespace {

using nlohmann::json;

bool ReadResponse(const json& line, SWatchResponse& response, std::string& problem) {
  const auto error = line.find("error");
  if (error != line.end()) {
    problem = ErrorText(line);
    return false;
  }
  const json& result = Member(line, "result");
  response.revision = JsonInteger(Member(result, "header"), "revision");
  response.created = result.value("created", json(false)).is_boolean() &&
                     result.value("created", json(false)).get<bool>();
  response.canceled = result.value("canceled", json(false)).is_boolean() &&
                      result.value("canceled", json(false)).get<bool>();
  response.compactRevision = JsonInteger(result, "compact_revision");
  const json& reason = Member(result, "cancel_reason");
  if (reason.is_string()) response.cancelReason = reason.get<std::string>();
  const auto events = result.find("events");
  if (events == result.end()) return true;
  if (!events->is_array()) {
    problem = "a watch response without its events";
    return false;
  }
  for (const json& event : *events) {
    SWatchEvent taken;
    const json& type = Member(event, "type");
    taken.deleted = type.is_string() && type.get<std::string>() == "DELETE";
    if (!ReadKeyValue(Member(event, "kv"), taken.kv)) {
      problem = "a watch event whose key is not base64";
      return false;
    }
    response.events.push_back(taken);
  }
  return true;
}

}  // namespace

CEtcdWatch::CEtcdWatch(const SEtcdConnection& connection)
    : m_connection(connection), m_multi(curl_multi_init()) {}

CEtcdWatch::~CEtcdWatch() {
  Stop();
  curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void CEtcdWatch::Stop() {
  if (m_easy != nullptr) {
    curl_multi_remove_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(m_easy));
    curl_easy_cleanup(static_cast<CURL*>(m_easy));
    m_easy = nullptr;
  }
  curl_slist_free_all(static_cast<curl_slist*>(m_headers));
  m_headers = nullptr;
  m_pending.clear();
  m_canceled = false;
}

size_t CEtcdWatch::Receive(char* data, size_t size, size_t count, void* self) {
  CEtcdWatch* watch = static_cast<CEtcdWatch*>(self);
  watch->m_pending.append(data, size * count);
  watch->m_bytes += static_cast<long long>(size * count);
  return size * count;
}

bool CEtcdWatch::Start(const std::string& endpoint, const std::string& token,
                       const std::string& key, const std::string& rangeEnd, long long fromRevision,
                       std::string& problem) {
  Stop();
  CURL* curl = curl_easy_init();
  if (m_multi == nullptr || curl == nullptr) {
    curl_easy_cleanup(curl);
    problem = "cannot start an HTTP client";
    return false;
  }
  json create = {{"key", Base64Encode(key)}, {"start_revision", std::to_string(fromRevision)}};
  if (!rangeEnd.empty()) create["range_end"] = Base64Encode(rangeEnd);
  m_body = json{{"create_request", create}}.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: " + token).c_str());
  m_headers = headers;
  PrepareHandle(curl, m_connection);
  curl_easy_setopt(curl, CURLOPT_URL, (endpoint + "/v3/watch").c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  m_easy = curl;
  curl_multi_add_handle(static_cast<CURLM*>(m_multi), curl);
  return true;
}

bool CEtcdWatch::TakeLines(std::vector<SWatchResponse>& responses, std::string& problem) {
  for (size_t end; (end = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, end + 1)) {
    const json line = json::parse(m_pending.substr(0, end), nullptr, false);
    if (line.is_discarded()) {
      problem = "etcd sent a watch line that is no JSON: " + m_pending.substr(0, end);
      return false;
    }
    SWatchResponse response;
    if (!ReadResponse(line, response, problem)) return false;
    m_canceled = m_canceled || response.canceled;
    responses.push_back(response);
  }
  return true;
}

CEtcdWatch::EState CEtcdWatch::Wait(int timeoutMs, int extraFd,
                                    std::vector<SWatchResponse>& responses, std::string& problem) {
  CURLM* multi = static_cast<CURLM*>(m_multi);
  if (m_easy == nullptr) {
    problem = "no watch";
    return kEnded;
  }
  curl_waitfd extra = {extraFd, CURL_WAIT_POLLIN, 0};
  int ready = 0;
  curl_multi_poll(multi, extraFd >= 0 ? &extra : nullptr, extraFd >= 0 ? 1 : 0, timeoutMs, &ready);
  int running = 0;
  curl_multi_perform(multi, &running);
  if (!TakeLines(responses, problem)) return kEnded;
  if (m_canceled) {
    problem = "etcd canceled the watch";
    return kEnded;
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(m_easy), CURLINFO_RESPONSE_CODE, &status);
    if (message->data.result != CURLE_OK)
      problem = curl_easy_strerror(message->data.result);
    else if (status != 200)
      problem = "HTTP " + std::to_string(status) + ": " + m_pending;
    else
      problem = "etcd ended the watch";
    return kEnded;
  }
  if (running == 0) {
    problem = "etcd ended the watch";
    return kEnded;
  }
  return (extra.revents & CURL_WAIT_POLLIN) != 0 ? kInterrupted : kRunning;
}

}  // namespace etcd
