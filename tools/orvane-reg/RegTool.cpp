#include "RegTool.h"

#include <ToolVersion.h>
#include <strings.h>

#include <ostream>

#include "AddVerb.h"
#include "DeleteVerb.h"
#include "ExportVerb.h"
#include "ImportVerb.h"
#include "QueryVerb.h"
#include "ValueText.h"

namespace regtool {

void CRegTool::Usage(std::ostream& stream, const std::vector<CRegVerb*>& verbs) const {
  stream << "Usage: orvane-reg VERB ARGUMENTS\n"
            "Edits the Orvane registry store (the file named by ORVANE_REGISTRY) with the verbs\n"
            "and switches of reg.exe.\n\n";
  for (const CRegVerb* verb : verbs) stream << "  " << verb->Syntax().synopsis << "\n";
  stream << "\n"
            "  KEY    ROOT or ROOT\\SUBKEY, ROOT one of HKLM, HKEY_LOCAL_MACHINE, HKCR,\n"
            "         HKEY_CLASSES_ROOT\n"
            "  TYPE   "
         << TypeList(9)
         << "\n\n"
            "Switches start with / or -, in any letter case, each once, after KEY (and FILE).\n"
            "\"orvane-reg VERB /?\" describes a verb; --version shows the version.\n";
}

int CRegTool::Run(const std::vector<std::string>& args) {
  CQueryVerb query(m_output);
  CAddVerb add(m_output);
  CDeleteVerb remove(m_output);
  CImportVerb import(m_output);
  CExportVerb exporter(m_output);
  const std::vector<CRegVerb*> verbs = {&query, &add, &remove, &import, &exporter};

  if (args.empty()) {
    Usage(m_output.Err(), verbs);
    return 1;
  }
  if (IsHelpSwitch(args[0])) {
    Usage(m_output.Out(), verbs);
    return 0;
  }
  if (args[0] == "--version") {
    m_output.Out() << "orvane-reg (Orvane) " ORVANE_TOOL_VERSION "\n";
    return 0;
  }
  for (CRegVerb* verb : verbs) {
    if (strcasecmp(args[0].c_str(), verb->Syntax().verb) != 0) continue;
    CRegArguments arguments;
    std::string problem;
    switch (arguments.Parse(std::vector<std::string>(args.begin() + 1, args.end()), verb->Syntax(),
                            problem)) {
      case CRegArguments::kHelp:
        m_output.Out() << "Usage: " << verb->Syntax().synopsis << "\n" << verb->Syntax().help;
        return 0;
      case CRegArguments::kInvalid:
        return m_output.Fail(problem + " Type \"orvane-reg " + verb->Syntax().verb +
                             " /?\" for usage.");
      case CRegArguments::kRun: return verb->Run(arguments);
    }
  }
  return m_output.Fail("Unknown verb \"" + args[0] + "\". Type \"orvane-reg /?\" for usage.");
}

}  // namespace regtool
