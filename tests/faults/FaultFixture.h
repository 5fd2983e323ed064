// A registry of the test's own over a private store, with file output, and the checks that
// every fault case ends with: the component still logs where it can, and the store file is
// intact.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "logger/ModuleLogger.h"
#include "support/FileLogLines.h"
#include "support/OutputSettings.h"
#include "support/RegistryScope.h"
#include "support/Settings.h"
#include "support/StoreCheck.h"
#include "support/TempStore.h"

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // File output to path (appending), for an application with a key.
  void UseFile(const std::string& path);
  void UseConsole();
  // Logs count lines "<tag> i" at level 20 through the test's module.
  void LogLines(const std::string& tag, int count);
  // Releases the object and deletes the registry: the files are closed, all lines written.
  void Finish();
  // Lines of a closed file whose text starts with tag; fails on a torn or malformed line.
  int CountLines(const std::string& path, const std::string& tag);

  static const char kApp[];
  TempStore m_store;
  CModuleLogger* m_object = nullptr;
};
