// A registry of the test's own over a private store, removed the way module unload removes
// it (through ACE's framework repository).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "logregistry/LogRegistry.h"
#include "logregistry/StatusRecord.h"
#include "support/Files.h"
#include "support/OutputCapture.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"
#include "support/TempStore.h"

// The status record this process published last, read back.
SProcessStatus PublishedStatusOfThisProcess();

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CLogRegistry& Registry();
  // Deletes the registry as module detach does; the next Registry() makes a new one.
  static void CloseRegistry();

  // Settings shortcuts on the private store.
  void SetRoot(const char* name, DWORD value) { settings::SetDword(settings::kRoot, name, value); }
  void SetRootOutput(OutputType type) { settings::SetOutputType(settings::kRoot, type); }
  void SetRootString(const char* name, const std::string& v) {
    settings::SetString(settings::kRoot, name, v);
  }
  void SetApp(const std::string& app, const char* name, DWORD value) {
    settings::SetDword(settings::ApplicationKey(app), name, value);
  }
  void SetModuleLevel(const std::string& app, const std::string& module, DWORD level) {
    settings::SetDword(settings::ModuleKey(app, module), "DefaultLogLevel", level);
  }
  // Console output with Applications Settings present.
  void UseConsole() {
    SetRootOutput(OutputType::Console);
    settings::CreateKey(std::string(settings::kRoot) + "\\Applications Settings");
  }

  std::unique_ptr<TempStore> m_store;
};
