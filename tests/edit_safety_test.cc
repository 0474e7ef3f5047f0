// korveda edit on the real binary when things go wrong: the file changed
// behind the edit's back, a write-back that fails, an editor that keeps
// giving the same bad table, and signals that end the edit. The user's text
// is never thrown away unless it went into the table or the edit was ended
// from outside; the data file is never written over what it did not read.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit_run.h"

namespace korveda::testing {
namespace {

const std::string kPoured = "sed -i 's|Order cement|Pour|' \"$1\"";

TEST(EditSafety, AFileChangedOnDiskWhileItWasEditedIsNotWrittenOverAndTheEditIsKept) {
  struct Case {
    const char* what;
    std::string change;  // what a colleague does to JB1.ACT, without the lock, while the editor runs
  };
  const Case cases[] = {
      {"written in place", "cp colleague.ACT JB1.ACT"},
      {"replaced by another file", "cp colleague.ACT new.ACT && mv new.ACT JB1.ACT"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Put("JB1.ACT", WriteDataFile(DecisionProfile(), Decision()));
    DataSet theirs = Decision();
    theirs.description = "Colleague's";
    const std::string colleague = WriteDataFile(DecisionProfile(), theirs);
    dir.Put("colleague.ACT", colleague);
    const std::string editor = Editor(dir, kPoured + " && cd " + Quote(dir.path()) + " && " + c.change, "true");
    Environment env({{"VISUAL", editor}, {"TMPDIR", dir.path()}});
    const Result r = Korveda(dir, "edit JB1.ACT");
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.err.find("JB1.ACT: changed on disk while it was edited (not by this program); nothing written"),
              std::string::npos)
        << r.err;
    // The colleague's file stays, and no backup took it away.
    EXPECT_EQ(dir.Get("JB1.ACT"), colleague) << c.what;
    EXPECT_FALSE(dir.Has("JB1.AXT")) << c.what;
    const std::string kept = KeptFile(r.err);
    ASSERT_FALSE(kept.empty()) << r.err;
    EXPECT_EQ(ReadFile(kept), "ref,task,for,by,done,when\nR1,Pour,PM,JB,,\n") << c.what;
  }
}

TEST(EditSafety, AWriteBackThatFailsKeepsTheEditedTextInAFileItNames) {
  SmallDisk disk;
  REQUIRE_SMALL_DISK(disk);
  struct Case {
    const char* what;
    std::string editor;   // after the change of the task
    std::string message;  // in the refusal
  };
  const Case cases[] = {
      {"over 1 MiB", "head -c 1100000 /dev/zero | tr '\\0' x >> \"$1\"",
       "the edited table is more than the 1048576 bytes an import reads; "},
      {"a full disk", disk.FillCommand(), ": disk write error; the old file is as it was"},
  };
  for (const Case& c : cases) {
    Shell("rm -f " + Quote(disk.path()) + "/*");
    ScratchDir dir;
    const std::string table = disk.path() + "/JB1.ACT";
    const std::string old_file = WriteDataFile(DecisionProfile(), Decision());
    Shell("printf %s " + Quote(old_file) + " > " + Quote(table));
    const std::string editor = Editor(dir, kPoured + " && " + c.editor, "true");
    Environment env({{"VISUAL", editor}, {"TMPDIR", dir.path()}});
    const Result r = Korveda(dir, "edit " + Quote(table));
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    const std::string kept = KeptFile(r.err);
    ASSERT_FALSE(kept.empty()) << c.what << ": " << r.err;
    EXPECT_EQ(ReadFile(kept).substr(0, 40), "ref,task,for,by,done,when\nR1,Pour,PM,JB,") << c.what;
    EXPECT_EQ(ReadFile(table), old_file) << c.what;
    EXPECT_EQ(Shell("ls " + Quote(disk.path())),
              "JB1.ACT\n" + std::string(c.editor == disk.FillCommand() ? "filler\n" : ""))
        << c.what;
  }
}

TEST(EditSafety, AfterAProblemAnEditorThatChangesNothingOrMakesTheSameMistakeEndsTheEdit) {
  struct Case {
    const char* what;
    std::string later;  // the editor's second run
  };
  const Case cases[] = {
      {"left as it was given", "true"},
      {"the same mistake, comments taken away", "sed -i '/^#/d' \"$1\""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string old_file = WriteDataFile(DecisionProfile(), Decision());
    dir.Put("JB1.ACT", old_file);
    // A column too many; from the fifth run on the file is emptied, so that an edit that never stops does.
    const std::string editor = Editor(dir, "printf 'ref,task,for,by,done,when\\nR1,Pour,PM,JB,Y,2/1/27,x\\n' > \"$1\"",
                                      "if [ $n -ge 4 ]; then : > \"$1\"; else " + c.later + "; fi");
    Environment env({{"VISUAL", editor}, {"TMPDIR", dir.path()}});
    const Result r = Korveda(dir, "edit JB1.ACT");
    EXPECT_EQ(r.code, 1) << c.what << r.err;
    // Two runs of the editor.
    const std::string log = dir.Get("editor.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << c.what << ": " << log;
    EXPECT_EQ(r.err.rfind("korveda: line 2: 7 fields where the header has 6", 0), 0u) << r.err;
    const std::string kept = KeptFile(r.err);
    ASSERT_FALSE(kept.empty()) << r.err;
    // What the editor left: the table, and the problem above it where the editor kept it.
    std::string left = ReadFile(kept);
    EXPECT_NE(left.find("R1,Pour,PM,JB,Y,2/1/27,x\n"), std::string::npos) << left;
    EXPECT_EQ(dir.Get("JB1.ACT"), old_file) << c.what;
    EXPECT_FALSE(dir.Has("JB1.AXT")) << c.what;
  }
}

// The edit in a tmux pane of its own, with the editor given, which writes
// its pid to editor.pid when it starts.
struct PaneEdit {
  ScratchDir dir;
  std::string tmp = dir.path() + "/tmp";
  std::string old_file = WriteDataFile(DecisionProfile(), Decision());
  std::unique_ptr<ProgramPane> pane;

  explicit PaneEdit(const std::string& body) {
    Shell("mkdir " + Quote(tmp));
    dir.Put("JB1.ACT", old_file);
    dir.Put("probe.csv", "ref,task,for,by,done,when\nP,probe,,,,\n");
    dir.Put("editor.sh", "#!/bin/sh\necho $$ > " + Quote(dir.path() + "/editor.pid") + "\n" + body + "\n");
    Shell("chmod +x " + Quote(dir.path() + "/editor.sh"));
    // The pane's shell ignores Ctrl-C for itself: the program and its editor get it as a shell would leave it.
    pane = std::make_unique<ProgramPane>(ProgramPane::Options()
                                             .With("env --default-signal=INT LC_ALL=C.UTF-8 TMPDIR=" + Quote(tmp) +
                                                   " VISUAL=" + Quote(dir.path() + "/editor.sh"))
                                             .In(dir.path())
                                             .Args("edit JB1.ACT")
                                             .CaptureStderr());
  }
  /// The editor's pid once it runs; -1 when it never started.
  pid_t Editor() {
    if (!WaitUntil([&] { return dir.Has("editor.pid") && !dir.Get("editor.pid").empty(); })) return -1;
    return std::stoi(dir.Get("editor.pid"));
  }
};

TEST(EditSignals, AHangUpTermOrInterruptEndsTheEditorRemovesTheFileAndLetsGoOfTheLock) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  struct Case {
    const char* what;
    int signal;
    std::string editor;
  };
  const std::string waits = "while :; do sleep 0.05; done";
  const Case cases[] = {
      {"a hang-up", SIGHUP, waits},
      {"SIGTERM", SIGTERM, waits},
      {"SIGINT sent to the program", SIGINT, waits},
      // One that will not go when told is made to.
      {"a hang-up, the editor deaf to it", SIGHUP, "trap '' HUP TERM INT; " + waits},
  };
  for (const Case& c : cases) {
    PaneEdit edit(c.editor);
    const pid_t editor = edit.Editor();
    ASSERT_GT(editor, 0) << c.what << edit.pane->Dump();
    const std::optional<pid_t> program = FindProgram(edit.dir.path());
    ASSERT_TRUE(program) << c.what;
    ASSERT_EQ(kill(*program, c.signal), 0);
    // Ended by that signal, as the shell tells it.
    EXPECT_EQ(edit.pane->ExitCode(), 128 + c.signal) << c.what << edit.pane->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return kill(editor, 0) != 0; })) << c.what << ": the editor still runs";
    EXPECT_EQ(Shell("ls -A " + Quote(edit.tmp)), "") << c.what;
    EXPECT_EQ(edit.dir.Get("JB1.ACT"), edit.old_file) << c.what;
    EXPECT_EQ(edit.dir.Names(), (std::vector<std::string>{"JB1.ACT", "editor.pid", "editor.sh", "probe.csv", "tmp"}))
        << c.what;
    // The lock is free: an import takes the table.
    EXPECT_EQ(Korveda(edit.dir, "import probe.csv --to JB1.ACT --force").code, 0) << c.what;
  }
}

TEST(EditSignals, ACtrlCTypedInTheEditorIsTheEditorsAndTheEditGoesOn) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  PaneEdit edit("trap 'echo typed >> " + Quote("ctrl-c") + "' INT; while [ ! -f go ]; do sleep 0.05; done; " + kPoured);
  ASSERT_GT(edit.Editor(), 0) << edit.pane->Dump();
  edit.pane->Keys("C-c");
  ASSERT_TRUE(WaitUntil([&] { return edit.dir.Has("ctrl-c"); })) << edit.pane->Dump();
  edit.dir.Put("go", "");
  EXPECT_EQ(edit.pane->ExitCode(), 0) << edit.pane->Stderr();
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), edit.dir.Get("JB1.ACT"), contents));
  EXPECT_EQ(contents.rows[0].text[1], "Pour                                       ");
  EXPECT_EQ(edit.dir.Get("JB1.AXT"), edit.old_file);
  EXPECT_EQ(Shell("ls -A " + Quote(edit.tmp)), "");
}

}  // namespace
}  // namespace korveda::testing
