// A watch on a range of keys, streamed by etcd's JSON gateway over one HTTP connection. The
// owner's thread waits on it with Wait, which may also wait for a descriptor of its own (a
// signal's), and takes whole watch responses: etcd never splits one revision across two.
#pragma once

#include <string>
#include <vector>

#include "EtcdClient.h"
#include "EtcdConnection.h"

namespace etcd {

struct SWatchEvent {
  bool deleted = false;
  SKeyValue kv;  // a deleted key has its key and mod_revision only
};

struct SWatchResponse {
  long long revision = 0;  // of the store after the events
  bool created = false;
  bool canceled = false;
  long long compactRevision = 0;  // set when the revision asked for is compacted
  std::string cancelReason;
  std::vector<SWatchEvent> events;
};

class CEtcdWatch {
 public:
  enum EState { kRunning, kEnded, kInterrupted };

  explicit CEtcdWatch(const SEtcdConnection& connection);
  ~CEtcdWatch();
  CEtcdWatch(const CEtcdWatch&) = delete;
  CEtcdWatch& operator=(const CEtcdWatch&) = delete;

  // Opens the stream at endpoint for [key, rangeEnd) from the revision fromRevision.
  bool Start(const std::string& endpoint, const std::string& token, const std::string& key,
             const std::string& rangeEnd, long long fromRevision, std::string& problem);
  // Waits up to timeoutMs for the stream and, when it is not -1, for extraFd to be readable
  // (kInterrupted). Responses that came are appended. kEnded: the stream is over, problem
  // says why; a canceled watch ends it too.
  EState Wait(int timeoutMs, int extraFd, std::vector<SWatchResponse>& responses,
              std::string& problem);
  void Stop();
  long long BytesReceived() const { return m_bytes; }

 private:
  static size_t Receive(char* data, size_t size, size_t count, void* self);
  bool TakeLines(std::vector<SWatchResponse>& responses, std::string& problem);

  SEtcdConnection m_connection;
  void* m_multi;
  void* m_easy = nullptr;
  void* m_headers = nullptr;
  std::string m_body;
  std::string m_pending;
  long long m_bytes = 0;
  bool m_canceled = false;
};

}  // namespace etcd
