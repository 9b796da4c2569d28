// The plot put in place as a file in a directory that another process changes
// meanwhile: the directory is opened once, and the picture goes where it was checked
// and locked, never to a name that meanwhile leads to the recording. The swaps are made
// while the picture is drawn, after every check; what was written is checked, never the
// timing. And what a killed plot leaves, which the next plot removes.
#include "vqrdump/plot_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/ivqr.h"
#include "support/system_call_hooks.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;

const std::string picture = "<svg/>\n";

struct Saved {
  int exit = -1;
  std::string err;
};

// Saves the picture as path, running meanwhile (once every check is made) before it.
Saved save(const ivqr& file, const std::string& path, const std::function<void()>& meanwhile) {
  std::ostringstream err;
  Saved saved;
  saved.exit = vqrdump::savePlot(
      file, path,
      [&](std::string& svg) {
        if (meanwhile) meanwhile();
        svg = picture;
        return 0;
      },
      err);
  saved.err = err.str();
  return saved;
}

// The plot's directory renamed away and a symlink to another put in its place.
TEST(PlotFile, GoesToTheDirectoryItChecked) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  ASSERT_EQ(::mkdir((dir / "plots").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir / "other").c_str(), 0700), 0);
  const ivqr file(dir / "rec");
  const Saved saved = save(file, dir / "plots/p.svg", [&] {
    ASSERT_EQ(::rename((dir / "plots").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::symlink("other", (dir / "plots").c_str()), 0);
  });
  EXPECT_EQ(saved.exit, 0) << saved.err;
  EXPECT_EQ(readFile(dir / "moved/p.svg"), picture);
  EXPECT_EQ(testing_support::namesIn(dir / "other"), std::vector<std::string>{});
}

// A name of the recording's sample file put under the plot's name: the plot refuses it,
// and the file stays as it was.
TEST(PlotFile, NeverReplacesANameThatBecameTheRecordings) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  const std::string samples = readFile(dir / "rec.1");
  const ivqr file(dir / "rec");
  const Saved saved = save(file, dir / "p.svg", [&] {
    ASSERT_EQ(::link((dir / "rec.1").c_str(), (dir / "p.svg").c_str()), 0);
  });
  EXPECT_EQ(saved.exit, 1);
  EXPECT_EQ(saved.err,
            "vqrdump: The plot would overwrite a file of the recording : " + dir / "p.svg\n");
  EXPECT_EQ(readFile(dir / "p.svg"), samples);
  EXPECT_EQ(readFile(dir / "rec.1"), samples);
  EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
}

// Killed just before its rename, a plot leaves its temporary beside OUT.svg; the next
// plot on that name removes it under the lock OUT.svg.lock, and nothing else.
TEST(PlotFile, KilledLeavesATemporaryThatTheNextPlotRemoves) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  testing_support::writeFile(dir / "p.svg.tmp", "not a temporary: six letters missing");
  testing_support::writeFile(dir / "q.svg.tmpABCDEF", "another plot's");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    system_call_hooks::Hooks hooks;
    hooks.pauseBefore("renameAt", "p.svg",
                      [](const system_call_hooks::Call&) { ::raise(SIGKILL); });
    const ivqr file(dir / "rec");
    ::_exit(save(file, dir / "p.svg", nullptr).exit);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(testing_support::temporariesIn(dir.path()).size(), 4u);  // and the lock

  const auto second = testing_support::run(VQRDUMP_PATH, {"rec", "--plot", "p.svg"}, dir.path());
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(readFile(dir / "p.svg"), "");
  EXPECT_EQ(testing_support::temporariesIn(dir.path()),
            (std::vector<std::string>{"p.svg.tmp", "q.svg.tmpABCDEF"}));
}

// Another plot of the same name running holds the lock: this one waits for nothing.
TEST(PlotFile, HeldLockRefusesThePlot) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  const ivqr file(dir / "rec");
  Saved inner;
  const Saved outer =
      save(file, dir / "p.svg", [&] { inner = save(file, dir / "p.svg", nullptr); });
  EXPECT_EQ(outer.exit, 0) << outer.err;
  EXPECT_EQ(inner.exit, 1);
  EXPECT_EQ(inner.err,
            "vqrdump: " + dir / "p.svg: another run holds its lock " + dir / "p.svg.lock\n");
}

}  // namespace
