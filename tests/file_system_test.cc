#include "framework/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace korveda {
namespace {

TEST(FileSystem, ErrnoValuesMapOntoTheResultCodes) {
  const std::pair<int, int> read_cases[] = {
      {ENOENT, kFileNotFound}, {ENOTDIR, kPathNotFound},  {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
      {EACCES, kAccessDenied}, {EPERM, kAccessDenied},    {EROFS, kAccessDenied},      {EISDIR, kAccessDenied},
      {ENOMEM, kNotEnoughMemory}, {ENOSPC, kDiskWriteError}, {ELOOP, kUnexpectedError}, {EIO, kUnexpectedError},
  };
  for (auto [err, code] : read_cases) EXPECT_EQ(CodeFromErrno(err, 0), code) << err;
  EXPECT_EQ(CodeFromErrno(EIO, kDiskReadError), kDiskReadError);
  EXPECT_EQ(CodeFromErrno(EIO, kDiskWriteError), kDiskWriteError);
}

TEST(FileSystem, WritingReplacesTheFileKeepsItsModeAndLeavesNoTemporaryFile) {
  testing::ScratchDir dir;
  FileSystem files(dir.path());
  dir.Put("A.ACT", "old");
  ASSERT_EQ(chmod((dir.path() + "/A.ACT").c_str(), 0640), 0);
  EXPECT_EQ(files.WriteFile("A.ACT", "new bytes"), kOk);
  EXPECT_EQ(dir.Get("A.ACT"), "new bytes");
  struct stat info {};
  ASSERT_EQ(stat((dir.path() + "/A.ACT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.ACT"});
}

TEST(FileSystem, ReadingReportsMissingFilesAndDirectories) {
  testing::ScratchDir dir;
  FileSystem files(dir.path());
  std::string bytes = "left over";
  EXPECT_EQ(files.ReadFile("NONE.ACT", bytes), kFileNotFound);
  ASSERT_EQ(mkdir((dir.path() + "/D.ACT").c_str(), 0755), 0);
  EXPECT_EQ(files.ReadFile("D.ACT", bytes), kAccessDenied);
  EXPECT_EQ(files.WriteFile("D.ACT", "x"), kAccessDenied);
  EXPECT_EQ(files.ReadFile("X/Y.ACT", bytes), kFileNotFound);
  rmdir((dir.path() + "/D.ACT").c_str());
}

TEST(FileSystem, NewFilesAreCreatedOnlyWhereNoneExists) {
  testing::ScratchDir dir;
  FileSystem files(dir.path());
  EXPECT_EQ(files.CreateNewFile("R.save", "rescued"), kOk);
  EXPECT_EQ(files.CreateNewFile("R.save", "again"), -EEXIST);
  EXPECT_EQ(dir.Get("R.save"), "rescued");
  struct stat info {};
  ASSERT_EQ(stat((dir.path() + "/R.save").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileSystem, ANameFindsTheOneFileThatDiffersFromItOnlyInCase) {
  struct Case {
    std::vector<std::string> files;
    std::string name;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"JOB1.ACT"}, "job1.ACT", "JOB1.ACT"},
      {{"job1.act", "JOB1.AXT"}, "JOB1.ACT", "job1.act"},
      {{"JOB1.ACT"}, "JOB1.ACT", std::nullopt},              // the exact name needs no other
      {{"JOB1.ACT", "job1.ACT"}, "job1.ACT", std::nullopt},  // nor when both are there
      {{"JOB1.ACT", "Job1.ACT"}, "job1.ACT", std::nullopt},  // two matches: neither
      {{"JOB1.ACT"}, "JOB2.ACT", std::nullopt},
      {{"JOB1.ACT"}, "JOB1.AC", std::nullopt},
      {{"\xc3\x89T\xc3\x89.ACT"}, "\xc3\xa9t\xc3\xa9.ACT", std::nullopt},  // ASCII letters only
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    for (const std::string& name : c.files) dir.Put(name, name);
    FileSystem files(dir.path());
    EXPECT_EQ(files.FindIgnoringCase(c.name), c.found) << c.name;
    std::string bytes;
    const int code = files.ReadFile(c.name, bytes);
    if (c.found) {
      EXPECT_EQ(code, kOk) << c.name;
      EXPECT_EQ(bytes, *c.found) << c.name;
    } else if (!dir.Has(c.name)) {
      EXPECT_EQ(code, kFileNotFound) << c.name;
    }
  }
}

}  // namespace
}  // namespace korveda
