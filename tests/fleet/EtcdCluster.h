// An etcd cluster of the test's own: members on loopback ports chosen free at run time,
// their data in the test's folder, each started and ended by its process id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "EtcdConnection.h"
#include "Spawned.h"

struct SEtcdTls {
  std::string ca, serverCert, serverKey;  // PEM files; the members speak https
  bool clientCertAuth = false;            // clients must show a certificate the CA signed
};

class CEtcdCluster {
 public:
  CEtcdCluster(std::string directory, int members, SEtcdTls tls = SEtcdTls());
  ~CEtcdCluster() { KillAll(); }

  // Starts every member and waits until the cluster serves; false with a problem.
  bool Start(std::string& problem);
  void Kill(int member) { m_members[member]->Kill(); }
  void KillAll();
  // Starts a killed member again on its data; waits until it serves.
  bool Restart(int member, std::string& problem);
  // Starts every member again on its data; waits until the cluster serves.
  bool RestartAll(std::string& problem);
  bool WaitServing(int member, int deadlineMs);

  int Size() const { return static_cast<int>(m_members.size()); }
  std::string Endpoint(int member) const;
  std::string Endpoints() const;  // every member, comma-separated
  // How the test itself talks to it: set its user once authentication is on.
  etcd::SEtcdConnection& Admin() { return m_admin; }
  const std::string& Directory() const { return m_directory; }

 private:
  // A member on its data dir: a new one, or one killed before.
  bool StartMember(int member);

  std::string m_directory;
  SEtcdTls m_tls;
  std::vector<int> m_clientPorts, m_peerPorts;
  std::vector<std::unique_ptr<CSpawned>> m_members;
  etcd::SEtcdConnection m_admin;
};
