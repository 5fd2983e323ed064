#include "Demo.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "BillingWorkers.h"
#include "ChangeWatch.h"
#include "FileTail.h"
#include "sinks/OutputTable.h"

namespace {

const std::string kRootKey = "HKLM\\Software\\Vantrel\\Logging\\Orvane";
const std::string kBillingKey = kRootKey + "\\Applications Settings\\Billing";
const std::string kInvoicesKey = kBillingKey + "\\invoices";

// Billing follows a change within a fraction of a second; this is only there so that a
// broken setup ends instead of waiting for ever.
constexpr int kReloadTimeoutSeconds = 30;
constexpr int kShowMilliseconds = 3000;
constexpr size_t kLinesShown = 12;

void Say(const std::string& text) { std::printf("%s\n", text.c_str()); }

bool FileExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

std::string HexResult(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

void ExplainCreationFailure(HRESULT hr) {
  if (hr == REGDB_E_CLASSNOTREG)
    Say("orvane-demo: Orvane is not registered in this store: run scripts/run-demo.sh (or make "
        "run),\n"
        "or orvane-regsvr <path>/liborvane.so with the same ORVANE_REGISTRY.");
  else
    Say("orvane-demo: cannot create Billing's loggers: error " + HexResult(hr));
}

}  // namespace

int CDemo::Run() {
  std::remove(m_options.logFile.c_str());  // so that its creation shows the switch
  bool done = RunBilling();
  CoFreeUnusedLibraries();  // Orvane unloads, and closes the file: its lines are on disk
  if (done) done = ShowFile();
  Say(done ? "==> Done." : "==> The demo did not go as planned; see the messages above.");
  return done ? 0 : 1;
}

bool CDemo::RunBilling() {
  Say("==> Billing starts. Its modules netio (on two threads), invoices and payments log lines");
  Say("    at levels from 20 (#Error) to 42 (#Debug_3). The settings from billing.reg let levels");
  Say("    1..35 (#Info and more severe) through, to the console; Billing follows every change");
  Say("    to them as soon as it is made.");
  Say("    The #Notice lines about registering and changing the logger are Orvane's own.");
  orvane::ModuleLogger netio("netio", "Billing");
  orvane::ModuleLogger invoices("invoices");
  orvane::ModuleLogger payments("payments");
  for (const orvane::ModuleLogger* logger : {&netio, &invoices, &payments}) {
    if (!logger->ok()) {
      ExplainCreationFailure(logger->status());
      return false;
    }
  }

  CBillingWorkers workers(netio, invoices, payments);
  workers.Start();
  LetRun(kShowMilliseconds);
  const bool done = DecorateAndRaise(invoices) && SwitchToFile();
  workers.Stop();
  Say("==> Billing stops and releases its loggers; Orvane closes the file.");
  return done;
}

bool CDemo::DecorateAndRaise(const orvane::ModuleLogger& invoices) {
  Say("==> The operator turns on the date and the thread id of each line, from another process:");
  if (!SetDword(kRootKey, "Timestamp", 1) || !SetDword(kRootKey, "ThreadID", 1)) return false;
  Say("==> The operator raises module invoices to level 42 (#Debug_3), to see its debug lines:");
  if (!SetDword(kInvoicesKey, "DefaultLogLevel", 42)) return false;
  Say("    Billing is not told: its reload thread is woken by the change and re-reads the "
      "settings.");
  if (!WaitForChange([&] { return !invoices.IsSuppressed(42); }, kReloadTimeoutSeconds)) {
    Say("orvane-demo: Billing did not follow the new level of invoices.");
    return false;
  }
  Say("==> Billing has reloaded: its lines carry the date and thread id, and invoices writes");
  Say("    #Debug_1 and #Debug_3 lines too; netio and payments stay at 35.");
  LetRun(kShowMilliseconds);
  return true;
}

// Written only after Billing followed the level of invoices, which was written after
// ThreadID: the load that opens the file has read ThreadID, so every file line carries it.
bool CDemo::SwitchToFile() {
  Say("==> The operator switches Billing's output to a file:");
  if (!SetString(kBillingKey, "OutputFilename", m_options.logFile) ||
      !SetDword(kBillingKey, "OutputLoggerType", StoredOutputType(OutputType::File)))
    return false;
  if (!WaitForChange([&] { return FileExists(m_options.logFile); }, kReloadTimeoutSeconds)) {
    Say("orvane-demo: Billing did not switch to the file.");
    return false;
  }
  Say("==> Billing has reloaded: its lines go to the file now, and the console is quiet.");
  LetRun(kShowMilliseconds);
  return true;
}

bool CDemo::ShowFile() {
  const std::vector<std::string> lines = LastLines(m_options.logFile, kLinesShown);
  if (lines.empty()) {
    Say("orvane-demo: the file " + m_options.logFile + " holds no lines.");
    return false;
  }
  Say("==> Billing's file is " + m_options.logFile + ". Its last lines: line number, time of day,");
  Say("    [level Billing(module) (thread id)] and the text:");
  for (const std::string& line : lines) Say("    " + line);
  return true;
}

bool CDemo::SetDword(const std::string& key, const char* name, DWORD value) {
  return m_operator.Run(
      {"add", key, "/v", name, "/t", "REG_DWORD", "/d", std::to_string(value), "/f"});
}

bool CDemo::SetString(const std::string& key, const char* name, const std::string& value) {
  return m_operator.Run({"add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"});
}
