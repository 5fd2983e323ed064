// One machine of the test's fleet: a store of its own (a copy of one with Orvane
// registered), its follower orvane-fleetd, and a running process (fleet-probe) that says
// which level it writes.
#pragma once

#include <string>
#include <vector>

#include "Spawned.h"

class CFleetMachine {
 public:
  CFleetMachine(std::string name, std::vector<std::string> groups, const std::string& directory);

  // Copies the registered store the first time; then starts the follower and the probe.
  bool Start(const std::string& templateStore, const std::string& endpoints);
  bool StartFollower(const std::vector<std::string>& extra = {});
  CSpawned& Follower() { return m_follower; }
  CSpawned& Probe() { return m_probe; }

  // The level the probe reported last (-1: none yet).
  int Level();
  const std::string& Name() const { return m_name; }
  const std::vector<std::string>& Groups() const { return m_groups; }
  const std::string& StorePath() const { return m_store; }
  // What the follower said so far.
  std::string FollowerLog() const;
  void SetEndpoints(const std::string& endpoints) { m_endpoints = endpoints; }

 private:
  std::string m_name;
  std::vector<std::string> m_groups;
  std::string m_directory;
  std::string m_store;
  std::string m_endpoints;
  CSpawned m_follower;
  CSpawned m_probe;
  std::string m_pending;
  int m_level = -1;
};

// A store at path with both servers of the build registered, and the event service
// pointed at a socket nobody listens on, made by the tools alone: no connection of the
// caller's keeps its journal open, so that the file can be copied for each machine.
bool MakeRegisteredStore(const std::string& path, std::string& problem);

// True when every machine's probe reports level within deadlineMs.
bool WaitForLevel(std::vector<CFleetMachine*> machines, int level, int deadlineMs);
