// One verb of orvane-ctl: its command line, its help, and its work.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "CtlArguments.h"

namespace ctl {

// Exit statuses, the same for every verb.
enum EExit { kFine = 0, kFinding = 1, kUsage = 2, kChanged = 3 };

struct SVerbSyntax {
  const char* verb;
  const char* synopsis;  // "orvane-ctl explain APP [MODULE] [--level LEVEL] [--user USER]"
  const char* summary;   // one line, for the tool's help
  const char* help;      // what "orvane-ctl VERB --help" shows below the synopsis
  std::vector<SOption> options;
  size_t minWords;
  size_t maxWords;
};

class CCtlVerb {
 public:
  CCtlVerb(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
  virtual ~CCtlVerb() = default;
  CCtlVerb(const CCtlVerb&) = delete;
  CCtlVerb& operator=(const CCtlVerb&) = delete;

  virtual const SVerbSyntax& Syntax() const = 0;
  // Called with arguments that fit the syntax; returns the exit status.
  virtual int Run(const CCtlArguments& arguments) = 0;

 protected:
  // "orvane-ctl: message" on standard error; returns kFinding.
  int Fail(const std::string& message);
  // "orvane-ctl: message (see orvane-ctl VERB --help)"; returns kUsage.
  int Usage(const std::string& message);

  std::ostream& m_out;
  std::ostream& m_err;
};

}  // namespace ctl
