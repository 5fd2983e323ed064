// The level word read inline by threads while another thread reloads: it never says other
// than the table does, and never flickers for a level that every load writes.
#include <atomic>
#include <thread>
#include <vector>

#include "InlineLevelCheckSupport.h"

namespace {

constexpr int kReloads = 60;
constexpr int kReaders = 3;

class InlineLevelCheckConcurrencyTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    UseConsole();
    Settings(35, 10);
  }
  void Settings(DWORD application, DWORD netio) {
    SetApp("Billing", "DefaultLogLevel", application);
    SetModuleLevel("Billing", "netio", netio);
  }

  // Runs check on reader threads for as long as reload runs kReloads times on another.
  template <typename Reload, typename Check>
  void WhileReloading(Reload reload, Check check) {
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
      readers.emplace_back([&] {
        while (!done.load()) check();
      });
    for (int i = 0; i < kReloads; ++i) reload(i);
    done = true;
    for (auto& reader : readers) reader.join();
  }

  OutputCapture m_out{STDOUT_FILENO};
};

TEST_F(InlineLevelCheckConcurrencyTest, UnchangedSettingsReloadedNeverPartTheWordFromTheTable) {
  CheckedObject netio("netio", "Billing");
  const std::atomic<int32_t>* word = netio.WordAddress();
  ASSERT_EQ(word->load(), 10);
  std::atomic<long> disagreements{0};
  WhileReloading([&](int) { netio->Reload(); },
                 [&] {
                   for (int level = CheckedObject::kFirstLevel; level <= CheckedObject::kLastLevel;
                        ++level)
                     if (netio->IsSuppressed(level) ==
                         orvane::LevelWordWrites(word->load(std::memory_order_relaxed), level))
                       ++disagreements;
                 });
  EXPECT_EQ(disagreements.load(), 0);
  netio.ExpectAgreement();
}

// Settings that alternate between netio at 10 (application 35) and netio at 40 (application
// 20): levels 1 to 10 are written and 41 on suppressed in every state a load passes through.
TEST_F(InlineLevelCheckConcurrencyTest, ChangingSettingsMoveTheWordOnlyWhereTheTablesMove) {
  CheckedObject netio("netio", "Billing");
  const std::atomic<int32_t>* word = netio.WordAddress();
  std::atomic<long> flickers{0};
  std::atomic<long> wordsSeen{0};
  WhileReloading(
      [&](int i) {
        if (i % 2 == 0)
          Settings(20, 40);
        else
          Settings(35, 10);
        netio->Reload();
      },
      [&] {
        const int32_t seen = word->load(std::memory_order_relaxed);
        if (seen < 10 || seen > 40) ++flickers;
        for (int level : {1, 10, 41, 46})
          if (netio->IsSuppressed(level) != (level > 10)) ++flickers;
        ++wordsSeen;
      });
  EXPECT_EQ(flickers.load(), 0);
  EXPECT_GT(wordsSeen.load(), 0);
  netio.ExpectAgreement();
  EXPECT_EQ(word->load(), 10) << "the last load set netio to 10";
}

}  // namespace
