// cmake --install into a temporary prefix, then the example client built against that
// installation both ways (CMake package, pkg-config) and run with the installed servers
// registered by the installed tools.
#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "SanitizerFlags.h"
#include "support/TempStore.h"

namespace {

TEST(Install, TheExampleBuildsAgainstTheInstalledPackageBothWays) {
  TempStore store;
  const std::string prefix = store.File("prefix");
  ProcessRunner runner;
  runner.SetEnv("PREFIX", prefix);
  runner.SetEnv("WORK", store.Directory());
  runner.SetEnv("BUILD", BuildPath(""));
  runner.SetEnv("EXAMPLES", SourcePath("examples"));
  runner.SetEnv("CXX", ORVANE_TEST_CXX);
  // The example must be built as the installed libraries were: with their sanitizers.
  runner.SetEnv("SANITIZE", SanitizerFlags());
  // Only the installation's own orvane.pc: it must need no other, ACE's least of all.
  runner.SetEnv("PKG_CONFIG_LIBDIR", prefix + "/" ORVANE_TEST_LIBDIR "/pkgconfig");
  runner.SetEnv("PKG_CONFIG_PATH", "");

  const ProcessResult installed = runner.Shell(R"sh(
    cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
    for f in include/orvane/orvane.h include/orvane/ModuleLogger.hpp include/orvane/platform/windows.h \
             bin/orvane-reg bin/orvane-regsvr bin/orvane-log bin/orvane-ctl; do
      test -e "$PREFIX/$f" || { echo "not installed: $f" >&2; exit 1; }
    done
    cmake -S "$EXAMPLES" -B "$WORK/by-cmake" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_COMPILER="$CXX" \
          -DCMAKE_CXX_FLAGS="${SANITIZE:-}" -DCMAKE_EXE_LINKER_FLAGS="${SANITIZE:-}" >/dev/null
    cmake --build "$WORK/by-cmake" >/dev/null
    libdir=$(pkg-config --variable=libdir orvane)
    "$CXX" -std=c++17 ${SANITIZE:-} "$EXAMPLES/netio.cpp" $(pkg-config --cflags --libs orvane) \
           -Wl,-rpath,"$libdir" -o "$WORK/by-pkg-config"
    objdump -p "$WORK/by-pkg-config" | grep -q 'NEEDED *liborvane-platform\.so\.1$'
    ! objdump -p "$WORK/by-pkg-config" "$WORK/by-cmake/orvane-example" | grep NEEDED | grep -q ACE
    server=$(pkg-config --variable=serverlibrary orvane)
    "$PREFIX/bin/orvane-regsvr" /s "$server"
    "$PREFIX/bin/orvane-regsvr" /s "$(pkg-config --variable=eventsvclibrary orvane)"
    "$PREFIX/bin/orvane-reg" add 'HKLM\Software\Vantrel\Logging\EventService' /v SocketPath /d "$WORK/none.sock" /f >/dev/null
    "$PREFIX/bin/orvane-reg" add 'HKLM\Software\Vantrel\Logging\Orvane' /v OutputLoggerType /t REG_DWORD /d 1 /f >/dev/null
    "$PREFIX/bin/orvane-reg" add 'HKLM\Software\Vantrel\Logging\Orvane\Applications Settings\Billing' /f >/dev/null
    echo "registered: $(realpath -s "$server")"
    echo "--- by-cmake"; "$WORK/by-cmake/orvane-example"
    echo "--- by-pkg-config"; "$WORK/by-pkg-config"
  )sh");
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // The file named with the major version alone, whose path upgrades keep.
  EXPECT_NE(
      installed.out.find("registered: " + prefix + "/" ORVANE_TEST_LIBDIR "/liborvane.so.1\n"),
      std::string::npos)
      << installed.out;

  const std::string expected =
      "[#Error    Billing(netio)] connection refused\n"
      "[#Info     Billing(netio)] 3 invoices sent\n";
  const size_t byCmake = installed.out.find("--- by-cmake\n");
  const size_t byPkgConfig = installed.out.find("--- by-pkg-config\n");
  ASSERT_NE(byCmake, std::string::npos);
  ASSERT_NE(byPkgConfig, std::string::npos);
  EXPECT_NE(installed.out.substr(byCmake, byPkgConfig - byCmake).find(expected), std::string::npos)
      << installed.out;
  EXPECT_NE(installed.out.substr(byPkgConfig).find(expected), std::string::npos) << installed.out;
  // Level 40 is above Billing's default level 35.
  EXPECT_EQ(installed.out.find("retry in"), std::string::npos) << installed.out;
}

}  // namespace

namespace {

// make uninstall removes every file make install put there, the folders it made and the
// folders of Orvane's own that it leaves empty, and nothing else: the prefix is as it was.
TEST(Install, UninstallLeavesThePrefixAsItWas) {
  TempStore store;
  ProcessRunner runner;
  runner.SetEnv("PREFIX", store.File("prefix"));
  runner.SetEnv("BUILD", BuildPath(""));
  runner.SetEnv("RECORD", store.Directory());
  runner.SetEnv("SRC", SourcePath(""));
  const ProcessResult result = runner.Shell(R"sh(
    # A prefix with a folder of another program's, a folder of its own that is empty, and
    # a folder that Orvane installs into too.
    mkdir -p "$PREFIX/share/doc/other" "$PREFIX/lib/empty" "$PREFIX/bin"
    echo kept >"$PREFIX/share/doc/other/README"
    before=$(cd "$PREFIX" && find . | sort)
    # As make runs it: from the source tree, with the build named relative to it.
    install() {
      (cd "$(dirname "$BUILD")" && cmake -DBUILD="$(basename "$BUILD")" -DPREFIX="$PREFIX" \
         -DRECORD="$RECORD" -P "$SRC/cmake/RecordedInstall.cmake" >/dev/null)
    }
    install
    test -x "$PREFIX/bin/orvane-reg" && test -d "$PREFIX/share/man/man1"
    install    # a second time, over the first: the folders stay recorded as Orvane's
    cmake -DMANIFEST="$RECORD/installed-files.txt" -DFOLDERS="$RECORD/installed-folders.txt" \
          -P "$SRC/cmake/Uninstall.cmake" >/dev/null
    after=$(cd "$PREFIX" && find . | sort)
    test ! -e "$RECORD/installed-files.txt" && test ! -e "$RECORD/installed-folders.txt"
    echo "$before"; echo "---"; echo "$after"
  )sh");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const size_t split = result.out.find("---\n");
  ASSERT_NE(split, std::string::npos) << result.out;
  EXPECT_EQ(result.out.substr(split + 4), result.out.substr(0, split)) << result.out;
  EXPECT_NE(result.out.find("./share/doc/other/README\n"), std::string::npos) << result.out;
}

// A prefix that does not exist yet is made, and goes again with the uninstall.
TEST(Install, UninstallRemovesThePrefixItMade) {
  TempStore store;
  ProcessRunner runner;
  runner.SetEnv("PREFIX", store.File("new/prefix"));
  runner.SetEnv("BUILD", BuildPath(""));
  runner.SetEnv("RECORD", store.Directory());
  runner.SetEnv("SRC", SourcePath(""));
  const ProcessResult result = runner.Shell(R"sh(
    cmake -DBUILD="$BUILD" -DPREFIX="$PREFIX" -DRECORD="$RECORD" -P "$SRC/cmake/RecordedInstall.cmake" >/dev/null
    test -x "$PREFIX/bin/orvane-ctl"
    cmake -DMANIFEST="$RECORD/installed-files.txt" -DFOLDERS="$RECORD/installed-folders.txt" \
          -P "$SRC/cmake/Uninstall.cmake" >/dev/null
    test ! -e "$(dirname "$PREFIX")"
  )sh");
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

}  // namespace
