// The examples of docs/operating.md of each output, compared with what orvane-log makes the
// component write: the console, a file, standard error (debugger output) and the system log's
// socket in each of the event service's formats. Only the parts that change from run to run (date,
// time, line number, thread id, host, process id) are left open.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "RegisteredStore.h"
#include "support/JournalFields.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

// label (text before the first ':' of the document's line, trimmed) -> example
std::map<std::string, std::string> ReadmeOutputExamples() {
  const std::string readme = files::ReadFile(SourcePath("docs/operating.md"));
  const size_t start = readme.find("console (1), stdout:");
  std::map<std::string, std::string> examples;
  if (start == std::string::npos) return examples;
  std::istringstream lines(readme.substr(readme.rfind('\n', start) + 1));
  std::string line, section;
  while (std::getline(lines, line) && line.rfind("```", 0) != 0) {
    const size_t colon = line.find(": ");
    const std::string label = line.substr(0, colon);
    const std::string example = line.substr(line.find_first_not_of(' ', colon + 1));
    if (label[0] != ' ') section = label.substr(0, label.find(','));
    examples[label[0] == ' ' ? section + " " + label.substr(label.find_first_not_of(' '))
                             : section] = example;
  }
  return examples;
}

std::string Escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// The example as a pattern: its volatile parts opened up.
std::regex Pattern(std::string example) {
  std::string pattern = Escaped(example);
  const std::pair<const char*, const char*> open[] = {
      {"<TAB>", "\t"},
      {R"(02/03/2006 14:03:07)", R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"},
      {R"(2006-03-02T14:03:07\.042123Z)", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)"},
      {R"(14:03:07\.042)", R"(\d\d:\d\d:\d\d\.\d{3})"},
      {R"(09:05:00\.999)", R"(\d\d:\d\d:\d\d\.\d{3})"},
      {"1a2c", "[0-9a-f]+"},
      {"TID=4242", R"(TID=\d+)"},
      {R"(tid="4242")", R"(tid="\d+")"},
      {" myhost Billing 4242 ", R"( \S+ Billing \d+ )"},
      {R"(Mar  2 14:03:07 Billing\[4242\])",
       R"([A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d Billing\[\d+\])"},
  };
  for (const auto& [from, to] : open)
    pattern = std::regex_replace(pattern, std::regex(Escaped(from)), to);
  // A file line's number is its place in the process's numbering.
  pattern = std::regex_replace(pattern, std::regex(R"(^\d+\t)"), R"(\d+\t)");
  return std::regex("^" + pattern + "$");
}

bool AnyLineMatches(const std::string& text, const std::regex& pattern) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (std::regex_match(line, pattern)) return true;
  return false;
}

// A datagram socket in place of the system log's.
class SyslogSocket {
 public:
  explicit SyslogSocket(const std::string& path) : m_fd(socket(AF_UNIX, SOCK_DGRAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~SyslogSocket() { close(m_fd); }
  bool Bound() const { return m_bound; }

  // Every datagram queued now.
  std::vector<std::string> Received() {
    std::vector<std::string> all;
    char buffer[65536];
    pollfd ready{m_fd, POLLIN, 0};
    while (poll(&ready, 1, 0) == 1) {
      const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      all.emplace_back(buffer, static_cast<size_t>(n));
    }
    return all;
  }

 private:
  int m_fd;
  bool m_bound = false;
};

class OutputExamplesTest : public ::testing::Test {
 protected:
  OutputExamplesTest() {
    settings::SetDword(settings::ApplicationKey("Billing"), "DefaultLogLevel", 35);
    settings::SetString(settings::kRoot, "OutputFilename", m_store.Store().File("billing.log"));
    settings::SetDword(settings::kRoot, "TruncateOutputFile", 1);
  }

  ProcessResult LogConnected(OutputType type, bool timestamp, bool threadId) {
    settings::SetOutputType(settings::kRoot, type);
    settings::SetDword(settings::kRoot, "Timestamp", timestamp);
    settings::SetDword(settings::kRoot, "ThreadID", threadId);
    return ProcessRunner().Run(
        {BuildPath("bin/orvane-log"), "-a", "Billing", "-m", "netio", "-l", "Info", "connected"});
  }

  RegisteredStore m_store;
  std::map<std::string, std::string> m_examples = ReadmeOutputExamples();
};

TEST_F(OutputExamplesTest, ConsoleFileAndDebuggerLinesLookAsTheReadmeShows) {
  const struct {
    const char* label;
    OutputType type;
    bool timestamp, threadId;
  } cases[] = {
      {"console (1)", OutputType::Console, false, false},
      {"console (1) with Timestamp, ThreadID", OutputType::Console, true, true},
      {"file (3)", OutputType::File, false, false},
      {"file (3) with ThreadID", OutputType::File, false, true},
      {"debugger output (4)", OutputType::Debugger, false, false},
      {"debugger output (4) with Timestamp, ThreadID", OutputType::Debugger, true, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(m_examples.count(c.label), 1u) << "docs/operating.md has no example for " << c.label;
    const ProcessResult result = LogConnected(c.type, c.timestamp, c.threadId);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string written = c.type == OutputType::Console ? result.out
                                : c.type == OutputType::Debugger
                                    ? result.err
                                    : files::ReadFile(m_store.Store().File("billing.log"));
    EXPECT_TRUE(AnyLineMatches(written, Pattern(m_examples[c.label])))
        << c.label << ": docs/operating.md shows\n"
        << m_examples[c.label] << "\nwritten:\n"
        << written;
  }
}

// journald's fields, one after the other, as docs/operating.md shows them.
std::string ShownFields(const std::string& datagram) {
  size_t at = 0;
  std::string shown;
  for (const auto& [name, value] : ReadJournalFields(datagram, &at)) {
    shown += (shown.empty() ? "" : " ") + name + "=" + value;
  }
  return shown;
}

TEST_F(OutputExamplesTest, TheSystemLogGetsWhatTheReadmeShowsInEachFormat) {
  const std::string path = m_store.Store().File("syslog.sock");
  SyslogSocket syslog(path);
  ASSERT_TRUE(syslog.Bound());
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath", path);
  const struct {
    const char* format;
    const char* label;
  } cases[] = {{"journal", "system log (2)"},
               {"rfc3164", "system log (2) rfc3164"},
               {"rfc5424", "system log (2) rfc5424"}};
  for (const auto& c : cases) {
    ASSERT_EQ(m_examples.count(c.label), 1u) << "docs/operating.md has no example for " << c.label;
    settings::SetString("Software\\Vantrel\\Logging\\EventService", "Format", c.format);
    const ProcessResult result = LogConnected(OutputType::EventService, false, false);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string received;
    const bool journal = std::string(c.format) == "journal";
    for (const std::string& datagram : syslog.Received()) {
      received += (journal ? ShownFields(datagram) : datagram) + "\n";
    }
    EXPECT_TRUE(AnyLineMatches(received, Pattern(m_examples[c.label])))
        << c.format << ": docs/operating.md shows\n"
        << m_examples[c.label] << "\nreceived:\n"
        << received;
  }
}

}  // namespace
