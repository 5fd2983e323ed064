// explain: why a module's lines are written or not, and where, with every setting in force
// and where it comes from.
#pragma once

#include "CtlVerb.h"
#include "LoadModel.h"

namespace ctl {

class CStoreView;
struct SOutputEnvironment;
struct SUser;

class CExplainVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;

 private:
  void Details(const CStoreView& view, const toolsettings::SLoadModel& model,
               const std::string& application, const std::string& module, bool hasModule,
               const SUser& user, const SOutputEnvironment& environment);
  // "  label   value   source", in columns.
  void Line(const std::string& label, const std::string& value, const std::string& source = "");
};

}  // namespace ctl
