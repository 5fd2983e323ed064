#include "HttpExchange.h"

#include <curl/curl.h>

#include <mutex>

namespace etcd {

namespace {

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool ParseEndpoints(const std::string& text, std::vector<std::string>& endpoints,
                    std::string& problem) {
  endpoints.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    std::string url = text.substr(start, comma == std::string::npos ? comma : comma - start);
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
      problem = "\"" + url + "\" is no etcd endpoint (http://HOST:PORT or https://HOST:PORT)";
      return false;
    }
    endpoints.push_back(url);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

void PrepareHandle(void* handle, const SEtcdConnection& connection) {
  CURL* curl = static_cast<CURL*>(handle);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 10L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
  // Only the endpoints' own schemes: a redirect never takes the request elsewhere.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  if (!connection.caCert.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, connection.caCert.c_str());
  if (!connection.cert.empty()) curl_easy_setopt(curl, CURLOPT_SSLCERT, connection.cert.c_str());
  if (!connection.key.empty()) curl_easy_setopt(curl, CURLOPT_SSLKEY, connection.key.c_str());
}

CHttpExchange::CHttpExchange(const SEtcdConnection& connection) : m_connection(connection) {
  GlobalInit();
  m_curl = curl_easy_init();
}

CHttpExchange::~CHttpExchange() { curl_easy_cleanup(static_cast<CURL*>(m_curl)); }

bool CHttpExchange::Post(const std::string& url, const std::string& body, const std::string& token,
                         long timeoutMs, SHttpAnswer& answer, std::string& problem) {
  CURL* curl = static_cast<CURL*>(m_curl);
  answer = SHttpAnswer();
  if (curl == nullptr) {
    problem = "cannot start an HTTP client";
    return false;
  }
  curl_easy_reset(curl);
  PrepareHandle(curl, m_connection);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  const std::string authorization = "Authorization: " + token;
  if (!token.empty()) headers = curl_slist_append(headers, authorization.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  const bool answered = Perform(timeoutMs, answer, problem);
  curl_slist_free_all(headers);
  m_bytes += static_cast<long long>(body.size());
  return answered;
}

bool CHttpExchange::Get(const std::string& url, long timeoutMs, SHttpAnswer& answer,
                        std::string& problem) {
  CURL* curl = static_cast<CURL*>(m_curl);
  answer = SHttpAnswer();
  if (curl == nullptr) {
    problem = "cannot start an HTTP client";
    return false;
  }
  curl_easy_reset(curl);
  PrepareHandle(curl, m_connection);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  return Perform(timeoutMs, answer, problem);
}

bool CHttpExchange::Perform(long timeoutMs, SHttpAnswer& answer, std::string& problem) {
  CURL* curl = static_cast<CURL*>(m_curl);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  m_bytes += static_cast<long long>(answer.body.size());
  if (rc != CURLE_OK) {
    problem = *error != '\0' ? error : curl_easy_strerror(rc);
    return false;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  return true;
}

}  // namespace etcd
