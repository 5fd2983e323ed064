#include "FleetPublisher.h"

#include <ostream>

#include "Base64.h"
#include "CtlVerb.h"
#include "ErrorText.h"
#include "KeyPlace.h"
#include "LevelArgument.h"
#include "RaiseRecord.h"
#include "RegFileTree.h"
#include "ScopeDocument.h"
#include "SettingsCheck.h"
#include "TemporaryTarget.h"
#include "TimeText.h"
#include "TreeDiff.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

using nlohmann::json;

// A scope that others publish to at the same moment is read again, this many times.
const int kPublishAttempts = 5;

}  // namespace

CFleetPublisher::CFleetPublisher(const fleet::SFleetConfig& config, std::string scope,
                                 std::ostream& out, std::ostream& err)
    : m_client(config.connection), m_layout(config.prefix), m_scope(std::move(scope)), m_out(out),
      m_err(err) {}

int CFleetPublisher::Fail(const std::string& message) {
  m_err << "orvane-ctl: " << message << std::endl;
  return kFinding;
}

bool CFleetPublisher::PutIfUnchanged(const std::string& document, bool existed,
                                     long long modRevision, bool& succeeded, long long& revision,
                                     std::string& problem) {
  const std::string key = etcd::Base64Encode(m_layout.SettingsKey(m_scope));
  const json compare =
      existed
          ? json{{"key", key},
                 {"target", "MOD"},
                 {"result", "EQUAL"},
                 {"mod_revision", std::to_string(modRevision)}}
          : json{{"key", key}, {"target", "CREATE"}, {"result", "EQUAL"}, {"create_revision", "0"}};
  const json txn = {
      {"compare", json::array({compare})},
      {"success",
       json::array({{{"request_put", {{"key", key}, {"value", etcd::Base64Encode(document)}}}}})}};
  return m_client.Txn(txn, succeeded, revision, problem);
}

int CFleetPublisher::Apply(const std::string& file) {
  std::vector<regfile::SRegOperation> operations;
  std::string problem;
  if (!toolsettings::LoadRegFile(file, operations, problem) ||
      !fleet::OnlySettingsRoot(operations, file, problem))
    return Fail(problem + "; nothing published");
  toolsettings::CKeyNode wanted("HKEY_LOCAL_MACHINE");
  toolsettings::BuildFileTree(operations, wanted);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  context.reportMissing = false;  // the scope adds to what others publish
  const std::vector<toolsettings::SFinding> findings = toolsettings::CheckTree(wanted, context);
  for (const toolsettings::SFinding& finding : findings)
    m_err << "orvane-ctl: " << file << ":" << finding.line << ": " << finding.key << ": "
          << finding.message << "\n";
  if (!findings.empty())
    return Fail(file + ": " + std::to_string(findings.size()) +
                (findings.size() == 1 ? " finding" : " findings") + " (orvane-ctl check " + file +
                "): the file is refused whole; nothing published");
  const toolsettings::CKeyNode& root = *wanted.Find(kSettingsRootPath);
  std::string document;
  if (!fleet::WriteScopeDocument(root, kSettingsRootPath, document, problem))
    return Fail(file + ": " + problem + "; nothing published");

  for (int attempt = 0; attempt < kPublishAttempts; ++attempt) {
    etcd::SRange range;
    if (!m_client.Range(m_layout.SettingsKey(m_scope), "", range, problem))
      return Fail(problem + "; nothing published");
    const bool existed = !range.kvs.empty();
    toolsettings::CKeyNode current("HKEY_LOCAL_MACHINE");
    std::string unreadable;
    const bool readable =
        existed && fleet::ReadScopeDocument(range.kvs[0].value, current, unreadable);
    std::vector<STreeChange> changes;
    DiffTrees(readable ? current.Find(kSettingsRootPath) : nullptr, &root, kSettingsRootPath,
              changes);
    if (readable && changes.empty()) {
      m_out << "Nothing changed: " << m_scope << " is as " << file << " says (revision "
            << range.kvs[0].modRevision << ").\n";
      return kFine;
    }
    bool succeeded = false;
    long long revision = 0;
    if (!PutIfUnchanged(document, existed, existed ? range.kvs[0].modRevision : 0, succeeded,
                        revision, problem))
      return Fail(problem + "; nothing published");
    if (!succeeded) continue;  // published by someone else meanwhile: compare again
    if (existed && !readable)
      m_out << "The settings of " << m_scope << " were unreadable (" << unreadable
            << "): replaced whole.\n";
    for (const STreeChange& change : changes)
      m_out << regtool::Printable(DescribeChange(change)) << "\n";
    m_out << changes.size() << (changes.size() == 1 ? " change" : " changes") << " published to "
          << m_scope << " as " << file << " says, at revision " << revision << ".\n";
    return kChanged;
  }
  return Fail(m_scope + " changed " + std::to_string(kPublishAttempts) +
              " times while it was published; nothing published");
}

int CFleetPublisher::Get() {
  etcd::SRange range;
  std::string problem;
  if (!m_client.Range(m_layout.SettingsKey(m_scope), "", range, problem)) return Fail(problem);
  if (range.kvs.empty()) return Fail(m_scope + " has no settings published");
  m_out << range.kvs[0].value;
  return kFine;
}

int CFleetPublisher::Raise(const std::string& targetText, const std::string& levelText,
                           const std::string& duration) {
  STemporaryTarget target;
  std::string problem;
  if (!target.Parse(targetText, problem)) {
    m_err << "orvane-ctl: " << problem << " (see orvane-ctl fleet --help)" << std::endl;
    return kUsage;
  }
  const int level = ParseLevelArgument(levelText.c_str());
  long long seconds = 0;
  if (level == 0 || !ParseDuration(duration, seconds)) {
    m_err << "orvane-ctl: "
          << (level == 0
                  ? "\"" + levelText + "\" is no level (1 to 45, or a name such as Debug_3)"
                  : "\"" + duration + "\" is no duration (a number and s, m, h or d: 90s, 10m, 2h)")
          << " (see orvane-ctl fleet --help)" << std::endl;
    return kUsage;
  }
  fleet::SRaiseRecord record;
  record.application = target.application;
  record.module = target.module;
  record.level = level;
  record.until = toolsettings::SecondsNow() + seconds;
  const std::string key = m_layout.RaiseKey(m_scope, target.application, target.module);
  etcd::SRange before;
  long long lease = 0;
  if (!m_client.Range(key, "", before, problem) || !m_client.LeaseGrant(seconds, lease, problem))
    return Fail(problem + "; nothing published");
  const json put = {{"request_put",
                     {{"key", etcd::Base64Encode(key)},
                      {"value", etcd::Base64Encode(record.ToJson())},
                      {"lease", std::to_string(lease)}}}};
  bool succeeded = false;
  long long revision = 0;
  if (!m_client.Txn({{"success", json::array({put})}}, succeeded, revision, problem)) {
    std::string ignored;
    m_client.LeaseRevoke(lease, ignored);
    return Fail(problem + "; nothing published");
  }
  // The raise it replaces held a lease of its own, which now holds nothing.
  std::string ignored;
  if (!before.kvs.empty() && before.kvs[0].lease != 0)
    m_client.LeaseRevoke(before.kvs[0].lease, ignored);
  m_out << target.Shown() << ": level " << level << " (" << LevelName(level) << ") until "
        << toolsettings::UtcText(record.until) << " on the machines of " << m_scope
        << ", at revision " << revision << "; etcd ends it then (lease " << lease << ").\n";
  return kFine;
}

int CFleetPublisher::Clear(const std::string& targetText) {
  STemporaryTarget target;
  std::string problem;
  if (!target.Parse(targetText, problem)) {
    m_err << "orvane-ctl: " << problem << " (see orvane-ctl fleet --help)" << std::endl;
    return kUsage;
  }
  const std::string key = m_layout.RaiseKey(m_scope, target.application, target.module);
  etcd::SRange range;
  if (!m_client.Range(key, "", range, problem)) return Fail(problem);
  if (range.kvs.empty()) {
    m_out << target.Shown() << " has no temporary level in " << m_scope << ": nothing changed.\n";
    return kFine;
  }
  json answer;
  if (!m_client.Call("/v3/kv/deleterange", {{"key", etcd::Base64Encode(key)}}, answer, problem))
    return Fail(problem);
  std::string ignored;
  if (range.kvs[0].lease != 0) m_client.LeaseRevoke(range.kvs[0].lease, ignored);
  m_out << target.Shown() << ": the temporary level is gone from " << m_scope << ".\n";
  return kFine;
}

}  // namespace ctl
