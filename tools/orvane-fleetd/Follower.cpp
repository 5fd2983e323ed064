#include "Follower.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "FleetScope.h"
#include "SettingsWriter.h"
#include "StoreFile.h"
#include "TimeText.h"

namespace fleetd {

namespace {

const long long kFirstBackoffMs = 500;
const long long kLastBackoffMs = 30000;

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Spreads what many followers do at once (retries, records) over a share of the wait.
long long Jittered(long long ms, double share) {
  static std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                 static_cast<unsigned>(SteadyMs()));
  std::uniform_real_distribution<double> spread(1.0 - share, 1.0 + share);
  return static_cast<long long>(static_cast<double>(ms) * spread(random));
}

std::string Span(long long seconds) {
  if (seconds < 120) return std::to_string(seconds) + " s";
  if (seconds < 7200) return std::to_string(seconds / 60) + " min";
  return std::to_string(seconds / 3600) + " h";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

CFollower::CFollower(const fleet::SFleetConfig& config, CFleetLog& log)
    : m_config(config), m_log(log), m_layout(config.prefix),
      m_scopes(fleet::MachineScopes(config.machine, config.groups)), m_client(config.connection),
      m_watch(config.connection), m_view(m_layout, m_scopes), m_status(m_layout, config.statusTtl) {
  // Machines start on different members, so that a cluster's load is shared.
  m_client.PreferEndpoint(std::hash<std::string>()(config.machine));
}

bool CFollower::WaitForStop(int stopFd, long long ms) {
  pollfd stop = {stopFd, POLLIN, 0};
  return poll(&stop, 1, static_cast<int>(std::max(0LL, ms))) > 0;
}

bool CFollower::Connect(std::string& problem) {
  if (m_needRead) {
    if (!m_view.FullRead(m_client, problem)) return false;
    m_needRead = false;
    m_log.Info("read the scopes " + Joined(m_scopes) + " whole at revision " +
               std::to_string(m_view.Revision()));
    Apply(m_view.Revision());
  } else {
    // A linearizable read: only a member in touch with its leader serves it.
    etcd::SRange range;
    if (!m_client.Range(m_layout.SettingsKey("all"), "", range, problem)) return false;
  }
  std::string token;
  if (!m_client.Token(token, problem)) return false;
  const std::string prefix = m_layout.ScopesPrefix();
  if (!m_watch.Start(m_client.Endpoint(), token, prefix, etcd::PrefixEnd(prefix),
                     m_view.Revision() + 1, problem))
    return false;
  m_watching = true;
  const long long now = toolsettings::SecondsNow();
  if (m_unreachableSince != 0)
    m_log.Notice("etcd is back after " + Span(now - m_unreachableSince) + ": following " +
                 m_client.Endpoint() + " from revision " + std::to_string(m_view.Revision() + 1));
  else if (m_connectedSince == 0)
    m_log.Notice("following " + m_client.Endpoint() + " from revision " +
                 std::to_string(m_view.Revision() + 1));
  if (m_connectedSince == 0) m_connectedSince = now;
  m_unreachableSince = 0;
  m_backoffMs = 0;
  PublishStatus(true);
  return true;
}

void CFollower::Unreachable(const std::string& problem) {
  const long long now = toolsettings::SecondsNow();
  m_backoffMs = std::min(kLastBackoffMs, std::max(kFirstBackoffMs, m_backoffMs * 2));
  const long long wait = Jittered(m_backoffMs, 0.2);
  const std::string kept = m_applied == 0
                               ? "nothing applied yet"
                               : "the store keeps revision " + std::to_string(m_applied) +
                                     ", applied " + Span(now - m_appliedAt) + " ago";
  const std::string next = "; next try in " + std::to_string((wait + 500) / 1000) + " s";
  if (m_unreachableSince == 0) {
    m_unreachableSince = now;
    m_log.Error("etcd cannot be reached: " + problem + "; " + kept + next);
  } else {
    m_log.Warning("etcd still cannot be reached after " + Span(now - m_unreachableSince) + ": " +
                  problem + "; " + kept + next);
  }
  m_connectedSince = 0;
  m_status.Disconnected();
  m_statusDueMs = SteadyMs() + wait;
}

void CFollower::Apply(long long revision) {
  const SWriteOutcome outcome = WriteMachineSettings(m_view, m_layout, m_scopes);
  if (!outcome.written) {
    m_error = "revision " + std::to_string(revision) + " not applied: " + outcome.problem;
    m_log.Error(m_error + "; the store keeps revision " + std::to_string(m_applied));
    PublishStatus(false);
    return;
  }
  m_applied = revision;
  m_appliedAt = toolsettings::SecondsNow();
  m_error = Joined(outcome.notes);
  if (!outcome.published)
    m_log.Notice("revision " + std::to_string(revision) + ": no scope of " + m_config.machine +
                 " has settings; the store's own are left as they are");
  else
    m_log.Notice("applied revision " + std::to_string(revision) + ": " +
                 std::to_string(outcome.changes) + (outcome.changes == 1 ? " change" : " changes") +
                 " in one transaction");
  for (const std::string& note : outcome.notes) m_log.Warning(note);
  PublishStatus(false);
}

void CFollower::PublishStatus(bool now) {
  // Records after a change wait up to a third of the TTL, so that a fleet's thousands of
  // followers do not all write at once.
  const long long due = now ? 0 : SteadyMs() + Jittered(m_config.statusTtl * 1000 / 6, 1.0);
  if (!now) {
    m_statusDueMs = std::min(m_statusDueMs, due);
    return;
  }
  fleet::SMachineRecord record;
  record.machine = m_config.machine;
  record.groups = m_config.groups;
  record.appliedRevision = m_applied;
  record.appliedAt = m_appliedAt;
  record.connectedSince = m_connectedSince;
  record.error = m_error;
  record.processes = CurrentProcesses();
  std::string problem;
  if (!m_status.Publish(m_client, record, toolsettings::SecondsNow(), problem))
    m_log.Warning("cannot write this machine's record: " + problem);
  m_statusDueMs = SteadyMs() + m_config.statusTtl * 1000 / 3;
}

void CFollower::Take(const etcd::SWatchResponse& response) {
  if (response.canceled) {
    m_watching = false;
    if (response.compactRevision != 0) {
      m_log.Warning("etcd has compacted the revisions after " + std::to_string(m_view.Revision()) +
                    " (it keeps those from " + std::to_string(response.compactRevision) +
                    "): reading the scopes whole");
      m_needRead = true;
    } else {
      m_log.Warning("etcd canceled the watch: " + response.cancelReason);
    }
    return;
  }
  // Events come in revision order; each revision is taken whole, then applied.
  const std::vector<etcd::SWatchEvent>& events = response.events;
  for (size_t first = 0; first < events.size();) {
    const long long revision = events[first].kv.modRevision;
    size_t end = first;
    while (end < events.size() && events[end].kv.modRevision == revision) ++end;
    std::vector<etcd::SWatchEvent> group;
    for (size_t i = first; i < end; ++i) group.push_back(events[i]);
    if (m_view.Take(group, revision)) Apply(revision);
    first = end;
  }
}

int CFollower::Run(int stopFd) {
  m_log.Notice("starts for machine " + m_config.machine +
               (m_config.groups.empty() ? "" : " (groups " + Joined(m_config.groups) + ")") +
               ": scopes " + Joined(m_scopes) + " under " + m_config.prefix + " of " +
               Joined(m_config.connection.endpoints) + ", into " +
               toolstore::StoreDescription(toolstore::StorePath()));
  for (;;) {
    if (!m_watching) {
      std::string problem;
      if (!Connect(problem)) {
        m_watch.Stop();
        Unreachable(problem);
        if (WaitForStop(stopFd, m_statusDueMs - SteadyMs())) break;
        continue;
      }
    }
    std::vector<etcd::SWatchResponse> responses;
    std::string problem;
    const long long wait = std::max(0LL, m_statusDueMs - SteadyMs());
    const etcd::CEtcdWatch::EState state =
        m_watch.Wait(static_cast<int>(std::min(wait, 60000LL)), stopFd, responses, problem);
    for (const etcd::SWatchResponse& response : responses)
      if (m_watching) Take(response);
    if (state == etcd::CEtcdWatch::kInterrupted) break;
    if (state == etcd::CEtcdWatch::kEnded && m_watching) {
      m_watching = false;
      m_log.Warning("the watch on " + m_client.Endpoint() + " ended (" + problem +
                    "): resuming from revision " + std::to_string(m_view.Revision() + 1));
      m_client.PreferEndpoint(m_client.EndpointIndex() + 1);
      m_status.Disconnected();
    }
    if (!m_watching) {
      m_watch.Stop();
      continue;
    }
    if (SteadyMs() >= m_statusDueMs) PublishStatus(true);
  }
  m_watch.Stop();
  m_status.Withdraw(m_client);
  m_log.Notice("stops; the store keeps revision " + std::to_string(m_applied));
  return 0;
}

}  // namespace fleetd
