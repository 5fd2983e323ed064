#include "CtlTool.h"

#include <ToolVersion.h>

#include <ostream>

#include "ApplyVerb.h"
#include "CheckVerb.h"
#include "ClearVerb.h"
#include "ErrorText.h"
#include "ExplainVerb.h"
#include "FleetVerb.h"
#include "RaiseVerb.h"
#include "StatusVerb.h"

namespace ctl {

namespace {

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

CCtlTool::CCtlTool(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {
  m_verbs.push_back(std::make_unique<CExplainVerb>(out, err));
  m_verbs.push_back(std::make_unique<CCheckVerb>(out, err));
  m_verbs.push_back(std::make_unique<CStatusVerb>(out, err));
  m_verbs.push_back(std::make_unique<CRaiseVerb>(out, err));
  m_verbs.push_back(std::make_unique<CClearVerb>(out, err));
  m_verbs.push_back(std::make_unique<CApplyVerb>(out, err));
  m_verbs.push_back(std::make_unique<CFleetVerb>(out, err));
}

CCtlTool::~CCtlTool() = default;

void CCtlTool::Usage(std::ostream& stream) const {
  stream << "Usage: orvane-ctl VERB [ARGUMENTS]\n"
            "The operator's tool for Orvane's settings in the store that ORVANE_REGISTRY names\n"
            "(orvane-reg edits any key of it).\n\n";
  for (const auto& verb : m_verbs) {
    std::string line = std::string("  ") + verb->Syntax().verb;
    line.resize(12, ' ');
    stream << line << verb->Syntax().summary << "\n";
  }
  stream
      << "\n"
         "Their options: --level and --user (explain), --pid and --app (status), --for (raise),\n"
         "--dry-run (apply), --endpoints and --scope (fleet). \"orvane-ctl VERB --help\"\n"
         "describes a verb; --version shows the version.\n"
         "Exit status: 0 fine, 1 a finding or a failure, 2 bad usage, 3 apply changed the store\n"
         "(fleet apply: the scope).\n";
}

void CCtlTool::VerbUsage(std::ostream& stream, const CCtlVerb& verb) const {
  stream << "Usage: " << verb.Syntax().synopsis << "\n" << verb.Syntax().help;
}

int CCtlTool::Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage(m_err);
    return kUsage;
  }
  if (IsHelp(args[0])) {
    Usage(m_out);
    return kFine;
  }
  if (args[0] == "--version") {
    m_out << "orvane-ctl (Orvane) " ORVANE_TOOL_VERSION "\n";
    return kFine;
  }
  for (const auto& verb : m_verbs) {
    const SVerbSyntax& syntax = verb->Syntax();
    if (args[0] != syntax.verb) continue;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
      if (arg == "--") break;
      if (!IsHelp(arg)) continue;
      VerbUsage(m_out, *verb);
      return kFine;
    }
    CCtlArguments arguments;
    std::string problem;
    if (!arguments.Parse(rest, syntax.options, problem)) {
      // no more
    } else if (arguments.Words().size() < syntax.minWords) {
      problem = "too few arguments";
    } else if (arguments.Words().size() > syntax.maxWords) {
      problem = "unexpected argument \"" + arguments.Words()[syntax.maxWords] + "\"";
    } else {
      return verb->Run(arguments);
    }
    m_err << "orvane-ctl " << syntax.verb << ": " << regtool::Printable(problem) << "\n";
    VerbUsage(m_err, *verb);
    return kUsage;
  }
  m_err << "orvane-ctl: unknown verb \"" << regtool::Printable(args[0]) << "\"\n";
  Usage(m_err);
  return kUsage;
}

}  // namespace ctl
