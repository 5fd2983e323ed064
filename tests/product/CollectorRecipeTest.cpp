// The recipe of docs/operating.md for a fleet's central collector, run as written: the local
// rsyslog (Debian's inputs and the document's rule) forwards Orvane's events over TCP to a central
// rsyslog (the document's collector rule), both on loopback, and orvane-log's event arrives
// whole: application, module, level, severity and text.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "RegisteredStore.h"
#include "support/Rsyslog.h"
#include "support/Settings.h"

namespace {

// The body of the document's heredoc that writes file ("sudo tee FILE ... <<'EOF'").
std::string Heredoc(const std::string& readme, const std::string& file) {
  const size_t tee = readme.find("tee " + file + " ");
  if (tee == std::string::npos) return "";
  const size_t start = readme.find("<<'EOF'\n", tee);
  const size_t end = readme.find("\nEOF\n", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  return readme.substr(start + 8, end - start - 7);
}

// Replaces the one occurrence of from, failing the test if the document no longer has it.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the document's rule has no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class CDaemon {
 public:
  ~CDaemon() { CRsyslog::EndDaemon(m_pid, SIGTERM); }
  bool Start(const std::string& configuration, const std::string& directory,
             const std::string& ready) {
    m_pid = CRsyslog::StartDaemon(configuration, directory, ready, &m_error);
    return m_pid > 0;
  }
  const std::string& Error() const { return m_error; }

 private:
  pid_t m_pid = -1;
  std::string m_error;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CollectorRecipe, AnEventReachesTheCentralServerWhole) {
  const std::string readme = files::ReadFile(SourcePath("docs/operating.md"));
  const std::string local = Heredoc(readme, "/etc/rsyslog.d/60-orvane.conf");
  const std::string central = Heredoc(readme, "/etc/rsyslog.d/60-fleet.conf");
  ASSERT_NE(local, "") << "docs/operating.md has no local forwarding rule";
  ASSERT_NE(central, "") << "docs/operating.md has no collector rule";
  std::smatch socket;
  ASSERT_TRUE(std::regex_search(readme, socket, std::regex(R"(/v SocketPath /d (\S+) /f)")));
  ASSERT_NE(local.find("Socket=\"" + socket[1].str() + "\""), std::string::npos)
      << "the document's SocketPath is not the socket its rule listens on";

  RegisteredStore store;
  const std::string directory = store.Store().Directory();
  const std::string centralDirectory = directory + "/central",
                    localDirectory = directory + "/local";
  ASSERT_EQ(mkdir(centralDirectory.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(localDirectory.c_str(), 0700), 0);

  // The collector on a free loopback port, which it writes to a file.
  const std::string portFile = centralDirectory + "/port";
  CDaemon collector;
  ASSERT_TRUE(collector.Start(
      "global(workDirectory=\"" + centralDirectory + "\")\n" +
          ReplaceOnce(ReplaceOnce(central, "port=\"514\"",
                                  "address=\"127.0.0.1\" port=\"0\" listenPortFileName=\"" +
                                      portFile + "\""),
                      "/var/log/fleet.log", centralDirectory + "/fleet.log"),
      centralDirectory, portFile))
      << collector.Error();
  std::string port;
  for (int attempt = 0; attempt < 600 && port.empty(); ++attempt) {
    port = ReadFile(portFile);
    if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(port.empty());
  port = port.substr(0, port.find_first_of("\r\n"));

  // The local rsyslog: Debian's inputs (the system socket moved), then the document's rule.
  const std::string orvaneSocket = localDirectory + "/orvane-syslog.sock";
  CDaemon forwarder;
  ASSERT_TRUE(forwarder.Start(
      "global(workDirectory=\"" + localDirectory +
          "\")\n"
          "module(load=\"imuxsock\" SysSock.Name=\"" +
          localDirectory + "/dev-log\")\n" +
          ReplaceOnce(ReplaceOnce(ReplaceOnce(local, socket[1].str(), orvaneSocket),
                                  "target=\"logs.example.com\"", "target=\"127.0.0.1\""),
                      "port=\"514\"", "port=\"" + port + "\""),
      localDirectory, orvaneSocket))
      << forwarder.Error();

  // Orvane as the document sets it up.
  const char kService[] = "Software\\Vantrel\\Logging\\EventService";
  settings::SetString(kService, "Format", "rfc5424");
  settings::SetString(kService, "SocketPath", orvaneSocket);
  settings::SetDword(settings::ApplicationKey("Billing"), "OutputLoggerType", 2);
  const std::string text = "gateway \"10.0.0.7\" unreachable [retry 3] \\ caf\xc3\xa9";
  const ProcessResult logged = ProcessRunner().Run(
      {BuildPath("bin/orvane-log"), "-a", "Billing", "-m", "netio", "-l", "Error", text});
  ASSERT_EQ(logged.exitCode, 0) << logged.err;

  const std::regex line(
      R"(<11>1 \S+ \S+ Billing \d+ - \[orvane@32473 module="netio" level="20" severity="3" )"
      R"(tid="\d+" header="\[#Error    Billing\(netio\)\\\]"\] (.*))");
  std::smatch found;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string received;
  while (std::chrono::steady_clock::now() < deadline) {
    received = ReadFile(centralDirectory + "/fleet.log");
    if (std::regex_search(received, found, line)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(found.empty()) << "the collector wrote:\n" << received;
  EXPECT_EQ(found[1].str(), text);
}

}  // namespace
