// What the tools print from a store, a .reg file or another process's record reaches the
// operator's terminal escaped as file lines are: no C0 control but the line feeds that end the
// tools' own lines (and tab), no DEL, no C1 control in UTF-8, and no line that a name began.
#include <sys/stat.h>

#include <orvane/eventsvc.h>

#include "CtlFixture.h"
#include "support/Files.h"
#include "support/Settings.h"

namespace {

// CSI and ST in their C1 form, an OSC that sets the window title, and DEL.
const std::string kControls =
    "\xc2\x9b"
    "2J\x1b]0;owned\x07\xc2\x9c\x7f";
const std::string kShown = "\\xc2\\x9b2J\\x1b]0;owned\\x07\\xc2\\x9c\\x7f";
const std::string kApplication = "Evil" + kControls;
const std::string kModule = "m\nFORGED\r";

// Where the first byte is that the terminal must not get raw: -1 when there is none.
long RawControlAt(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1) return static_cast<long>(i);
  }
  return -1;
}

bool ALineStartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

class TerminalTextTest : public CtlFixture {
 protected:
  TerminalTextTest() {
    const std::string application = settings::ApplicationKey(kApplication);
    settings::SetDword(settings::kRoot, "OutputLoggerType", 0);
    settings::SetString(application, "OutputFilename", "/tmp/a" + kControls + ".log");
    settings::SetDword(application, "OutputLoggerType", 3);
    settings::SetDword(application, ("Outp" + kControls + "ut").c_str(), 1);
    settings::SetString(application, "DefaultLogLevel", "4" + kControls);
    settings::SetDword(settings::ModuleKey(kApplication, kModule), "DefaultLogLevel", 40);
    settings::SetString(settings::ClassKey(CLSID_EventService) + "\\InprocServer32", "",
                        "/opt/" + kControls + "/libevents.so", HKEY_CLASSES_ROOT);
  }
};

TEST_F(TerminalTextTest, NoToolPrintsAControlThatCameFromTheStoreOrAnotherProcess) {
  // Version 5, as its text is UTF-8 (REGEDIT4 would be Windows-1252, where these are letters).
  const std::string file = File("evil.reg");
  ASSERT_TRUE(
      files::WriteFile(file, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\" +
                                 settings::ApplicationKey("File" + kControls) + "]\n\"" +
                                 kControls + "\"=\"" + kControls + "\"\n"));
  RunningLog running({"-a", kApplication, "-m", "m" + kControls, "-l", "Error"},
                     File("running.out"));
  const std::string listed = "process " + std::to_string(running.Pid()) + " ";
  ASSERT_TRUE(Eventually([&] { return Ctl({"status"}).out.find(listed) != std::string::npos; }));
  const std::string orvane = "HKLM\\" + std::string(settings::kRoot);
  const struct {
    const char* label;
    std::vector<std::string> argv;
  } runs[] = {
      {"status", {BuildPath("bin/orvane-ctl"), "status"}},
      {"explain", {BuildPath("bin/orvane-ctl"), "explain", kApplication, kModule}},
      {"check", {BuildPath("bin/orvane-ctl"), "check"}},
      {"check FILE", {BuildPath("bin/orvane-ctl"), "check", file}},
      {"apply --dry-run", {BuildPath("bin/orvane-ctl"), "apply", file, "--dry-run"}},
      {"raise", {BuildPath("bin/orvane-ctl"), "raise", kApplication, "40", "--for", "1m"}},
      {"clear", {BuildPath("bin/orvane-ctl"), "clear", kApplication}},
      {"query /s", {BuildPath("bin/orvane-reg"), "query", orvane, "/s"}},
      {"query /v /s",
       {BuildPath("bin/orvane-reg"), "query", orvane, "/v", "DefaultLogLevel", "/s"}},
      {"query",
       {BuildPath("bin/orvane-reg"), "query", "HKLM\\" + settings::ApplicationKey(kApplication)}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.label);
    const ProcessResult result = ProcessRunner().Run(run.argv);
    for (const std::string& printed : {result.out, result.err}) {
      EXPECT_EQ(RawControlAt(printed), -1) << printed;
      EXPECT_FALSE(ALineStartsWith(printed, "FORGED")) << printed;
    }
    EXPECT_NE((result.out + result.err).find(kShown), std::string::npos)
        << result.out << result.err;
  }
}

}  // namespace
