#include "FaultFixture.h"

#include <cstdio>

const char FaultTest::kApp[] = "FaultApp";

void FaultTest::SetUp() {
  settings::SetDword(settings::kRoot, "TruncateOutputFile", 0);
  settings::SetDword(settings::ApplicationKey(kApp), "DefaultLogLevel", 45);
  m_object = new CModuleLogger(nullptr);
  m_object->RegisterModule("faulty");
  m_object->RegisterApplication(kApp);
}

void FaultTest::TearDown() {
  Finish();
  EXPECT_EQ(storecheck::Integrity(m_store.Path()), "ok") << "the store was damaged";
}

void FaultTest::UseFile(const std::string& path) {
  settings::SetOutputType(settings::ApplicationKey(kApp), OutputType::File);
  settings::SetString(settings::ApplicationKey(kApp), "OutputFilename", path);
  ASSERT_EQ(m_object->Reload(), S_OK);
}

void FaultTest::UseConsole() {
  settings::SetOutputType(settings::ApplicationKey(kApp), OutputType::Console);
  ASSERT_EQ(m_object->Reload(), S_OK);
}

void FaultTest::LogLines(const std::string& tag, int count) {
  for (int i = 0; i < count; ++i) m_object->Log(20, (tag + " " + std::to_string(i)).c_str());
}

void FaultTest::Finish() {
  if (m_object != nullptr) m_object->Release();
  m_object = nullptr;
  registryscope::CloseRegistry();
}

int FaultTest::CountLines(const std::string& path, const std::string& tag) {
  const filelog::Contents contents = filelog::Read(path);
  EXPECT_TRUE(contents.bad.empty())
      << path << ": " << (contents.bad.empty() ? "" : contents.bad[0]);
  int count = 0;
  for (const auto& line : contents.lines)
    if (line.text.rfind(tag + " ", 0) == 0) ++count;
  return count;
}
