// A fleet of the test's own: a three-member etcd cluster and twenty machines, each with its
// store, its follower and a running process; machines with an even number are in the group
// web, the others in db. The last machine knows only the last member of the cluster. Set up
// once for the tests of a program (or of a shard of it); each test starts from every machine
// at level 30, published for all.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EtcdCluster.h"
#include "FleetMachine.h"
#include "product/ProcessRunner.h"
#include "support/TempStore.h"

class FleetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static constexpr int kMachines = 20;
  static constexpr int kBaseLevel = 30;
  static constexpr int kDeadlineMs = 10000;

  // orvane-ctl ARGS --endpoints (every member).
  static ProcessResult Ctl(std::vector<std::string> args);
  // fleet apply of text for scope; the revision it published at (0 when it did not).
  static long long Publish(const std::string& scope, const std::string& regText);
  // A whole settings tree: the probe's application to standard error, its module at level.
  static std::string WholeSettings(int level);
  // The probe's module only, at level.
  static std::string ProbeLevel(int level);
  static nlohmann::json Status();
  // Waits until every machine of machines reports revision or later as applied.
  static bool WaitApplied(const std::vector<CFleetMachine*>& machines, long long revision);

  static std::vector<CFleetMachine*> All();
  static std::vector<CFleetMachine*> Group(const std::string& group);
  static CFleetMachine& Machine(int index) { return *s_machines[index]; }
  static CEtcdCluster& Cluster() { return *s_cluster; }
  static std::string Template();

 private:
  static std::unique_ptr<TempStore> s_template;
  static std::unique_ptr<CEtcdCluster> s_cluster;
  static std::vector<std::unique_ptr<CFleetMachine>> s_machines;
};
