// LoadLibraryA, GetProcAddress and FreeLibrary on small libraries of the test's own.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <orvane/platform/kernel.h>

#include "support/ChildProcess.h"

namespace {

typedef int (*AnswerFunction)();

HMODULE const kGarbageModule = reinterpret_cast<HMODULE>(0x5A5A5000);

std::string ModulePath(HMODULE module) {
  char path[4096];
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

struct LoadFailure {
  const char* label;
  const char* name;
  DWORD error;
};

class LoadLibraryFailure : public testing::TestWithParam<LoadFailure> {};

TEST_P(LoadLibraryFailure, ReturnsNullAndSaysWhy) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryA(GetParam().name), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, LoadLibraryFailure,
    testing::Values(
        LoadFailure{"NullName", nullptr, ERROR_INVALID_PARAMETER},
        // dlopen("") names the program itself; no module is called "".
        LoadFailure{"EmptyName", "", ERROR_MOD_NOT_FOUND},
        LoadFailure{"MissingPath", "/nonexistent/liborvane-loader.so", ERROR_MOD_NOT_FOUND},
        LoadFailure{"MissingBareName", "liborvane-no-such-library.so", ERROR_MOD_NOT_FOUND},
        LoadFailure{"NotAnElfFile", NOT_A_LIBRARY, ERROR_BAD_EXE_FORMAT},
        LoadFailure{"DependencyMissing", MISSING_DEPENDENCY_LIBRARY, ERROR_MOD_NOT_FOUND}),
    [](const testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.label); });

// The module is its load address, so every module function takes it; each load takes a
// reference and the last FreeLibrary unloads.
TEST(Loader, LoadsCountsReferencesAndUnloadsOnTheLast) {
  HMODULE first = LoadLibraryA(ANSWER_LIBRARY);
  ASSERT_NE(first, nullptr) << GetLastError();
  EXPECT_EQ(ModulePath(first), std::filesystem::canonical(ANSWER_LIBRARY).string());
  HMODULE second = LoadLibraryA(ANSWER_LIBRARY);
  EXPECT_EQ(second, first);

  auto answer = reinterpret_cast<AnswerFunction>(GetProcAddress(first, "LoaderTestAnswer"));
  ASSERT_NE(answer, nullptr) << GetLastError();
  EXPECT_EQ(answer(), 42);

  ASSERT_TRUE(FreeLibrary(first));
  EXPECT_NE(GetProcAddress(first, "LoaderTestAnswer"), nullptr) << "one reference is left";
  ASSERT_TRUE(FreeLibrary(second));

  EXPECT_EQ(ModulePath(first), "") << "unloaded";
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(first, "LoaderTestAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

struct ExportCase {
  const char* label;
  const char* library;
  const char* name;
};

class MissingExport : public testing::TestWithParam<ExportCase> {};

TEST_P(MissingExport, IsProcNotFound) {
  HMODULE module = LoadLibraryA(GetParam().library);
  ASSERT_NE(module, nullptr) << GetLastError();
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetProcAddress(module, GetParam().name), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
}

INSTANTIATE_TEST_SUITE_P(
    Loader, MissingExport,
    testing::Values(ExportCase{"UnknownName", ANSWER_LIBRARY, "LoaderTestQuestion"},
                    // dlsym on the handle would find the dependency's export.
                    ExportCase{"DependencysExport", DEPENDENT_LIBRARY, "LoaderTestAnswer"},
                    // A small "name" is an ordinal on Windows, and must not be read.
                    ExportCase{"Ordinal", ANSWER_LIBRARY, reinterpret_cast<const char*>(1)},
                    ExportCase{"NullName", ANSWER_LIBRARY, nullptr}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.label); });

TEST(Loader, HandlesThatNameNoModuleAreRefused) {
  HMODULE loaded = LoadLibraryA(ANSWER_LIBRARY);
  ASSERT_NE(loaded, nullptr);
  HMODULE insideButNotTheBase = reinterpret_cast<HMODULE>(reinterpret_cast<char*>(loaded) + 16);
  for (HMODULE module : {static_cast<HMODULE>(nullptr), kGarbageModule, insideButNotTheBase}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddress(module, "LoaderTestAnswer"), nullptr) << module;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << module;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(FreeLibrary(module)) << module;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << module;
  }
  EXPECT_TRUE(FreeLibrary(loaded));
}

// A library that came with the program, not from LoadLibraryA: a FreeLibrary too many must
// not take the program's own reference.
TEST(Loader, FreeLibraryGivesBackOnlyWhatLoadLibraryTook) {
  HMODULE linked = LoadLibraryA(LINKED_LIBRARY);
  ASSERT_NE(linked, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(linked));
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(FreeLibrary(linked));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(ModulePath(linked), "") << "still loaded";
}

// An address names its module; pinned, the module outlives its last FreeLibrary. In a child,
// since the pin lasts for the process.
TEST(Loader, AModuleFoundByAnAddressCanBePinned) {
  const child::Outcome outcome = child::RunInChild(
      [] {
        HMODULE loaded = LoadLibraryA(ANSWER_LIBRARY);
        if (loaded == nullptr) return 1;
        FARPROC answer = GetProcAddress(loaded, "LoaderTestAnswer");
        HMODULE found = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCSTR>(answer), &found) ||
            found != loaded)
          return 2;
        if (!GetModuleHandleExA(
                GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                reinterpret_cast<LPCSTR>(answer), &found))
          return 3;
        if (!FreeLibrary(loaded)) return 4;
        return ModulePath(loaded).empty() ? 5 : 0;
      },
      30);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();

  HMODULE module = nullptr;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "liborvane-loader.so", &module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCSTR>(kGarbageModule), &module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(module, nullptr);
}

}  // namespace
