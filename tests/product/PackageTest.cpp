// make deb's packages, as a Debian machine meets them: lintian's verdict, their fields and
// files, then dpkg installing all three into a throw-away root (maintainer scripts run there,
// without chroot, with DPKG_ROOT), a client built against the development package logging
// through the servers the tools' post-install step registered, lnav reading its file with
// the installed format, and removal and purge undoing that.
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <regex>
#include <vector>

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
    s_runner->SetEnv("ROOT", s_root->File("root"));
    // The packages product-package-build made: ctest runs it first.
    for (const char* name : {"liborvane1", "liborvane-dev", "orvane"})
      s_packages[name] =
          BuildPath("deb/") + name + "_" ORVANE_TEST_VERSION "_" + Architecture() + ".deb";
  }
  static void TearDownTestSuite() {
    delete s_runner;
    delete s_root;
  }

  void SetUp() override {
    if (!SanitizerFlags().empty())
      GTEST_SKIP() << "the packages are built without sanitizers: see the plain build";
    for (const auto& [name, file] : s_packages) {
      struct stat built {};
      ASSERT_EQ(stat(file.c_str(), &built), 0)
          << file << " is missing: ctest runs product-package-build (make deb) first";
    }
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
  static std::string Architecture() {
    const std::string out = ProcessRunner().Run({"dpkg", "--print-architecture"}).out;
    return out.substr(0, out.find('\n'));
  }
  static std::string Package(const char* name) { return s_packages.at(name); }
  static ProcessResult Contents(const char* name) {
    return s_runner->Run({"dpkg-deb", "-c", Package(name)});
  }
  // A registry command on the root's store, with the root's own orvane-reg, or once the
  // package is gone the build's.
  static ProcessResult Reg(const std::string& arguments, bool installed = true) {
    const std::string tool =
        installed ? "\"$ROOT/usr/bin/orvane-reg\"" : "'" + BuildPath("bin/orvane-reg") + "'";
    return s_runner->Shell("ORVANE_REGISTRY=\"$ROOT" + kStore + "\" " + tool + " " + arguments);
  }

  static TempStore* s_root;
  static ProcessRunner* s_runner;
  static std::map<std::string, std::string> s_packages;
};

TempStore* PackageTest::s_root = nullptr;
ProcessRunner* PackageTest::s_runner = nullptr;
std::map<std::string, std::string> PackageTest::s_packages;

// Every tag of Debian's own checker at warning or error level fails the package.
TEST_F(PackageTest, LintianFindsNoErrorAndNoWarningInAnyPackage) {
  std::vector<std::string> command = {"lintian", "--fail-on", "error,warning"};
  for (const auto& entry : s_packages) command.push_back(entry.second);
  const ProcessResult lintian = s_runner->Run(command);
  EXPECT_EQ(lintian.exitCode, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;
  EXPECT_EQ(lintian.out.find("W: "), std::string::npos) << lintian.out;
}

// The libraries, what clients build with, and the tools, each where Debian's naming rules
// put them, and each package depending on the libraries of its own version.
TEST_F(PackageTest, ThreePackagesEachWithTheFieldsDebianExpects) {
  const struct {
    const char* name;
    const char* section;
    std::vector<std::string> depends;  // each found in Depends
  } cases[] = {
      {"liborvane1", "libs", {"libace-", "libsqlite3-0", "libstdc++6", "libc6"}},
      {"liborvane-dev", "libdevel", {"liborvane1 (= " ORVANE_TEST_VERSION ")"}},
      {"orvane", "admin", {"liborvane1 (= " ORVANE_TEST_VERSION ")", "libstdc++6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult fields = s_runner->Run({"dpkg-deb", "-f", Package(c.name), "Package",
                                                "Version", "Section", "Depends", "Maintainer"});
    ASSERT_EQ(fields.exitCode, 0) << fields.err;
    EXPECT_NE(fields.out.find(std::string("Package: ") + c.name + "\n"), std::string::npos)
        << fields.out;
    EXPECT_NE(fields.out.find("Version: " ORVANE_TEST_VERSION "\n"), std::string::npos);
    EXPECT_NE(fields.out.find(std::string("Section: ") + c.section + "\n"), std::string::npos)
        << fields.out;
    for (const std::string& dependency : c.depends)
      EXPECT_NE(fields.out.find(dependency), std::string::npos)
          << dependency << " in " << fields.out;
    // Nothing needs a development package to run.
    const size_t depends = fields.out.find("Depends: ");
    ASSERT_NE(depends, std::string::npos) << fields.out;
    const std::string dependsLine =
        fields.out.substr(depends, fields.out.find('\n', depends) - depends);
    EXPECT_EQ(dependsLine.find("-dev"), std::string::npos) << dependsLine;
  }
  // The shared libraries' own SONAMEs name the package that clients' packages depend on.
  const ProcessResult shlibs =
      s_runner->Shell("dpkg-deb --ctrl-tarfile '" + Package("liborvane1") + "' | tar -xO ./shlibs");
  EXPECT_NE(shlibs.out.find("liborvane-platform 1 liborvane1 (>= " ORVANE_TEST_VERSION ")\n"),
            std::string::npos)
      << shlibs.out << shlibs.err;
}

TEST_F(PackageTest, EachPackageHoldsItsShareAndNothingOfTheBuild) {
  const std::string lib = "./usr/lib/" ORVANE_TEST_MULTIARCH "/";
  const struct {
    const char* name;
    std::vector<std::string> held;
    std::vector<std::string> notHeld;
  } cases[] = {
      {"liborvane1",
       {lib + "liborvane-platform.so.1 -> liborvane-platform.so." ORVANE_TEST_VERSION,
        lib + "liborvane.so.1", lib + "liborvane-eventsvc.so.1",
        "./usr/share/doc/liborvane1/copyright", "./usr/share/doc/liborvane1/changelog.gz"},
       {"liborvane.so ", "/include/", "/bin/", "./etc/"}},
      {"liborvane-dev",
       {lib + "liborvane-platform.so -> liborvane-platform.so.1",
        lib + "liborvane.so -> liborvane.so.1",
        lib + "liborvane-eventsvc.so -> liborvane-eventsvc.so.1", lib + "pkgconfig/orvane.pc",
        lib + "cmake/Orvane/OrvaneConfig.cmake", "./usr/include/orvane/ModuleLogger.hpp",
        "./usr/include/orvane/platform/windows.h", "./usr/share/orvane/example/netio.cpp",
        "./usr/share/doc/liborvane-dev/copyright"},
       {".so.1 ", "/bin/", "./etc/"}},
      {"orvane",
       {"./usr/bin/orvane-reg",
        "./usr/bin/orvane-regsvr",
        "./usr/bin/orvane-log",
        "./usr/bin/orvane-ctl",
        "./usr/bin/orvane-demo",
        "./usr/share/man/man1/orvane-reg.1.gz",
        "./usr/share/man/man1/orvane-regsvr.1.gz",
        "./usr/share/man/man1/orvane-log.1.gz",
        "./usr/share/man/man1/orvane-demo.1.gz",
        "./usr/share/man/man1/orvane-ctl.1.gz",
        "./usr/share/bash-completion/completions/orvane-reg",
        "./usr/share/bash-completion/completions/orvane-log",
        "./usr/share/bash-completion/completions/orvane-ctl",
        "./usr/share/doc/orvane/README.md",
        "./usr/share/doc/orvane/copyright",
        "./usr/share/doc/orvane/changelog.gz",
        "./etc/profile.d/orvane.sh",
        "./etc/environment.d/90-orvane.conf",
        "./etc/systemd/system.conf.d/orvane.conf",
        "./etc/lnav/formats/orvane/orvane_text_log.json",
        "./etc/lnav/formats/orvane/orvane_json_log.json",
        "./usr/bin/orvane-fleetd",
        "./usr/share/man/man1/orvane-fleetd.1.gz",
        "./usr/lib/systemd/system/orvane-fleetd.service"},
       // The follower's unit is installed, and enabled by nobody but the operator.
       {"/include/", "liborvane", ".1\n", ".wants/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult listing = Contents(c.name);
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    for (const std::string& entry : c.held)
      EXPECT_NE(listing.out.find(entry), std::string::npos) << entry << " in\n" << listing.out;
    for (const std::string& entry : c.notHeld)
      EXPECT_EQ(listing.out.find(entry), std::string::npos) << entry << " in\n" << listing.out;
    // Nothing of the build's tests or benchmarks.
    EXPECT_EQ(listing.out.find("test"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("bench"), std::string::npos) << listing.out;
  }
  EXPECT_TRUE(
      std::regex_search(Contents("orvane").out,
                        std::regex(R"(\ndrwxr-xr-x root/root +0 \S+ \S+ \./var/lib/orvane/\n)")));
}

// lnav, with the formats the package put in /etc/lnav: the machine's own /etc with the
// root's laid over it, in a mount namespace of the command's own.
ProcessResult LnavWithTheRootsFormats(const ProcessRunner& runner, const std::string& query,
                                      const std::string& file) {
  return runner.Shell(
      "mkdir -p \"$ROOT.home\"\n"
      "HOME=\"$ROOT.home\" XDG_CONFIG_HOME=\"$ROOT.home\" unshare --mount sh -c '"
      "mount -t overlay overlay -o lowerdir=\"$ROOT/etc\":/etc /etc && "
      "exec lnav -n -c \"$0\" -c \":write-csv-to -\" \"$1\"' '" +
      query + "' '" + file + "'");
}

TEST_F(PackageTest, InstallsRegistersAndAClientLogsThroughIt) {
  const ProcessResult installed = Dpkg("-i '" + Package("liborvane1") + "' '" +
                                       Package("liborvane-dev") + "' '" + Package("orvane") + "'");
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

  // The same client to a file, which lnav reads with the installed format: it knows the
  // file's format and every line's level.
  if (geteuid() == 0) {
    ASSERT_EQ(Reg("add 'HKLM\\Software\\Vantrel\\Logging\\Orvane' /v OutputLoggerType /t REG_DWORD "
                  "/d 3 /f")
                  .exitCode,
              0);
    ASSERT_EQ(Reg("add 'HKLM\\Software\\Vantrel\\Logging\\Orvane' /v OutputFilename /d "
                  "\"$ROOT/billing.log\" /f")
                  .exitCode,
              0);
    const ProcessResult toFile =
        s_runner->Shell("ORVANE_REGISTRY=\"$ROOT/var/lib/orvane/registry.db\" \"$ROOT/netio\"");
    ASSERT_EQ(toFile.exitCode, 0) << toFile.out << toFile.err;
    const ProcessResult lnav = LnavWithTheRootsFormats(
        *s_runner,
        ";SELECT log_level, count(*) AS lines FROM orvane_text_log GROUP BY log_level "
        "ORDER BY log_level",
        Root("/billing.log"));
    ASSERT_EQ(lnav.exitCode, 0) << lnav.out << lnav.err;
    EXPECT_TRUE(std::regex_match(
        lnav.out, std::regex("log_level,lines\ninfo,1\nnotice,[1-9][0-9]*\nerror,1\n")))
        << lnav.out << lnav.err;
  } else {
    std::cout << "[  SKIPPED ] lnav over the root's /etc needs root (a mount namespace)\n";
  }

  // Removal unregisters and keeps the settings; purge takes the store.
  const ProcessResult removed = Dpkg("--remove orvane liborvane-dev liborvane1");
  ASSERT_EQ(removed.exitCode, 0) << removed.out;
  const ProcessResult left = Reg("query 'HKLM' /s", false);
  ASSERT_EQ(left.exitCode, 0) << left.err;
  EXPECT_EQ(left.out.find("InprocServer32"), std::string::npos) << left.out;
  EXPECT_NE(left.out.find("OutputLoggerType    REG_DWORD    0x"), std::string::npos) << left.out;
  const ProcessResult purged = Dpkg("--purge orvane liborvane-dev liborvane1");
  ASSERT_EQ(purged.exitCode, 0) << purged.out;
  EXPECT_NE(stat(Root(kStore).c_str(), &store), 0);
  EXPECT_NE(stat(Root("/etc/profile.d/orvane.sh").c_str(), &store), 0);
  EXPECT_NE(stat(Root("/usr/bin/orvane-reg").c_str(), &store), 0);
}

}  // namespace
