/*
 * Runs the Unix file system object against real files, and checks the process-wide default object
 * and temporary folder setting. Each file test gets a fresh folder whose path ends in a slash, so
 * names can be appended to it and the path itself reads as a folder. A subclass that notes each
 * folder request makes the climb to missing parents visible.
 */
#include "webrtc/base/fileutils.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/unixfilesystem.h"

namespace rtc {
namespace {

// Records every CreateFolder request, the recursive ones included.
class RecordingFilesystem : public UnixFilesystem {
 public:
  bool CreateFolder(const Pathname& pathname) override {
    // Noted before the base class does its work, so the list runs from the deepest folder upwards.
    requests.push_back(pathname.pathname());
    return UnixFilesystem::CreateFolder(pathname);
  }
  std::vector<std::string> requests;
};

// A fresh folder under the system temporary folder, removed afterwards.
class FilesystemTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/nyx_fileutils_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer and templ
    // then holds the real path.
    ASSERT_NE(nullptr, mkdtemp(&templ[0]));
    root_ = templ + "/";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  void WriteFile(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is written before
    // the test goes on.
    std::ofstream(root_ + name) << content;
  }

  std::string root_;
  UnixFilesystem fs_;
};

TEST_F(FilesystemTest, CreateFolderCreatesMissingParentsFirst) {
  RecordingFilesystem fs;
  EXPECT_TRUE(fs.CreateFolder(Pathname(root_ + "a/b/c/")));
  EXPECT_TRUE(IsDir(root_ + "a/b/c"));
  // Each missing level asks for its parent, until one exists.
  const std::vector<std::string> kExpected = {root_ + "a/b/c/", root_ + "a/b/",
                                              root_ + "a/", root_};
  EXPECT_EQ(kExpected, fs.requests);

  // Existing folders are fine and need no further requests.
  fs.requests.clear();
  EXPECT_TRUE(fs.CreateFolder(Pathname(root_ + "a/b/")));
  // The one request is the call itself; no parent was asked for.
  EXPECT_EQ(1u, fs.requests.size());
}

TEST_F(FilesystemTest, CreateFolderRefusals) {
  WriteFile("file", "x");
  struct Case {
    std::string path;
    bool ok;
  } const kCases[] = {
      {root_, true},
      {"", true},                    // The current folder.
      {root_ + "file/", false},      // Exists, but not as a folder.
      {root_ + "file/sub/", false},  // Below a file.
      {root_ + "named", false},      // Has a file name: names a file.
      {root_ + "new/.ext", false},
      {root_ + std::string("nul\0x", 5) + "/", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.ok, fs_.CreateFolder(Pathname(c.path)));
  }
  // Refused requests create nothing.
  EXPECT_FALSE(IsDir(root_ + "named"));
  // The refusal of "new/.ext" must come before its missing parent is created.
  EXPECT_FALSE(IsDir(root_ + "new"));
  // The explicit length of 5 keeps the zero byte and the x in the path. Cut at the zero byte, it
  // would have created "nul".
  EXPECT_FALSE(IsDir(root_ + "nul"));
}

TEST_F(FilesystemTest, CreateFolderTakesUtf8Names) {
  // Two missing levels, with two-byte and three-byte UTF-8 characters.
  const std::string kFolder = root_ + "caf\xc3\xa9/\xe6\x97\xa5\xe5\xbf\x97/";
  EXPECT_TRUE(fs_.CreateFolder(Pathname(kFolder)));
  EXPECT_TRUE(IsDir(kFolder));
}

TEST_F(FilesystemTest, IsFile) {
  WriteFile("data.bin", "x");
  WriteFile("empty", "");
  EXPECT_TRUE(fs_.IsFile(Pathname(root_ + "data.bin")));
  EXPECT_TRUE(fs_.IsFile(Pathname(root_ + "empty")));
  EXPECT_FALSE(fs_.IsFile(Pathname(root_)));
  // Without its slash the path reads like a file name, but what is on disk decides.
  EXPECT_FALSE(fs_.IsFile(Pathname(root_.substr(0, root_.size() - 1))));
  EXPECT_FALSE(fs_.IsFile(Pathname(root_ + "missing")));
  // Cut at the zero byte, this would name the existing data.bin and give true.
  EXPECT_FALSE(fs_.IsFile(Pathname(root_ + std::string("data.bin\0x", 10))));
}

TEST_F(FilesystemTest, OpenFileWritesAndReadsBack) {
  const Pathname kPath(root_ + "out.txt");
  std::unique_ptr<FileStream> out(fs_.OpenFile(kPath, "wb"));
  ASSERT_TRUE(out);
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, out->Write("hello", 5, &written, nullptr));
  // Deleting the stream closes the file, so the bytes are there to be read back.
  out.reset();
  EXPECT_TRUE(fs_.IsFile(kPath));

  std::unique_ptr<FileStream> in(fs_.OpenFile(kPath, "rb"));
  ASSERT_TRUE(in);
  char buf[16];
  size_t read = 0;
  // The buffer is larger than the file: a short read is still a success, and |read| tells how much
  // arrived.
  EXPECT_EQ(SR_SUCCESS, in->Read(buf, sizeof(buf), &read, nullptr));
  EXPECT_EQ("hello", std::string(buf, read));
}

TEST_F(FilesystemTest, OpenFileFailsWithoutAFile) {
  EXPECT_EQ(nullptr, fs_.OpenFile(Pathname(root_ + "missing"), "rb"));
  // Mode "wb" creates a missing file, but not the folders above it.
  EXPECT_EQ(nullptr, fs_.OpenFile(Pathname(root_ + "no/such/f"), "wb"));
}

TEST(DefaultFilesystemTest, IsOneObjectForTheProcess) {
  FilesystemInterface* fs = Filesystem::EnsureDefaultFilesystem();
  ASSERT_NE(nullptr, fs);
  EXPECT_EQ(fs, Filesystem::EnsureDefaultFilesystem());
  EXPECT_TRUE(fs->CreateFolder(Pathname("")));
}

TEST(GlobalTempFolderTest, StoresTheLastText) {
  // The setting is shared by the whole process, so the old text is put back at the end.
  const std::string saved = GetGlobalTempFolder();
  SetGlobalTempFolder("/tmp/nyx/");
  EXPECT_EQ("/tmp/nyx/", GetGlobalTempFolder());
  // The getter returns a copy and gives up the lock before the setter takes it, so this neither
  // deadlocks nor changes the text.
  SetGlobalTempFolder(GetGlobalTempFolder());
  EXPECT_EQ("/tmp/nyx/", GetGlobalTempFolder());
  SetGlobalTempFolder("");
  EXPECT_EQ("", GetGlobalTempFolder());
  SetGlobalTempFolder(saved);
}

}  // namespace
}  // namespace rtc
