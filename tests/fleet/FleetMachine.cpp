/*
 * Gives each simulated machine a folder with its own registry store, and runs a follower and a
 * probe on that store through ORVANE_REGISTRY. The follower and the probe are tied together only
 * by the store: what the follower receives shows up as "level N" lines in the probe's output.
 * Level() drains that output without waiting, and WaitForLevel polls it across machines. The
 * template store must be made before the first Start, which copies it.
 */
#include "FleetMachine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "product/ProcessRunner.h"
#include "support/Files.h"

// m_directory is built from the member m_name, as the parameter has been moved from by then. This
// relies on the members being declared in the order name, directory, store.
CFleetMachine::CFleetMachine(std::string name, std::vector<std::string> groups,
                             const std::string& directory)
    : m_name(std::move(name)), m_groups(std::move(groups)), m_directory(directory + "/" + m_name),
      m_store(m_directory + "/registry.db") {}

bool CFleetMachine::Start(const std::string& templateStore, const std::string& endpoints) {
  if (m_endpoints.empty()) m_endpoints = endpoints;
  std::error_code failed;
  std::filesystem::create_directories(m_directory, failed);
  // An existing store is kept, so a second Start goes on with the settings already in it. A folder
  // that could not be created shows up here as a failed copy.
  if (!std::filesystem::exists(m_store) &&
      !std::filesystem::copy_file(templateStore, m_store, failed))
    return false;
  if (!StartFollower()) return false;
  if (!m_probe.Start({BuildPath("tests/fleet-probe")}, {{"ORVANE_REGISTRY", m_store}},
                     m_directory + "/probe.log", true))
    return false;
  // Level() reads until nothing is left; on a blocking pipe its last read would hang until the
  // probe wrote again.
  fcntl(m_probe.Output(), F_SETFL, O_NONBLOCK);
  return true;
}

bool CFleetMachine::StartFollower(const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {BuildPath("bin/orvane-fleetd"),
                                   "--endpoints",
                                   m_endpoints,
                                   "--machine",
                                   m_name,
                                   "--status-ttl",
                                   "5"};
  for (const std::string& group : m_groups) {
    argv.push_back("--group");
    argv.push_back(group);
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  return m_follower.Start(argv, {{"ORVANE_REGISTRY", m_store}}, m_directory + "/fleetd.log");
}

int CFleetMachine::Level() {
  char buffer[4096];
  ssize_t got;
  while ((got = read(m_probe.Output(), buffer, sizeof buffer)) > 0)
    m_pending.append(buffer, static_cast<size_t>(got));
  // Takes whole lines only: "level 30\nlev" sets 30 and keeps "lev" until the rest arrives. Other
  // lines are dropped, and with several level lines the last one wins.
  for (size_t end; (end = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, end + 1))
    if (m_pending.compare(0, 6, "level ") == 0) m_level = std::atoi(m_pending.c_str() + 6);
  return m_level;
}

std::string CFleetMachine::FollowerLog() const {
  return files::ReadFile(m_directory + "/fleetd.log");
}

bool MakeRegisteredStore(const std::string& path, std::string& problem) {
  ProcessRunner runner;
  runner.SetEnv("ORVANE_REGISTRY", path);
  const std::vector<std::vector<std::string>> commands = {
      {BuildPath("bin/orvane-regsvr"), "/s", BuildPath("lib/liborvane.so")},
      {BuildPath("bin/orvane-regsvr"), "/s", BuildPath("lib/liborvane-eventsvc.so")},
      {BuildPath("bin/orvane-reg"), "add", "HKLM\\Software\\Vantrel\\Logging\\EventService", "/v",
       "SocketPath", "/d", path + ".no-syslog.sock", "/f"}};
  for (const std::vector<std::string>& command : commands) {
    const ProcessResult result = runner.Run(command);
    if (result.exitCode == 0) continue;
    problem = command[0] + " failed: " + result.err;
    return false;
  }
  return true;
}

bool WaitForLevel(std::vector<CFleetMachine*> machines, int level, int deadlineMs) {
  return WaitUntil(deadlineMs, [&] {
    for (CFleetMachine* machine : machines)
      if (machine->Level() != level) return false;
    return true;
  });
}
