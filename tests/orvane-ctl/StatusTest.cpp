// status and raise against running processes of the real component: what each process
// publishes, what it forgets, and a level raised for a while that puts itself back.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <orvane/platform/registry.h>

#include "CtlFixture.h"
#include "support/Files.h"
#include "support/Settings.h"

namespace {

const std::string kRoot = settings::kRoot;
const std::string kBilling = settings::ApplicationKey("Billing");
const std::string kShop = settings::ApplicationKey("Shop");

// The block that status prints for one process, "" when it lists none.
std::string BlockOf(const std::string& out, pid_t pid) {
  const size_t begin = out.find("process " + std::to_string(pid) + " ");
  if (begin == std::string::npos) return "";
  const size_t end = out.find("\n\n", begin);
  return out.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class StatusTest : public CtlFixture {
 protected:
  std::string Status(const std::vector<std::string>& filters = {}) {
    std::vector<std::string> arguments = {"status"};
    arguments.insert(arguments.end(), filters.begin(), filters.end());
    return Ctl(arguments).out;
  }
};

TEST_F(StatusTest, ShowsEachRunningProcessItsOutputAndAFailedOpenAndForgetsAKilledOne) {
  // Shop runs as an unprivileged user who may not create its file, as a service would
  // whose log folder root made; without root, its folder is missing instead.
  const bool root = geteuid() == 0;
  const std::string folder = File("shop");
  const std::string shopLog = folder + "/shop.log";
  if (root) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_store.Store().Directory().c_str(), 0755), 0);
  }
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kShop, "OutputLoggerType", 3);
  settings::SetString(kShop, "OutputFilename", shopLog);
  settings::SetDword(kBilling, "DefaultLogLevel", 25);

  RunningLog billing({"-a", "Billing", "-m", "netio", "-l", "Error"}, File("billing.out"));
  RunningLog shop({"-a", "Shop", "-m", "cart", "-l", "Error"}, File("shop.out"),
                  root ? "nobody" : "");
  std::string out;
  ASSERT_TRUE(Eventually([&] {
    out = Status();
    return !BlockOf(out, billing.Pid()).empty() && !BlockOf(out, shop.Pid()).empty();
  })) << out;
  const std::string billingBlock = BlockOf(out, billing.Pid());
  EXPECT_NE(billingBlock.find("): Billing\n"), std::string::npos) << billingBlock;
  EXPECT_NE(billingBlock.find("  modules      netio 25\n"), std::string::npos) << billingBlock;
  EXPECT_NE(billingBlock.find("  output       standard output\n"), std::string::npos)
      << billingBlock;
  EXPECT_EQ(billingBlock.find("last error"), std::string::npos) << billingBlock;
  EXPECT_NE(billingBlock.find("  last load    "), std::string::npos) << billingBlock;

  const std::string shopBlock = BlockOf(out, shop.Pid());
  EXPECT_NE(shopBlock.find(root ? "(user nobody): Shop\n" : "): Shop\n"), std::string::npos)
      << shopBlock;
  EXPECT_NE(
      shopBlock.find("  output       the system log (configured: 3 (file), " + shopLog + ")\n"),
      std::string::npos)
      << shopBlock;
  EXPECT_NE(shopBlock.find("  last error   open " + shopLog + ": " +
                           (root ? "Permission denied" : "No such file or directory") + "\n"),
            std::string::npos)
      << shopBlock;
  EXPECT_NE(out.find("2 processes use Orvane with the store " + StorePath() + ".\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Ctl({"status"}).exitCode, 1) << "a process reports an error";

  const std::string onlyBilling = Status({"--app", "billing"});
  EXPECT_NE(BlockOf(onlyBilling, billing.Pid()), "");
  EXPECT_EQ(BlockOf(onlyBilling, shop.Pid()), "");
  EXPECT_EQ(BlockOf(Status({"--pid", std::to_string(shop.Pid())}), billing.Pid()), "");

  const pid_t killed = shop.Pid();
  shop.Kill(SIGKILL);
  out = Status();
  EXPECT_EQ(BlockOf(out, killed), "") << out;
  EXPECT_NE(BlockOf(out, billing.Pid()), "") << out;
  EXPECT_NE(out.find("1 process uses Orvane"), std::string::npos) << out;
  const ProcessResult gone = Ctl({"status", "--pid", std::to_string(killed)});
  EXPECT_EQ(gone.exitCode, 1);
}

// A process started with the override in its environment shows it beside the store's
// output; one whose variable is ignored is a process with a problem.
TEST_F(StatusTest, ShowsAProcessEnvironmentOverrideAndOneItIgnored) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kBilling, "DefaultLogLevel", 25);
  setenv("ORVANE_LEVEL", "Info,netio=Debug_3", 1);
  setenv("ORVANE_OUTPUT", "stderr", 1);
  RunningLog overridden({"-a", "Billing", "-m", "netio", "-l", "Error"}, File("billing.out"));
  setenv("ORVANE_LEVEL", "netio=loud", 1);
  unsetenv("ORVANE_OUTPUT");
  RunningLog ignored({"-a", "Billing", "-m", "netio", "-l", "Error"}, File("ignored.out"));
  unsetenv("ORVANE_LEVEL");
  std::string out;
  ASSERT_TRUE(Eventually([&] {
    out = Status();
    return !BlockOf(out, overridden.Pid()).empty() && !BlockOf(out, ignored.Pid()).empty();
  })) << out;
  const std::string block = BlockOf(out, overridden.Pid()) + "\n";
  EXPECT_NE(block.find("  modules      netio 42\n"), std::string::npos) << block;
  EXPECT_NE(block.find("  output       standard error (the debugger output) (configured: 1 "
                       "(console))\n"),
            std::string::npos)
      << block;
  EXPECT_NE(block.find("  override     ORVANE_LEVEL=Info,netio=Debug_3 ORVANE_OUTPUT=stderr, for "
                       "this process only, over the store\n"),
            std::string::npos)
      << block;
  const std::string ignoredBlock = BlockOf(out, ignored.Pid()) + "\n";
  EXPECT_NE(ignoredBlock.find("  modules      netio 25\n"), std::string::npos) << ignoredBlock;
  EXPECT_NE(ignoredBlock.find("  override     ORVANE_LEVEL=\"netio=loud\" is ignored: "),
            std::string::npos)
      << ignoredBlock;
  EXPECT_EQ(Ctl({"status", "--pid", std::to_string(overridden.Pid())}).exitCode, 0);
  EXPECT_EQ(Ctl({"status", "--pid", std::to_string(ignored.Pid())}).exitCode, 1);
}

TEST_F(StatusTest, ARaisedLevelReachesARunningProcessAtOnceAndEndsByItself) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kBilling, "DefaultLogLevel", 20);
  const std::string output = File("billing.out");
  RunningLog billing({"-a", "Billing", "-m", "netio", "-l", "Debug_3"}, output);
  ASSERT_TRUE(Eventually([&] { return !BlockOf(Status(), billing.Pid()).empty(); }));
  billing.Send("before the raise");

  const ProcessResult raised = Ctl({"raise", "Billing/netio", "Debug_3", "--for", "2s"});
  ASSERT_EQ(raised.exitCode, 0) << raised.err;
  EXPECT_NE(raised.out.find("Billing/netio: level 42 (#Debug_3) until "), std::string::npos)
      << raised.out;
  EXPECT_NE(raised.out.find("1 running process of Billing follows it now.\n"), std::string::npos)
      << raised.out;
  // At once: the process follows a change of the store within a fraction of a second; the
  // line sent first can only be written after that.
  int sent = 0;
  EXPECT_TRUE(Eventually(
      [&] {
        billing.Send("during " + std::to_string(sent++));
        return files::ReadFile(output).find("] during ") != std::string::npos;
      },
      2))
      << files::ReadFile(output);
  EXPECT_NE(BlockOf(Status(), billing.Pid()).find("  temporary    42 at Billing\\netio until "),
            std::string::npos);

  // By itself: nobody touches the store again.
  ASSERT_TRUE(Eventually(
      [&] { return BlockOf(Status(), billing.Pid()).find("temporary") == std::string::npos; }));
  EXPECT_NE(BlockOf(Status(), billing.Pid()).find("  modules      netio 20\n"), std::string::npos);
  billing.Send("after the end");
  billing.Send("still after the end");
  EXPECT_TRUE(Eventually([&] { return !BlockOf(Status(), billing.Pid()).empty(); }));
  const std::string written = files::ReadFile(output);
  EXPECT_EQ(written.find("before the raise"), std::string::npos) << written;
  EXPECT_EQ(written.find("after the end"), std::string::npos) << written;
  EXPECT_NE(Ctl({"check"}).out.find("the temporary level expired at "), std::string::npos);
}

TEST_F(StatusTest, AProcessStartedDuringARaiseAppliesItAndClearEndsIt) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kBilling, "DefaultLogLevel", 20);
  ASSERT_EQ(Ctl({"raise", "Billing", "40", "--for", "1h"}).exitCode, 0);
  const ProcessResult during = Log("Billing", "netio", 40, "logged while raised");
  EXPECT_NE(during.out.find("logged while raised"), std::string::npos) << during.out;
  const ProcessResult cleared = Ctl({"clear", "Billing"});
  EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_EQ(settings::ReadString(kBilling, "TemporaryLogLevel"), "<no value>");
  const ProcessResult after = Log("Billing", "netio", 40, "logged after the clear");
  EXPECT_EQ(after.out.find("logged after the clear"), std::string::npos) << after.out;
}

TEST_F(StatusTest, NamesFromARecordNeverReachTheTerminalAsControlCharacters) {
  settings::SetDword(kRoot, "OutputLoggerType", 0);
  settings::CreateKey(kRoot + "\\Applications Settings");
  // OSC, CSI and ST in their C0 and their C1 (UTF-8) forms, from another user's process.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chmod(m_store.Store().Directory().c_str(), 0755), 0);
  }
  RunningLog evil({"-a",
                   "Evil\x1b]0;owned\x07\xc2\x9d"
                   "0;again\xc2\x9c",
                   "-m",
                   "m\x1b[2J\xc2\x9b"
                   "2J",
                   "-l", "Error"},
                  File("evil.out"), root ? "nobody" : "");
  std::string out;
  ASSERT_TRUE(Eventually([&] { return !BlockOf(out = Status(), evil.Pid()).empty(); })) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(BlockOf(out, evil.Pid())
                .find("): Evil\\x1b]0;owned\\x07\\xc2\\x9d0;again\\xc2\\x9c\n"
                      "  modules      m\\x1b[2J\\xc2\\x9b2J "),
            std::string::npos)
      << out;
}

TEST_F(StatusTest, RaiseRefusesWhatCannotTakeEffect) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"raise", "Billing", "42", "--for", "2s"},
       1,
       "Applications Settings does not exist in the store"},
      {{"raise", "Billing", "46", "--for", "2s"}, 2, "\"46\" is no level"},
      {{"raise", "Billing", "Debug_3", "--for", "2"}, 2, "\"2\" is no duration"},
      {{"raise", "Billing", "Debug_3"}, 2, "raise needs --for DURATION"},
      {{"raise", "Billing/", "Debug_3", "--for", "1m"}, 2, "names no application"},
      {{"clear", "a\\b"}, 2, "has no backslash"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Ctl(c.arguments);
    EXPECT_EQ(result.exitCode, c.status) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(settings::ReadString(kBilling, "TemporaryLogLevel"), "<no key>");
}

// TemporaryLogLevelUntil, a REG_DWORD of seconds since 1970, holds ends up to
// 2106-02-07 06:28:15 UTC: every end before is stored to the second and shown as stored;
// one after is refused, and the key keeps what it had.
TEST_F(StatusTest, RaiseStoresEveryEndItsValueHoldsExactlyAndRefusesTheRest) {
  settings::CreateKey(kRoot + "\\Applications Settings");
  const long long last = 0xFFFFFFFFLL;
  const auto stored = [&]() -> long long {
    HKEY key = nullptr;
    DWORD until = 0, size = sizeof until;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBilling.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return -1;
    const LONG rc = RegQueryValueExA(key, "TemporaryLogLevelUntil", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&until), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? static_cast<long long>(until) : -1;
  };
  const long long left = last - static_cast<long long>(time(nullptr));
  const struct {
    std::string duration;
    long long seconds;
  } fits[] = {{"90s", 90},
              {"2h", 7200},
              {"20000d", 20000LL * 86400},
              {std::to_string(left / 86400 - 1) + "d", (left / 86400 - 1) * 86400},
              {std::to_string(left - 60) + "s", left - 60}};
  for (const auto& c : fits) {
    SCOPED_TRACE(c.duration);
    const long long before = time(nullptr);
    const ProcessResult raised = Ctl({"raise", "Billing", "40", "--for", c.duration});
    const long long after = time(nullptr);
    ASSERT_EQ(raised.exitCode, 0) << raised.err;
    const long long until = stored();
    EXPECT_GE(until, before + c.seconds);
    EXPECT_LE(until, after + c.seconds);
    char shown[40];
    const time_t at = static_cast<time_t>(until);
    std::tm parts{};
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", gmtime_r(&at, &parts));
    EXPECT_NE(raised.out.find(std::string("until ") + shown + ", at "), std::string::npos)
        << raised.out;
  }
  const long long kept = stored();
  for (const std::string& duration : {std::string("30000d"), std::to_string(left + 60) + "s",
                                      std::string("99999999999999999999d")}) {
    SCOPED_TRACE(duration);
    const ProcessResult raised = Ctl({"raise", "Billing", "40", "--for", duration});
    EXPECT_EQ(raised.exitCode, 2);
    EXPECT_NE(raised.err.find("--for " + duration +
                              " ends after 2106-02-07 06:28:15 UTC, the last time that "
                              "TemporaryLogLevelUntil (seconds since 1970, a REG_DWORD) can hold"),
              std::string::npos)
        << raised.err;
    EXPECT_EQ(stored(), kept);
  }
}

}  // namespace
