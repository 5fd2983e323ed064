// The bash completions of orvane-reg, orvane-log and orvane-ctl, called as bash calls them, over a
// store of the test's own.
#include <regex>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "support/TempStore.h"

namespace {

struct Completion {
  const char* name;
  const char* tool;
  std::vector<std::string> words;  // the command line, the word being completed last
  std::string expected;            // the candidates, one a line
};

const Completion kCompletions[] = {
    {"Verbs", "orvane-reg", {"orvane-reg", "ex"}, "export\n"},
    {"VerbSwitches",
     "orvane-reg",
     {"orvane-reg", "export", "HKLM", "f.reg", "/"},
     "/y\n/utf8\n/?\n"},
    {"SwitchesWithDashes", "orvane-reg", {"orvane-reg", "delete", "HKLM", "-v"}, "-v\n-ve\n-va\n"},
    {"Types", "orvane-reg", {"orvane-reg", "add", "HKLM\\\\X", "/t", "REG_Q"}, "REG_QWORD\n"},
    {"NothingForAValue", "orvane-reg", {"orvane-reg", "add", "HKLM\\\\X", "/d", ""}, ""},
    {"Roots", "orvane-reg", {"orvane-reg", "query", "hkc"}, "HKCR\\\n"},
    {"SubkeysFromTheStore",
     "orvane-reg",
     {"orvane-reg", "query", "'HKLM\\Software\\Vantrel\\Logging\\Orvane\\app"},
     "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\\n"},
    {"SubkeysOfAnEscapedKey",
     "orvane-reg",
     {"orvane-reg", "add",
      "HKLM\\\\Software\\\\Vantrel\\\\Logging\\\\Orvane\\\\Applications\\ Settings\\\\"},
     "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing\\\n"
     "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\My App\\\n"},
    {"Options", "orvane-log", {"orvane-log", "--re"}, "--reload\n"},
    {"Levels", "orvane-log", {"orvane-log", "-l", "Debug"}, "Debug_1\nDebug_2\nDebug_3\n"},
    {"Applications", "orvane-log", {"orvane-log", "-a", ""}, "Billing\nMy App\n"},
    {"ModulesOfTheApplication",
     "orvane-log",
     {"orvane-log", "--application=Billing", "-m", "n"},
     "netio\n"},
    {"CtlVerbs", "orvane-ctl", {"orvane-ctl", "c"}, "check\nclear\n"},
    {"CtlVerbOptions",
     "orvane-ctl",
     {"orvane-ctl", "explain", "Billing", "--"},
     "--level\n--user\n--help\n"},
    {"CtlApplications", "orvane-ctl", {"orvane-ctl", "explain", "B"}, "Billing\n"},
    {"CtlModulesOfTheApplication",
     "orvane-ctl",
     {"orvane-ctl", "explain", "--level", "Error", "Billing", ""},
     "netio\n"},
    {"CtlRaiseModule", "orvane-ctl", {"orvane-ctl", "raise", "Billing/n"}, "Billing/netio\n"},
    {"CtlRaiseLevel",
     "orvane-ctl",
     {"orvane-ctl", "raise", "Billing", "Debug"},
     "Debug_1\nDebug_2\nDebug_3\n"},
    {"CtlDurations",
     "orvane-ctl",
     {"orvane-ctl", "raise", "Billing", "Error", "--for", "1"},
     "10m\n1h\n"},
};

class CompletionTest : public ::testing::TestWithParam<Completion> {
 protected:
  CompletionTest() {
    m_runner.SetEnv("PATH", BuildPath("bin") + ":" + std::getenv("PATH"));
    const std::string settings =
        "orvane-reg add 'HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\";
    m_runner.Shell(settings + "Billing\\netio' /f >/dev/null && " + settings +
                   "My App' /f >/dev/null");
  }
  TempStore m_store;
  ProcessRunner m_runner;
};

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST_P(CompletionTest, OffersWhatFitsTheWord) {
  const Completion& c = GetParam();
  std::string words;
  for (const std::string& word : c.words) words += ShellQuoted(word) + " ";
  const std::string function = std::string("_") + c.tool;
  const ProcessResult result = m_runner.Shell(
      "source " + ShellQuoted(SourcePath(std::string("tools/") + c.tool + "/" + c.tool + ".bash")) +
      "\n"
      "compopt() { :; }\n"  // only bash's own completion may call it
      "COMP_WORDS=(" +
      words + ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n" +
      std::regex_replace(function, std::regex("-"), "_") +
      "\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\" | sed '/^$/d'\n"
      "complete -p " +
      c.tool + "\n");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, c.expected + "complete -F " +
                            std::regex_replace(function, std::regex("-"), "_") + " " + c.tool +
                            "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, CompletionTest, ::testing::ValuesIn(kCompletions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
