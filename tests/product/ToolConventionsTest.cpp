// What a Debian user expects of every tool: --help and --version on standard output with
// status 0, an unknown option named as such, and a man page that documents every option
// the help lists.
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "support/TempStore.h"

namespace {

struct Tool {
  const char* name;
  std::vector<std::string> helpArguments;  // besides --help
  std::vector<std::string> verbs;          // whose own help the man page covers too
  const char* unknownOption;
  int usageStatus;
};

const Tool kTools[] = {
    {"orvane-reg", {"/?", "-?", "/h"}, {"query", "add", "delete", "import", "export"}, "frob", 1},
    {"orvane-regsvr", {"/?", "-?", "-h"}, {}, "--frob", 1},
    {"orvane-log", {"-h"}, {}, "--frob", 2},
    {"orvane-demo", {"-h"}, {}, "--frob", 2},
    {"orvane-ctl", {"-h"}, {}, "--frob", 2},
    {"orvane-fleetd", {"-h"}, {}, "--frob", 2},
};

class ToolConventionsTest : public ::testing::TestWithParam<Tool> {
 protected:
  ProcessResult Run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), BuildPath(std::string("bin/") + GetParam().name));
    return ProcessRunner().Run(arguments);
  }
  TempStore m_store;  // nothing may touch the user's own
};

TEST_P(ToolConventionsTest, HelpAndVersionGoToStandardOutputAndSucceed) {
  const Tool& tool = GetParam();
  std::vector<std::string> helps = tool.helpArguments;
  helps.push_back("--help");
  for (const std::string& help : helps) {
    const ProcessResult result = Run({help});
    EXPECT_EQ(result.exitCode, 0) << help;
    EXPECT_EQ(result.out.rfind(std::string("Usage: ") + tool.name, 0), 0u)
        << help << ": " << result.out;
    EXPECT_EQ(result.err, "") << help;
  }
  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string(tool.name) + " (Orvane) " ORVANE_TEST_VERSION "\n");
}

TEST_P(ToolConventionsTest, AnUnknownOptionIsNamedOnStandardError) {
  const Tool& tool = GetParam();
  const ProcessResult result = Run({tool.unknownOption, "x"});
  EXPECT_EQ(result.exitCode, tool.usageStatus);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(std::string("nknown")), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(tool.unknownOption), std::string::npos) << result.err;
}

// The options as the help spells them: -x, --long, /x (and /?).
std::set<std::string> Options(const std::string& help) {
  static const std::regex option(R"((?:^|[\s,\[|(])(--?[a-zA-Z][a-zA-Z0-9-]*|/[a-zA-Z0-9?]+|-\?))");
  std::set<std::string> found;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
    found.insert((*it)[1]);
  return found;
}

TEST_P(ToolConventionsTest, TheManPageIsBuiltAndDocumentsEveryOptionOfTheHelp) {
  const Tool& tool = GetParam();
  const std::string page = files::ReadFile(BuildPath(std::string("man/") + tool.name + ".1"));
  ASSERT_NE(page.find(std::string(".TH \"") + tool.name + "\" \"1\""), std::string::npos)
      << page.substr(0, 200);
  std::string source =
      files::ReadFile(SourcePath(std::string("tools/") + tool.name + "/" + tool.name + ".1.scd"));
  source = std::regex_replace(source, std::regex(R"(\\(.))"), "$1");

  std::string help = Run({"--help"}).out;
  for (const std::string& verb : tool.verbs) {
    help += Run({verb, "/?"}).out;
    EXPECT_NE(source.find("*" + verb + "*"), std::string::npos) << "verb " << verb;
  }
  const std::set<std::string> options = Options(help);
  EXPECT_GE(options.size(), 3u) << help;
  for (const std::string& option : options)
    EXPECT_NE(source.find("*" + option + "*"), std::string::npos)
        << tool.name << "(1) lacks " << option;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolConventionsTest, ::testing::ValuesIn(kTools),
                         [](const auto& info) {
                           return std::regex_replace(info.param.name, std::regex("-"), "_");
                         });

}  // namespace
