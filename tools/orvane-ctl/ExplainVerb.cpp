#include "ExplainVerb.h"

#include <unistd.h>

#include <climits>
#include <ostream>

#include "ErrorText.h"
#include "FileAccess.h"
#include "KeyPlace.h"
#include "LevelArgument.h"
#include "OutputChoice.h"
#include "RunningProcesses.h"
#include "SettingsCheck.h"
#include "StoreView.h"
#include "TimeText.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

const int kDefaultExplainedLevel = 20;  // #Error

const SVerbSyntax kSyntax = {
    "explain",
    "orvane-ctl explain APP [MODULE] [--level LEVEL] [--user USER]",
    "why a module's lines are written, or not, and where",
    "Says whether a line at LEVEL (default #Error) from MODULE of the application APP would\n"
    "be written by a process started now, and where; then every setting in force for it,\n"
    "each with the key and value it comes from, and the findings of a check of the keys\n"
    "that the application reads. Without MODULE: a module without a key of its own.\n"
    "\n"
    "  --level LEVEL  1 to 45, or a name: Error, Warning, Info, Debug_3, ...\n"
    "  --user USER    for the file output: whether USER (the user the program runs as) may\n"
    "                 open the file for appending; another user than the caller takes root\n"
    "\n"
    "Exit status: 0 when the line is written where the settings say and nothing is amiss,\n"
    "1 otherwise.\n",
    {{"level", true}, {"user", true}},
    1,
    2};

std::string OnOff(bool on) { return on ? "on" : "off"; }

std::string SourceText(const toolsettings::SSource& source) {
  return source.IsDefault() ? "default" : regtool::Printable(source.key + ", " + source.name);
}

// A finding about a key this application's loads read.
bool Concerns(const toolsettings::SFinding& finding, const std::string& application) {
  const std::string applications =
      toolsettings::ShownKey(std::string(kSettingsRootPath) + "\\" + kApplicationsSettingsKey) +
      "\\";
  if (finding.key.compare(0, applications.size(), applications) != 0) return true;
  const std::string below = finding.key.substr(applications.size());
  return toolsettings::SameName(below.substr(0, below.find('\\')), application);
}

// An absolute path, for the open to check; the program opens a relative one from its own
// current directory.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return path;
  return std::string(directory) + "/" + path;
}

}  // namespace

const SVerbSyntax& CExplainVerb::Syntax() const { return kSyntax; }

void CExplainVerb::Line(const std::string& label, const std::string& value,
                        const std::string& source) {
  using regtool::Printable;
  std::string line = "  " + Printable(label);
  line.resize(std::max<size_t>(line.size() + 1, 26), ' ');
  line += Printable(value);
  if (!source.empty()) {
    line.resize(std::max<size_t>(line.size() + 2, 52), ' ');
    line += Printable(source);
  }
  m_out << line << "\n";
}

int CExplainVerb::Run(const CCtlArguments& arguments) {
  const std::string& application = arguments.Words()[0];
  const bool hasModule = arguments.Words().size() > 1;
  const std::string module = hasModule ? arguments.Words()[1] : "";
  int level = kDefaultExplainedLevel;
  if (arguments.Has("level") && (level = ParseLevelArgument(arguments.Value("level").c_str())) == 0)
    return Usage("\"" + arguments.Value("level") +
                 "\" is no level (1 to 45, or a name such as Error)");
  SUser user = CurrentUser();
  std::string problem;
  if (arguments.Has("user") && !LookUpUser(arguments.Value("user"), user, problem))
    return Usage(problem);

  CStoreView view;
  if (!view.Read(problem)) return Fail(problem);
  const long long now = toolsettings::SecondsNow();
  const toolsettings::SLoadModel model = toolsettings::ModelLoad(view.Machine(), application, now);

  SOutputEnvironment environment;
  environment.eventServiceUsable = view.EventService().Usable();
  const std::string file = Absolute(model.outputFile.value);
  if (model.outputType.value == OutputType::File && !file.empty())
    environment.fileProblem = AppendProblem(file, user);
  const SOutputChoice choice = ChooseOutput(model, environment);

  bool temporary = false;
  const toolsettings::SSetting<int> moduleLevel = model.LevelOf(module, &temporary);
  const std::string who =
      application + (hasModule ? "(" + module + ")" : " (a module without a key)");
  m_out << regtool::Printable(who) << " at " << LevelName(level) << " (" << level << "): ";
  bool written = false;
  if (!view.Orvane().Usable()) {
    m_out << "not written: Orvane's server is " << regtool::Printable(view.Orvane().Describe())
          << ", so no logger object can be made\n";
  } else if (choice.output == OutputType::None) {
    m_out << "not written: lines go nowhere\n";
  } else if (level > moduleLevel.value) {
    m_out << "not written: the module's level is " << moduleLevel.value << " ("
          << SourceText(moduleLevel.source) << ")\n";
  } else {
    written = true;
    m_out << "written to " << regtool::Printable(DescribeOutput(choice.output, choice.file))
          << "\n";
  }
  if (view.Orvane().Usable() && !choice.why.empty())
    m_out << "  because " << regtool::Printable(choice.why) << "\n";

  Details(view, model, application, module, hasModule, user, environment);

  toolsettings::SCheckContext context;
  context.now = now;
  std::vector<SRunningProcess> processes;
  if (ListRunningProcesses(processes) == ERROR_SUCCESS)
    context.registered = RegisteredModules(processes);
  if (hasModule) context.registered.push_back({application, module});
  std::vector<toolsettings::SFinding> findings;
  for (const toolsettings::SFinding& finding : toolsettings::CheckTree(view.Machine(), context))
    if (Concerns(finding, application) && !(finding.onlyWithoutKey && model.applicationExists))
      findings.push_back(finding);
  if (!findings.empty()) m_out << "findings:\n";
  for (const toolsettings::SFinding& finding : findings)
    m_out << "  " << regtool::Printable(finding.key) << ": " << regtool::Printable(finding.message)
          << "\n";
  return written && choice.why.empty() && findings.empty() ? kFine : kFinding;
}

void CExplainVerb::Details(const CStoreView& view, const toolsettings::SLoadModel& model,
                           const std::string& application, const std::string& module,
                           bool hasModule, const SUser& user,
                           const SOutputEnvironment& environment) {
  const std::string root = toolsettings::ShownKey(kSettingsRootPath);
  const std::string applications = root + "\\" + kApplicationsSettingsKey;
  Line("store", view.StorePath());
  Line("Orvane's server", view.Orvane().Describe());
  Line("event service", view.EventService().Describe());
  Line("settings root", model.rootExists ? "present" : "missing", root);
  Line(kApplicationsSettingsKey, model.applicationsExist ? "present" : "missing", applications);
  if (model.applicationsExist)
    Line("application key",
         model.applicationExists
             ? "present"
             : "missing: the application follows the root's settings and level " +
                   std::to_string(model.applicationLevel.value),
         applications + "\\" + (model.applicationExists ? model.applicationKeyName : application));
  Line("output type", DescribeType(model.outputType.value), SourceText(model.outputType.source));
  Line("output file", model.outputFile.value.empty() ? "none" : model.outputFile.value,
       SourceText(model.outputFile.source));
  if (model.outputType.value == OutputType::File && !model.outputFile.value.empty()) {
    const bool relative = model.outputFile.value[0] != '/';
    Line("opened by " + user.name,
         (environment.fileProblem.empty() ? "yes" : environment.fileProblem) +
             (relative ? " (a relative name: each program opens it from its own current directory; "
                         "checked from this one)"
                       : ""));
  }
  Line("truncation", OnOff(model.truncate.value), SourceText(model.truncate.source));
  Line("timestamps", OnOff(model.timestamp.value), SourceText(model.timestamp.source));
  Line("thread ids", OnOff(model.threadId.value), SourceText(model.threadId.source));
  Line("unknown apps", model.suppressUnknown.value ? "discarded" : "written",
       SourceText(model.suppressUnknown.source));
  Line("reload period", std::to_string(model.reloadTime.value) + " ms",
       SourceText(model.reloadTime.source));
  Line("level of " + application, std::to_string(model.applicationLevel.value),
       SourceText(model.applicationLevel.source));
  if (model.applicationTemporary.inForce)
    Line("temporary level",
         std::to_string(model.applicationTemporary.level) + " until " +
             toolsettings::UtcText(model.applicationTemporary.until),
         SourceText(model.applicationTemporary.source));
  for (const toolsettings::SModuleSettings& settings : model.modules) {
    bool temporary = false;
    const toolsettings::SSetting<int> level = model.LevelOf(settings.keyName, &temporary);
    Line("level of " + settings.keyName,
         std::to_string(level.value) +
             (temporary ? " until " + toolsettings::UtcText(settings.temporary.inForce
                                                                ? settings.temporary.until
                                                                : model.applicationTemporary.until)
                        : ""),
         SourceText(level.source));
  }
  if (!hasModule) return;
  bool own = false;
  for (const toolsettings::SModuleSettings& settings : model.modules)
    own = own || settings.keyName == module;
  if (own) return;
  const toolsettings::SSetting<int> level = model.LevelOf(module);
  Line("level of " + module,
       std::to_string(level.value) + ", the application's (no key of its own)",
       SourceText(level.source));
}

}  // namespace ctl
