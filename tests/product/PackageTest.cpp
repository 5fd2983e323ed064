// make deb's package, as a Debian machine meets it: its fields and files, then dpkg
// installing it into a throw-away root (maintainer scripts run there, without chroot,
// with DPKG_ROOT), a client built with the root's pkg-config file logging through the
// servers its post-install step registered, and removal and purge undoing that.
#include <sys/stat.h>

#include <regex>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "SanitizerFlags.h"
#include "support/TempStore.h"

namespace {

const std::string kStore = "/var/lib/orvane/registry.db";

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!SanitizerFlags().empty()) return;
    s_root = new TempStore;
    s_runner = new ProcessRunner;
    s_runner->SetEnv("SRC", SourcePath(""));
    s_runner->SetEnv("BUILD", BuildPath(""));
    s_runner->SetEnv("ROOT", s_root->File("root"));
    s_built = s_runner->Shell(R"sh(
      make -s -C "$SRC" deb BUILD="$BUILD" JOBS=2 >"$ROOT.log" 2>&1 || { cat "$ROOT.log" >&2; exit 1; }
      echo "$BUILD/deb/orvane_)sh" ORVANE_TEST_VERSION R"sh(_$(dpkg --print-architecture).deb"
    )sh");
    s_package = s_built.out.substr(0, s_built.out.find('\n'));
  }
  static void TearDownTestSuite() {
    delete s_runner;
    delete s_root;
  }

  void SetUp() override {
    if (!SanitizerFlags().empty())
      GTEST_SKIP() << "the package is built without sanitizers: see the plain build";
    ASSERT_EQ(s_built.exitCode, 0) << s_built.err;
  }

  // dpkg on the throw-away root, which gets a dpkg database of its own on first use.
  static ProcessResult Dpkg(const std::string& arguments) {
    return s_runner->Shell(
        "mkdir -p \"$ROOT\"/var/lib/dpkg/info \"$ROOT\"/var/lib/dpkg/updates "
        "\"$ROOT\"/var/lib/dpkg/triggers\n"
        "touch \"$ROOT\"/var/lib/dpkg/status \"$ROOT\"/var/lib/dpkg/available\n"
        "dpkg --root=\"$ROOT\" --log=/dev/null --force-script-chrootless --force-depends "
        "--force-not-root " +
        arguments + " 2>&1");
  }
  static std::string Root(const std::string& path) { return s_root->File("root") + path; }
  // A registry command on the root's store, with the root's own orvane-reg, or once the
  // package is gone the build's.
  static ProcessResult Reg(const std::string& arguments, bool installed = true) {
    const std::string tool =
        installed ? "\"$ROOT/usr/bin/orvane-reg\"" : "'" + BuildPath("bin/orvane-reg") + "'";
    return s_runner->Shell("ORVANE_REGISTRY=\"$ROOT" + kStore + "\" " + tool + " " + arguments);
  }

  static TempStore* s_root;
  static ProcessRunner* s_runner;
  static ProcessResult s_built;
  static std::string s_package;
};

TempStore* PackageTest::s_root = nullptr;
ProcessRunner* PackageTest::s_runner = nullptr;
ProcessResult PackageTest::s_built;
std::string PackageTest::s_package;

TEST_F(PackageTest, DeclaresItsRuntimeDependenciesAndNoDevelopmentPackages) {
  const ProcessResult fields =
      s_runner->Run({"dpkg-deb", "-f", s_package, "Package", "Version", "Depends"});
  ASSERT_EQ(fields.exitCode, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: orvane\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " ORVANE_TEST_VERSION "\n"), std::string::npos) << fields.out;
  for (const char* dependency : {"libace-", "libsqlite3-0", "libstdc++6", "libc6"})
    EXPECT_NE(fields.out.find(dependency), std::string::npos) << dependency << " in " << fields.out;
  EXPECT_EQ(fields.out.find("-dev"), std::string::npos) << fields.out;
}

TEST_F(PackageTest, HoldsVersionedLibrariesToolsDocsAndTheMachineWideFiles) {
  const ProcessResult listing = s_runner->Run({"dpkg-deb", "-c", s_package});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  const std::string lib = "./usr/lib/" ORVANE_TEST_MULTIARCH "/";
  const std::string expected[] = {
      lib + "liborvane-platform.so.1 -> liborvane-platform.so." ORVANE_TEST_VERSION,
      lib + "liborvane-platform.so -> liborvane-platform.so.1",
      lib + "liborvane.so -> liborvane.so.1",
      lib + "liborvane-eventsvc.so -> liborvane-eventsvc.so.1",
      lib + "pkgconfig/orvane.pc",
      lib + "cmake/Orvane/OrvaneConfig.cmake",
      "./usr/include/orvane/ModuleLogger.hpp",
      "./usr/share/man/man1/orvane-reg.1",
      "./usr/share/man/man1/orvane-regsvr.1",
      "./usr/share/man/man1/orvane-log.1",
      "./usr/share/man/man1/orvane-demo.1",
      "./usr/share/man/man1/orvane-ctl.1",
      "./usr/share/bash-completion/completions/orvane-reg",
      "./usr/share/bash-completion/completions/orvane-log",
      "./usr/share/bash-completion/completions/orvane-ctl",
      "./usr/share/doc/orvane/README.md",
      "./etc/profile.d/orvane.sh",
      "./etc/environment.d/90-orvane.conf",
      "./etc/systemd/system.conf.d/orvane.conf",
      "./usr/bin/orvane-fleetd",
      "./usr/lib/systemd/system/orvane-fleetd.service",
  };
  for (const std::string& entry : expected)
    EXPECT_NE(listing.out.find(entry), std::string::npos) << entry;
  EXPECT_TRUE(std::regex_search(
      listing.out, std::regex(R"(\ndrwxr-xr-x root/root +0 \S+ \S+ \./var/lib/orvane/\n)")))
      << listing.out;
  // The follower's unit is installed, and enabled by nobody but the operator.
  EXPECT_EQ(listing.out.find(".wants/"), std::string::npos) << listing.out;
  // Nothing of the build's tests or benchmarks.
  EXPECT_EQ(listing.out.find("test"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("bench"), std::string::npos) << listing.out;
}

TEST_F(PackageTest, InstallsRegistersAndAClientLogsThroughIt) {
  const ProcessResult installed = Dpkg("-i '" + s_package + "'");
  ASSERT_EQ(installed.exitCode, 0) << installed.out;

  struct stat store {};
  ASSERT_EQ(stat(Root(kStore).c_str(), &store), 0);
  EXPECT_EQ(store.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(Root("/var/lib/orvane").c_str(), &store), 0);
  EXPECT_EQ(store.st_mode & 07777, 0755u);
  const ProcessResult registered = Reg("query 'HKCR\\CLSID' /s");
  EXPECT_NE(registered.out.find(Root("/usr/lib/" ORVANE_TEST_MULTIARCH "/liborvane.so.1\n")),
            std::string::npos)
      << registered.out;
  EXPECT_NE(
      registered.out.find(Root("/usr/lib/" ORVANE_TEST_MULTIARCH "/liborvane-eventsvc.so.1\n")),
      std::string::npos)
      << registered.out;

  // Every kind of process is pointed at the store; a store chosen already is kept.
  const ProcessResult environment = s_runner->Shell(
      "env -i sh -c \". '$ROOT/etc/profile.d/orvane.sh'; echo \\$ORVANE_REGISTRY\"\n"
      "env -i ORVANE_REGISTRY=/mine sh -c \". '$ROOT/etc/profile.d/orvane.sh'; echo "
      "\\$ORVANE_REGISTRY\"\n"
      "grep -h ORVANE_REGISTRY \"$ROOT/etc/environment.d/90-orvane.conf\" "
      "\"$ROOT/etc/systemd/system.conf.d/orvane.conf\"");
  EXPECT_EQ(environment.out, kStore + "\n/mine\nORVANE_REGISTRY=${ORVANE_REGISTRY:-" + kStore +
                                 "}\nDefaultEnvironment=ORVANE_REGISTRY=" + kStore + "\n");

  // The client finds everything through the root's orvane.pc alone (no ACE.pc reachable),
  // and links the platform library by its SONAME, not ACE.
  ASSERT_EQ(Reg("add 'HKLM\\Software\\Vantrel\\Logging\\EventService' /v SocketPath /d "
                "\"$ROOT/nobody.sock\" /f")
                .exitCode,
            0);
  ASSERT_EQ(
      Reg("add 'HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings' /f").exitCode, 0);
  ASSERT_EQ(
      Reg("add 'HKLM\\Software\\Vantrel\\Logging\\Orvane' /v OutputLoggerType /t REG_DWORD /d 1 /f")
          .exitCode,
      0);
  const ProcessResult client = s_runner->Shell(R"sh(
    export PKG_CONFIG_LIBDIR="$ROOT/usr/lib/)sh" ORVANE_TEST_MULTIARCH
                                               R"sh(/pkgconfig" PKG_CONFIG_PATH=
    g++ -std=c++17 "$ROOT/usr/share/orvane/example/netio.cpp" $(pkg-config --cflags --libs orvane) \
        -Wl,-rpath,"$(pkg-config --variable=libdir orvane)" -o "$ROOT/netio"
    objdump -p "$ROOT/netio" | grep NEEDED | grep -i -e orvane -e ace
    ORVANE_REGISTRY="$ROOT/var/lib/orvane/registry.db" "$ROOT/netio"
  )sh");
  ASSERT_EQ(client.exitCode, 0) << client.out << client.err;
  EXPECT_NE(client.out.find("NEEDED               liborvane-platform.so.1\n"), std::string::npos)
      << client.out;
  EXPECT_EQ(client.out.find("ACE"), std::string::npos) << client.out;
  EXPECT_NE(client.out.find("[#Error    Billing(netio)] connection refused\n"
                            "[#Info     Billing(netio)] 3 invoices sent\n"),
            std::string::npos)
      << client.out;

  // Removal unregisters and keeps the settings; purge takes the store.
  const ProcessResult removed = Dpkg("--remove orvane");
  ASSERT_EQ(removed.exitCode, 0) << removed.out;
  const ProcessResult left = Reg("query 'HKLM' /s", false);
  ASSERT_EQ(left.exitCode, 0) << left.err;
  EXPECT_EQ(left.out.find("InprocServer32"), std::string::npos) << left.out;
  EXPECT_NE(left.out.find("OutputLoggerType    REG_DWORD    0x1\n"), std::string::npos) << left.out;
  const ProcessResult purged = Dpkg("--purge orvane");
  ASSERT_EQ(purged.exitCode, 0) << purged.out;
  EXPECT_NE(stat(Root(kStore).c_str(), &store), 0);
  EXPECT_NE(stat(Root("/etc/profile.d/orvane.sh").c_str(), &store), 0);
  EXPECT_NE(stat(Root("/usr/bin/orvane-reg").c_str(), &store), 0);
}

}  // namespace
