// The README's commands, run as a reader would run them, against an installation of this
// build in a temporary prefix and a store of the test's own.
//
// Convention in README.md:
//   ```sh     blocks are run, in order, as one bash script (set -euo pipefail): every command
//             must succeed. Before they run, the test maps the absolute paths the README uses
//             into its temporary directory: /usr/local is the prefix this build is installed
//             into, /var/ and /etc/ are folders of the test's own. sudo runs its command as is
//             (the test is whoever runs it), and pkg-config finds the installed orvane.pc.
//             In a sanitizer build g++ gets the build's -fsanitize flags, so that what it
//             compiles can link the instrumented libraries.
//   ```cpp    the developer's example: compiled against the installation and run.
//   ```shell  the Makefile's front door (make run, make test, ...): each line is one make
//             command; the test checks that make knows it (make -n). They run for real
//             elsewhere: make run's script in product-demo-test, make install's cmake --install
//             in product-install-test and here, the suites in CI (.ci/run).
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

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ReadmeTest : public ::testing::Test {
 protected:
  ReadmeTest() : m_blocks(FencedBlocks(files::ReadFile(SourcePath("README.md")))) {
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

  // The README's absolute paths, inside the test's directory.
  std::string Mapped(const std::string& script) const {
    std::string text = Replace(script, "/usr/local", m_root.File("usr/local"));
    text = Replace(text, "/var/", m_root.File("var/"));
    return Replace(text, "/etc/", m_root.File("etc/"));
  }

  ProcessResult Install() const {
    return m_runner.Shell("cmake --install '" + BuildPath("") + "' --prefix '" + m_root.File("usr/local") +
                          "' >/dev/null && mkdir -p home etc/rsyslog.d");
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
      "ORVANE_REGISTRY='" + store + "' orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\EventService' "
      "/v SocketPath /d '" + m_root.File("nobody.sock") + "' /f >/dev/null\n";
  const ProcessResult run = m_runner.Shell(prelude + Mapped(script));
  ASSERT_EQ(run.exitCode, 0) << "stdout:\n" << run.out << "\nstderr:\n" << run.err;

  // The file block's last command shows the line it logged, as the README says.
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\d+\t\d\d:\d\d:\d\d\.\d{3}\t\[#Error    Billing\(netio\) \([0-9a-f]+\)\] +gateway unreachable\n)")))
      << run.out;
}

TEST_F(ReadmeTest, TheDevelopersExampleCompilesAndLogs) {
  const std::string example = Blocks("cpp");
  ASSERT_NE(example.find("orvane::ModuleLogger"), std::string::npos);
  const ProcessResult installed = Install();
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  {
    std::ofstream(m_root.File("example.cpp")) << example;
  }
  m_runner.SetEnv("ORVANE_REGISTRY", m_root.File("store.db"));
  const ProcessResult run = m_runner.Shell(
      "command g++ -std=c++17 ${SANITIZE:-} example.cpp $(pkg-config --cflags --libs orvane) "
      "-Wl,-rpath,\"$(pkg-config --variable=libdir orvane)\" -o example\n"
      "orvane-regsvr /s \"$(pkg-config --variable=serverlibrary orvane)\"\n"
      "orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\Orvane' /v OutputLoggerType /t REG_DWORD /d 1 /f >/dev/null\n"
      "orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings' /f >/dev/null\n"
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
    ASSERT_EQ(command.rfind("make ", 0), 0u) << "not a make command: " << line;
    const ProcessResult known = m_runner.Shell("make -n -C '" + SourcePath("") + "' " + command.substr(5) + " >/dev/null");
    EXPECT_EQ(known.exitCode, 0) << line << ": " << known.err;
    ++commands;
  }
  EXPECT_GT(commands, 0);
}

}  // namespace
