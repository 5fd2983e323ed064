// The commands of the README and of the documents in docs/, run as a reader would run them,
// in the order the README lists the documents, against an installation of this build in a
// temporary prefix and a store of the test's own.
//
// Convention in the README and the documents:
//   ```sh     blocks are run, in order, as one bash script (set -euo pipefail): every command
//             must succeed. Before they run, the test maps the absolute paths the README uses
//             into its temporary directory: /usr/local is the prefix this build is installed
//             into, /var/ and /etc/ are folders of the test's own. sudo runs its command as is
//             (the test is whoever runs it), and pkg-config finds the installed orvane.pc.
//             In a sanitizer build g++ gets the build's -fsanitize flags, so that what it
//             compiles can link the instrumented libraries.
//   ```cpp    the developer's example: compiled against the installation and run.
//   ```shell  the Makefile's front door (make run, make test, ...): each line is one make
//             command, maybe after sudo; the test checks that make knows it (make -n). They run for
//             real elsewhere: make run's script in product-demo-test, make install's cmake
//             --install in product-install-test and here, the suites in CI (.ci/run).
//   ```output  what the ```sh block just before it prints on standard output, line for line,
//             with the same mapping of paths; "..." in a line stands for any text (times,
//             thread ids, the reader's home).
//   ```text, ```cmake  shown, not run (layouts, outputs, configuration snippets).
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "SanitizerFlags.h"
#include "support/TempStore.h"

namespace {

struct Block {
  std::string language;
  std::string text;
};

std::vector<Block> FencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream lines(markdown);
  std::string line;
  Block* open = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      if (open != nullptr) {
        open = nullptr;
      } else {
        blocks.push_back(Block{line.substr(3), ""});
        open = &blocks.back();
      }
    } else if (open != nullptr) {
      open->text += line + "\n";
    }
  }
  return blocks;
}

// The README, then the documents in the order its table of where to read on gives them.
std::string Documents() {
  std::string text;
  for (const char* document : {"README.md", "docs/operating.md", "docs/fleet.md",
                               "docs/security.md", "docs/packaging.md", "docs/performance.md"})
    text += files::ReadFile(SourcePath(document));
  return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The line the script prints before block (an index into the README's blocks).
std::string Marker(size_t block) { return "@@ README block " + std::to_string(block) + " @@"; }

// What block printed, between its marker and the next one.
std::string BlockOutput(const std::string& out, size_t block) {
  const std::string marker = Marker(block) + "\n";
  const size_t start = out.find(marker);
  if (start == std::string::npos) return "";
  const size_t from = start + marker.size();
  const size_t next = out.find("@@ README block ", from);
  return out.substr(from, next == std::string::npos ? std::string::npos : next - from);
}

// Each expected line matches one printed line, in order, "..." matching any text.
void ExpectPrinted(const std::string& printed, const std::string& expected,
                   const std::string& commands) {
  std::istringstream printedLines(printed), expectedLines(expected);
  std::string got, want;
  int line = 0;
  while (std::getline(expectedLines, want)) {
    ++line;
    if (!std::getline(printedLines, got)) {
      ADD_FAILURE() << "line " << line << " missing: " << want << "\nprinted:\n"
                    << printed << "\nby:\n"
                    << commands;
      return;
    }
    std::string pattern;
    for (size_t at = 0; at < want.size();) {
      if (want.compare(at, 3, "...") == 0) {
        pattern += ".*";
        at += 3;
      } else {
        if (std::string("\\^$.|?*+()[]{}").find(want[at]) != std::string::npos) pattern += '\\';
        pattern += want[at++];
      }
    }
    EXPECT_TRUE(std::regex_match(got, std::regex(pattern)))
        << "line " << line << ": " << got << "\nexpected: " << want << "\nby:\n"
        << commands;
  }
  if (std::getline(printedLines, got))
    ADD_FAILURE() << "printed more: " << got << "\nby:\n" << commands;
}

class ReadmeTest : public ::testing::Test {
 protected:
  ReadmeTest() : m_blocks(FencedBlocks(Documents())) {
    m_runner.SetEnv("HOME", m_root.File("home"));
    m_runner.SetEnv("XDG_DATA_HOME", "");
    m_runner.SetEnv("ORVANE_REGISTRY", "");
    m_runner.SetEnv("PKG_CONFIG_PATH", m_root.File("usr/local/" ORVANE_TEST_LIBDIR "/pkgconfig"));
    m_runner.SetEnv("PATH", m_root.File("usr/local/bin") + ":" + std::getenv("PATH"));
    m_runner.SetEnv("SANITIZE", SanitizerFlags());
    m_runner.SetWorkingDirectory(m_root.Directory());
  }

  std::string Blocks(const std::string& language) const {
    std::string joined;
    for (const Block& block : m_blocks)
      if (block.language == language) joined += block.text;
    return joined;
  }

  // The sh blocks as one script, each announced by a line of its own, so that what each
  // printed can be told apart.
  std::string MarkedShellBlocks() const {
    std::string script;
    for (size_t i = 0; i < m_blocks.size(); ++i)
      if (m_blocks[i].language == "sh") script += "echo '" + Marker(i) + "'\n" + m_blocks[i].text;
    return script;
  }

  // The README's absolute paths, inside the test's directory.
  std::string Mapped(const std::string& script) const {
    std::string text = Replace(script, "/usr/local", m_root.File("usr/local"));
    text = Replace(text, "/var/", m_root.File("var/"));
    return Replace(text, "/etc/", m_root.File("etc/"));
  }

  ProcessResult Install() const {
    return m_runner.Shell("cmake --install '" + BuildPath("") + "' --prefix '" +
                          m_root.File("usr/local") + "' >/dev/null && mkdir -p home etc/rsyslog.d");
  }

  TempStore m_root;  // also the store the test's own process would use
  ProcessRunner m_runner;
  std::vector<Block> m_blocks;
};

TEST_F(ReadmeTest, EveryShellBlockRunsAgainstAnInstallation) {
  const std::string script = Blocks("sh");
  ASSERT_NE(script.find("orvane-reg add"), std::string::npos) << "no sh blocks found";
  const ProcessResult installed = Install();
  ASSERT_EQ(installed.exitCode, 0) << installed.err;

  // No line of the test may reach the machine's system log: the event service of the
  // store the README sets up sends to a socket nobody reads.
  const std::string store = Mapped("/var/lib/orvane/registry.db");
  const std::string prelude =
      "sudo() { \"$@\"; }\n"
      "g++() { command g++ ${SANITIZE:-} \"$@\"; }\n"
      "orvane-regsvr() {\n"
      "  command orvane-regsvr \"$@\" || return\n"
      "  orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\EventService' /v SocketPath /d '" +
      m_root.File("nobody.sock") +
      "' /f >/dev/null\n"
      "}\n"
      "ORVANE_REGISTRY='" +
      store +
      "' orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\EventService' "
      "/v SocketPath /d '" +
      m_root.File("nobody.sock") + "' /f >/dev/null\n";
  const ProcessResult run = m_runner.Shell(prelude + Mapped(MarkedShellBlocks()));
  ASSERT_EQ(run.exitCode, 0) << "stdout:\n" << run.out << "\nstderr:\n" << run.err;

  int checked = 0;
  for (size_t i = 1; i < m_blocks.size(); ++i) {
    if (m_blocks[i].language != "output") continue;
    ASSERT_EQ(m_blocks[i - 1].language, "sh") << "an output block follows no sh block:\n"
                                              << m_blocks[i].text;
    ExpectPrinted(BlockOutput(run.out, i - 1), Mapped(m_blocks[i].text), m_blocks[i - 1].text);
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no output blocks found";
}

TEST_F(ReadmeTest, TheDevelopersExampleCompilesAndLogs) {
  const std::string example = Blocks("cpp");
  ASSERT_NE(example.find("orvane::ModuleLogger"), std::string::npos);
  const ProcessResult installed = Install();
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  { std::ofstream(m_root.File("example.cpp")) << example; }
  m_runner.SetEnv("ORVANE_REGISTRY", m_root.File("store.db"));
  const ProcessResult run = m_runner.Shell(
      "command g++ -std=c++17 ${SANITIZE:-} example.cpp $(pkg-config --cflags --libs orvane) "
      "-Wl,-rpath,\"$(pkg-config --variable=libdir orvane)\" -o example\n"
      "orvane-regsvr /s \"$(pkg-config --variable=serverlibrary orvane)\"\n"
      "orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\Orvane' /v OutputLoggerType /t REG_DWORD "
      "/d 1 /f >/dev/null\n"
      "orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings' /f "
      ">/dev/null\n"
      "./example\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[#Error    Billing(netio)] connection refused\n"
                         "[#Info     Billing(netio)] 3 invoices sent\n"),
            std::string::npos)
      << run.out;
}

TEST_F(ReadmeTest, EveryMakeCommandIsAFrontDoorTarget) {
  std::istringstream lines(Blocks("shell"));
  std::string line;
  int commands = 0;
  while (std::getline(lines, line)) {
    const std::string command = line.substr(0, line.find('#'));
    if (command.find_first_not_of(' ') == std::string::npos) continue;
    const size_t make = command.rfind("sudo ", 0) == 0 ? 5 : 0;
    ASSERT_EQ(command.compare(make, 5, "make "), 0) << "not a make command: " << line;
    const ProcessResult known = m_runner.Shell("make -n -C '" + SourcePath("") + "' " +
                                               command.substr(make + 5) + " >/dev/null");
    EXPECT_EQ(known.exitCode, 0) << line << ": " << known.err;
    ++commands;
  }
  EXPECT_GT(commands, 0);
}

}  // namespace
