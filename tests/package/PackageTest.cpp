// tests/package/PackageTest.cpp
// The Debian package as a user gets it: built by CPack, unpacked into a
// throw-away root (no root rights, no chroot), and every program and manual
// page in it used from the unpacked paths.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

// Runs the command through /bin/sh -c, so the quoting, redirections and pipes in `command` are
// handled by the shell; the caller reads the status and the two output streams from the result.
RunResult Shell(const std::string& command, const std::string& cwd = "") {
  return RunProgram("/bin/sh", {"sh", "-c", command}, cwd);
}

// `command -v` exits with 0 only when the name resolves to something runnable. Its output is
// thrown away, so only the status decides.
bool Have(const std::string& program) {
  return Shell("command -v " + program + " >/dev/null 2>&1").status == 0;
}

// Returns the names in `dir` without "." and "..", in whatever order readdir gives. A directory
// that cannot be opened yields an empty list rather than an error, so loops over it simply run
// zero times.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// stat succeeds for any kind of file, so a directory at `path` also counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// CPack runs once: the checks share one package and one unpacked root.
TEST(Package, InstallsAndWorksFromTheUnpackedTree) {
  // dpkg-deb unpacks the package, and man with groff renders the pages; without any one of them
  // the whole test is skipped rather than failed.
  for (const char* tool : {"dpkg-deb", "man", "groff"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed; the package is not tested";
  TempDir out;
  TempDir root;
  // Each path is wrapped in single quotes so that blanks in the build or output directory reach
  // CPack as one argument.
  const RunResult packed = Shell(std::string("'") + REFINE_CPACK + "' -G DEB -B '" + out.path() +
                                 "' --config '" + REFINE_BUILD_DIR + "/CPackConfig.cmake'");
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  std::string deb;
  // The package file's name is not fixed, so any entry ending in ".deb" is taken; if there were
  // several, the last one listed wins.
  for (const std::string& name : Entries(out.path()))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0) deb = out.file(name);
  ASSERT_FALSE(deb.empty()) << "no .deb written";
  // `dpkg-deb -x` only extracts the data files into the given directory, which is why no root
  // rights are needed.
  const RunResult unpacked = Shell("dpkg-deb -x '" + deb + "' '" + root.path() + "'");
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  const std::string usr = root.path() + "/usr";

  {
    SCOPED_TRACE("dependencies named as Debian packages");
    // `dpkg-deb -f` prints each requested control field as a "Field: value" line.
    const RunResult info = Shell("dpkg-deb -f '" + deb + "' Package Depends");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Package: refine"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("libc6"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("perl"), std::string::npos) << info.out;
  }
  {
    SCOPED_TRACE("refine --help");
    const RunResult r = RunProgram(usr + "/bin/refine", {"refine", "--help"});
    // Help ends the run with status -1, after the usage text.
    EXPECT_EQ(r.status, 255);
    // Both streams are searched together, so the check holds whichever of them the usage text goes
    // to.
    EXPECT_NE((r.out + r.err).find("usage: "), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("GramFileName"), std::string::npos);
  }
  {
    SCOPED_TRACE("transfer-engine on the installed example");
    const std::string example = usr + "/share/refine/examples/example";
    ASSERT_TRUE(Exists(example + "/grammar.trf"));
    // The example directory is the working directory, so init.txt and the grammar names given in
    // the commands on standard input resolve there. The second sentence pairs "dogs" with "sleeps"
    // and must make the S rule's equations fail.
    const RunResult r =
        RunProgram(usr + "/bin/transfer-engine", {"transfer-engine", "init.txt"}, example,
                   "loadgra grammar.trf\nloadgra lexicon.trf\n"
                   "trans the dog sleeps\nwhytrans the dogs sleeps\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0: EL PERRO DUERME\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parse equations of S,1 (grammar.trf:5) fail"), std::string::npos)
        << r.out;
    EXPECT_TRUE(Exists(usr + "/share/refine/tools/PreProcessLogFiles.pl"));
  }
  {
    SCOPED_TRACE("manual pages");
    std::vector<std::string> pages;
    for (const char* section : {"man1", "man5"})
      for (const std::string& name : Entries(usr + "/share/man/" + section))
        pages.push_back(usr + "/share/man/" + section + "/" + name);
    // Every program has its page, and every page renders without a warning.
    for (const std::string& program : Entries(usr + "/bin"))
      EXPECT_TRUE(Exists(usr + "/share/man/man1/" + program + ".1")) << program;
    EXPECT_TRUE(Exists(usr + "/share/man/man5/trf.5"));
    // Three is the floor because there is at least one man1 page per installed program plus trf.5.
    EXPECT_GE(pages.size(), 3u);
    for (const std::string& page : pages) {
      SCOPED_TRACE(page);
      // `man -l` renders the local file. MANPAGER=cat avoids an interactive pager, and MANWIDTH
      // fixes the line width. --warnings makes the formatter report problems on standard error, so
      // an empty err means the page rendered without a warning.
      const RunResult r = Shell("MANPAGER=cat MANWIDTH=80 man --warnings -l '" + page + "'");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("NAME"), std::string::npos);
    }
  }
}

}  // namespace
