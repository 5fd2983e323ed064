// explain against the real component: for each way an operator sets things up, explain's
// first line must say what a new process of the application then does with the line.
#include <orvane/orvane.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>

#include "CtlFixture.h"
#include "support/Files.h"
#include "support/Settings.h"

namespace {

const std::string kRoot = settings::kRoot;
const std::string kApps = kRoot + "\\Applications Settings";
const std::string kBilling = settings::ApplicationKey("Billing");
const std::string kNetio = settings::ModuleKey("Billing", "netio");

// The value column of explain's line with that label.
std::string LineWith(const std::string& out, const std::string& label) {
  const size_t at = out.find("\n  " + label + " ");
  if (at == std::string::npos) return "<no line " + label + ">";
  const size_t begin = out.find_first_not_of(' ', at + 3 + label.size());
  return out.substr(begin, out.find('\n', begin) - begin);
}

class ExplainTest : public CtlFixture {
 protected:
  // Where orvane-log's line went: one of the places explain names, or "nowhere".
  std::string WhereLogged(const std::string& module, int level, const std::string& text,
                          const std::string& file) {
    const ProcessResult logged = Log("Billing", module, level, text);
    EXPECT_EQ(logged.exitCode, 0) << logged.err;
    std::string where;
    const auto seen = [&](bool found, const char* place) {
      if (found) where += where.empty() ? place : std::string(" and ") + place;
    };
    seen(logged.out.find(text) != std::string::npos, "standard output");
    seen(logged.err.find(text) != std::string::npos, "standard error");
    seen(!file.empty() && files::ReadFile(file).find(text) != std::string::npos, "the file");
    seen(m_syslog.Received().find(text) != std::string::npos, "the system log");
    return where.empty() ? "nowhere" : where;
  }

  // Where explain's first line says the line goes.
  std::string WhereExplained(const std::string& module, int level, int& status) {
    const ProcessResult explained =
        Ctl({"explain", "Billing", module, "--level", std::to_string(level)});
    status = explained.exitCode;
    const std::string first = explained.out.substr(0, explained.out.find('\n'));
    for (const char* place : {"standard output", "standard error", "the file", "the system log"})
      if (first.find(std::string(": written to ") + place) != std::string::npos) return place;
    return first.find(": not written") != std::string::npos ? "nowhere"
                                                            : "unclear: " + explained.out;
  }
};

TEST_F(ExplainTest, SaysWhatTheComponentDoes) {
  const std::string file = File("billing.log");
  const struct {
    const char* what;
    std::function<void()> setUp;
    const char* module;
    int level;
    const char* where;
  } cases[] = {
      {"no settings at all", [] {}, "netio", 20, "the system log"},
      {"no Applications Settings", [] { settings::SetDword(kRoot, "OutputLoggerType", 1); },
       "netio", 20, "the system log"},
      {"console from the root",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::CreateKey(kApps);
       },
       "netio", 20, "standard output"},
      {"the application's type over the root's",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "OutputLoggerType", 4);
       },
       "netio", 20, "standard error"},
      {"5 keeps the root's",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 4);
         settings::SetDword(kBilling, "OutputLoggerType", 5);
       },
       "netio", 20, "standard error"},
      {"below the application's level",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "DefaultLogLevel", 10);
       },
       "netio", 20, "nowhere"},
      {"a module's own level",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "DefaultLogLevel", 10);
         settings::SetDword(kNetio, "DefaultLogLevel", 42);
       },
       "netio", 40, "standard output"},
      {"a module key in other letter case",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "DefaultLogLevel", 10);
         settings::SetDword(settings::ModuleKey("Billing", "NETIO"), "DefaultLogLevel", 42);
       },
       "netio", 40, "nowhere"},
      {"a level stored as text",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetString(kBilling, "DefaultLogLevel", "10");
       },
       "netio", 30, "standard output"},
      {"a level above 45",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "DefaultLogLevel", 100);
       },
       "netio", 45, "standard output"},
      {"the file",
       [&] {
         settings::SetDword(kRoot, "OutputLoggerType", 3);
         settings::SetString(kBilling, "OutputFilename", file);
       },
       "netio", 20, "the file"},
      {"a file in a folder that does not exist",
       [&] {
         settings::SetDword(kRoot, "OutputLoggerType", 3);
         settings::SetString(kBilling, "OutputFilename", File("missing/billing.log"));
       },
       "netio", 20, "the system log"},
      {"the file without a name",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 3);
         settings::CreateKey(kBilling);
       },
       "netio", 20, "the system log"},
      {"no such output type", [] { settings::SetDword(kBilling, "OutputLoggerType", 7); }, "netio",
       20, "the system log"},
      {"nowhere", [] { settings::SetDword(kBilling, "OutputLoggerType", 0); }, "netio", 20,
       "nowhere"},
      {"an unknown application silenced",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kRoot, "SuppressUnknownApplications", 1);
         settings::CreateKey(kApps + "\\Other");
       },
       "netio", 20, "nowhere"},
      {"a temporary level of the application",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "DefaultLogLevel", 10);
         settings::SetDword(kNetio, "DefaultLogLevel", 15);
         settings::SetDword(kBilling, "TemporaryLogLevel", 42);
         settings::SetDword(kBilling, "TemporaryLogLevelUntil",
                            static_cast<DWORD>(time(nullptr) + 3600));
       },
       "netio", 40, "standard output"},
      {"an ended temporary level",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kBilling, "DefaultLogLevel", 10);
         settings::SetDword(kNetio, "TemporaryLogLevel", 42);
         settings::SetDword(kNetio, "TemporaryLogLevelUntil",
                            static_cast<DWORD>(time(nullptr) - 1));
       },
       "netio", 40, "nowhere"},
      {"a known application not silenced",
       [] {
         settings::SetDword(kRoot, "OutputLoggerType", 1);
         settings::SetDword(kRoot, "SuppressUnknownApplications", 1);
         settings::CreateKey(kBilling);
       },
       "netio", 20, "standard output"},
  };
  int index = 0;
  for (const auto& c : cases) {
    settings::DeleteTree(kRoot);
    unlink(file.c_str());
    c.setUp();
    int status = -1;
    const std::string explained = WhereExplained(c.module, c.level, status);
    const std::string text = "probe-" + std::to_string(index++);
    EXPECT_EQ(explained, c.where) << c.what;
    EXPECT_EQ(WhereLogged(c.module, c.level, text, file), c.where) << c.what;
    if (explained == "nowhere") {
      EXPECT_EQ(status, 1) << c.what;
    }
  }
}

TEST_F(ExplainTest, NamesTheMissingApplicationsSettings) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  const ProcessResult explained = Ctl({"explain", "Billing", "netio"});
  EXPECT_EQ(explained.exitCode, 1);
  EXPECT_NE(explained.out.find("because HKLM\\" + kApps + " does not exist"), std::string::npos)
      << explained.out;
  EXPECT_EQ(LineWith(explained.out, "store"), StorePath()) << explained.out;
}

TEST_F(ExplainTest, NamesAModuleKeyInOtherLetterCaseAndAMisspeltValue) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(settings::ModuleKey("Billing", "DB"), "DefaultLogLevl", 42);
  const ProcessResult explained = Ctl({"explain", "Billing", "db", "--level", "Debug_3"});
  EXPECT_EQ(explained.exitCode, 1);
  const std::string& out = explained.out;
  EXPECT_EQ(
      out.rfind("Billing(db) at #Debug_3 (42): not written: the module's level is 35 (default)\n",
                0),
      0u)
      << out;
  EXPECT_NE(out.find("\\Billing\\DB: the module key \"DB\" differs from the module \"db\""),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find(
          "\"DefaultLogLevl\" is not a setting Orvane reads; did you mean \"DefaultLogLevel\"?"),
      std::string::npos)
      << out;
}

TEST_F(ExplainTest, TellsWhetherTheProgramsUserMayOpenTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "taking the rights of nobody needs root";
  // A folder made by root that others may enter but not write, as /var/log/shop would be.
  const std::string top = File("var");
  const std::string folder = top + "/shop";
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(m_store.Store().Directory().c_str(), 0755), 0);
  settings::SetDword(kRoot, "OutputLoggerType", 3);
  settings::SetString(kBilling, "OutputFilename", folder + "/shop.log");

  const ProcessResult asNobody = Ctl({"explain", "Billing", "netio", "--user", "nobody"});
  EXPECT_EQ(asNobody.exitCode, 1);
  EXPECT_NE(
      asNobody.out.find("written to the system log\n  because the file cannot be opened (open " +
                        folder + "/shop.log: Permission denied (" + folder +
                        "/shop.log does not exist, and nobody"
                        " may not create files in " +
                        folder + "))"),
      std::string::npos)
      << asNobody.out;
  EXPECT_NE(access((folder + "/shop.log").c_str(), F_OK), 0) << "explain made the file";

  const ProcessResult asRoot = Ctl({"explain", "Billing", "netio"});
  EXPECT_EQ(asRoot.exitCode, 0) << asRoot.out;
  EXPECT_NE(asRoot.out.find("written to the file " + folder + "/shop.log\n"), std::string::npos)
      << asRoot.out;
  EXPECT_EQ(LineWith(asRoot.out, "opened by root"), "yes") << asRoot.out;

  settings::SetString(kBilling, "OutputFilename", folder + "/missing/shop.log");
  EXPECT_EQ(LineWith(Ctl({"explain", "Billing", "netio"}).out, "opened by root"),
            "open " + folder + "/missing/shop.log: No such file or directory (the folder " +
                folder + "/missing does not exist)");
}

TEST_F(ExplainTest, SaysSoWhenOrvaneIsNotRegistered) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::CreateKey(kApps);
  settings::DeleteTree(settings::ClassKey(CLSID_OrvaneLogger), HKEY_CLASSES_ROOT);
  const ProcessResult explained = Ctl({"explain", "Billing", "netio"});
  EXPECT_EQ(explained.exitCode, 1);
  EXPECT_EQ(
      explained.out.substr(0, explained.out.find('\n')),
      "Billing(netio) at #Error (20): not written: Orvane's server is not registered (no HKCR\\" +
          settings::ClassKey(CLSID_OrvaneLogger) +
          "\\InprocServer32), so no logger object can be made");
  EXPECT_EQ(Log("Billing", "netio", 20, "unregistered").exitCode, 1) << "orvane-log agrees";
}

TEST_F(ExplainTest, RefusesAStoreThatDoesNotExistAndMakesNone) {
  ProcessRunner runner;
  const std::string typo = File("typo.db");
  runner.SetEnv("ORVANE_REGISTRY", typo);
  for (const std::vector<std::string>& verb :
       std::vector<std::vector<std::string>>{{"explain", "Billing"}, {"check"}}) {
    std::vector<std::string> argv = {BuildPath("bin/orvane-ctl")};
    argv.insert(argv.end(), verb.begin(), verb.end());
    const ProcessResult result = runner.Run(argv);
    EXPECT_EQ(result.exitCode, 1) << verb[0];
    EXPECT_EQ(result.err, "orvane-ctl: the store " + typo + " does not exist\n") << verb[0];
    EXPECT_NE(access(typo.c_str(), F_OK), 0) << verb[0] << " made the store";
  }
}

}  // namespace
