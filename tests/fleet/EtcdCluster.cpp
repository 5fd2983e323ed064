/*
 * Runs etcd members as child processes on loopback and reports when they answer. The constructor
 * fixes the ports and the test's own connection settings once, and later starts reuse them, so a
 * member that was killed comes back at the same address on the same data. Starting a process and
 * waiting for it to serve are separate steps, which Start and Restart combine. The TLS settings
 * choose between http and https for clients, while members talk to each other over plain http.
 */
#include "EtcdCluster.h"

#include <sys/stat.h>
#include <unistd.h>

#include "EtcdClient.h"

CEtcdCluster::CEtcdCluster(std::string directory, int members, SEtcdTls tls)
    : m_directory(std::move(directory)), m_tls(std::move(tls)) {
  for (int i = 0; i < members; ++i) {
    m_clientPorts.push_back(FreePort());
    m_peerPorts.push_back(FreePort());
    m_members.push_back(std::make_unique<CSpawned>());
  }
  // Endpoint reads the port list and m_tls, so this runs after the ports are filled.
  for (int i = 0; i < members; ++i) m_admin.endpoints.push_back(Endpoint(i));
  m_admin.caCert = m_tls.ca;
}

std::string CEtcdCluster::Endpoint(int member) const {
  return std::string(m_tls.ca.empty() ? "http" : "https") +
         "://127.0.0.1:" + std::to_string(m_clientPorts[member]);
}

std::string CEtcdCluster::Endpoints() const {
  std::string list;
  for (int i = 0; i < Size(); ++i) list += (i == 0 ? "" : ",") + Endpoint(i);
  return list;
}

bool CEtcdCluster::StartMember(int member) {
  std::string cluster;
  for (int i = 0; i < Size(); ++i)
    cluster += (i == 0 ? "" : ",") + std::string("e") + std::to_string(i) +
               "=http://127.0.0.1:" + std::to_string(m_peerPorts[i]);
  const std::string name = "e" + std::to_string(member);
  const std::string client = Endpoint(member);
  const std::string peer = "http://127.0.0.1:" + std::to_string(m_peerPorts[member]);
  std::vector<std::string> argv = {
      "/usr/bin/etcd", "--name", name, "--data-dir", m_directory + "/" + name,
      "--listen-client-urls", client, "--advertise-client-urls", client, "--listen-peer-urls", peer,
      "--initial-advertise-peer-urls", peer, "--initial-cluster", cluster,
      "--initial-cluster-state", "new", "--initial-cluster-token", m_directory,
      // A killed leader is replaced within a second.
      "--heartbeat-interval", "50", "--election-timeout", "500", "--log-level", "warn", "--logger",
      "zap"};
  if (!m_tls.ca.empty()) {
    for (const std::string& arg :
         {std::string("--cert-file"), m_tls.serverCert, std::string("--key-file"), m_tls.serverKey,
          std::string("--trusted-ca-file"), m_tls.ca})
      argv.push_back(arg);
    if (m_tls.clientCertAuth) argv.push_back("--client-cert-auth");
  }
  return m_members[member]->Start(argv, {{"ETCD_UNSUPPORTED_ARCH", ""}},
                                  m_directory + "/" + name + ".log");
}

bool CEtcdCluster::WaitServing(int member, int deadlineMs) {
  // A copy narrowed to one endpoint, so that another member cannot answer in its place.
  // Certificate and user come from Admin() and must be set before the wait.
  etcd::SEtcdConnection one = m_admin;
  one.endpoints = {Endpoint(member)};
  etcd::CEtcdClient client(one);
  return WaitUntil(deadlineMs, [&] {
    etcd::SRange range;
    std::string problem;
    return client.Range("/health-check", "", range, problem);
  });
}

bool CEtcdCluster::Start(std::string& problem) {
  for (int i = 0; i < Size(); ++i)
    if (!StartMember(i)) {
      problem = "etcd did not start";
      return false;
    }
  // Waiting begins only after all have been started: a member of a new cluster cannot serve until
  // a majority is up, so waiting for the first of three would run into the deadline.
  for (int i = 0; i < Size(); ++i)
    if (!WaitServing(i, 20000)) {
      problem = "etcd member " + std::to_string(i) + " does not serve (" + m_directory + ")";
      return false;
    }
  return true;
}

bool CEtcdCluster::Restart(int member, std::string& problem) {
  if (!StartMember(member) || !WaitServing(member, 20000)) {
    problem = "etcd member " + std::to_string(member) + " does not serve again";
    return false;
  }
  return true;
}

bool CEtcdCluster::RestartAll(std::string& problem) {
  for (int i = 0; i < Size(); ++i) m_members[i]->Kill();
  return Start(problem);
}

void CEtcdCluster::KillAll() {
  for (auto& member : m_members) member->Kill();
}
