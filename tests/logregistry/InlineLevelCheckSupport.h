// A logger object seen both ways: through IsSuppressed, which reads its module's table, and
// through the level word that IInlineLevelCheck hands to callers that test inline.
#pragma once

#include <gtest/gtest.h>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"

class CheckedObject {
 public:
  // module null: the object stays unregistered. application: registered first, when given.
  explicit CheckedObject(const char* module, const char* application = nullptr)
      : m_object(new CModuleLogger(nullptr)) {
    if (application != nullptr) m_object->RegisterApplication(application);
    if (module != nullptr) m_object->RegisterModule(module);
  }
  ~CheckedObject() { m_object->Release(); }
  CheckedObject(const CheckedObject&) = delete;
  CheckedObject& operator=(const CheckedObject&) = delete;

  IModuleLogger* operator->() { return m_object->Interface(); }

  // Asked afresh each time, as a caller does after RegisterModule.
  const std::atomic<int32_t>* WordAddress() {
    void* check = nullptr;
    EXPECT_EQ(m_object->Interface()->QueryInterface(IID_IInlineLevelCheck, &check), S_OK);
    if (check == nullptr) return nullptr;
    IInlineLevelCheck* levels = static_cast<IInlineLevelCheck*>(check);
    const std::atomic<int32_t>* word = levels->LevelWord();
    levels->Release();
    return word;
  }
  int32_t Word() {
    const std::atomic<int32_t>* word = WordAddress();
    return word != nullptr ? word->load(std::memory_order_relaxed) : -1;
  }

  // Levels beyond the range on both sides included.
  static constexpr int kFirstLevel = -1;
  static constexpr int kLastLevel = 46;
  void ExpectAgreement() {
    const int32_t word = Word();
    for (int level = kFirstLevel; level <= kLastLevel; ++level)
      EXPECT_EQ(m_object->IsSuppressed(level), !orvane::LevelWordWrites(word, level))
          << "level " << level << ", word " << word;
  }

 private:
  CModuleLogger* m_object;
};
