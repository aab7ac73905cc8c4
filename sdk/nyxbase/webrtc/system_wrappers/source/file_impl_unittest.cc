/*
 * Exercises FileWrapper through its public interface against real files. Each test gets a fresh
 * temporary directory and a wrapper made by Create(), and file contents are read back through a
 * separate stream, so that a test sees what has left the wrapper's buffer. The tests cover names,
 * size limits, refused writes, the end of a file with and without looping, and who owns a stream
 * handed in from outside.
 */
#include "webrtc/system_wrappers/include/file_wrapper.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

class FileWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char dir_template[] = "/tmp/file_wrapper_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    dir_ = dir_template;
  }
  void TearDown() override {
    // The wrapper goes before the directory that holds its files.
    file_.reset();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, system(command.c_str()));
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The file's bytes as another reader sees them now.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
  }

  std::string dir_;
  std::unique_ptr<FileWrapper> file_{FileWrapper::Create()};
};

TEST_F(FileWrapperTest, WritesFlushesAndNamesTheFile) {
  const std::string path = Path("out.pcm");
  EXPECT_FALSE(file_->Open());
  EXPECT_EQ(-1, file_->Flush());
  char name[FileWrapper::kMaxFileNameSize];
  EXPECT_EQ(-1, file_->FileName(name, sizeof(name)));

  ASSERT_EQ(0, file_->OpenFile(path.c_str(), false));
  EXPECT_TRUE(file_->Open());
  EXPECT_TRUE(file_->Write("abc", 3));
  // The result is the number of characters, 4 for "12-x"; no terminating zero reaches the file.
  EXPECT_EQ(4, file_->WriteText("%d-%s", 12, "x"));
  EXPECT_EQ(0, file_->Flush());
  EXPECT_EQ("abc12-x", Contents(path));

  ASSERT_EQ(0, file_->FileName(name, sizeof(name)));
  EXPECT_EQ(path, name);
  // A short buffer gets the name cut, zero-terminated.
  char short_name[5];
  ASSERT_EQ(0, file_->FileName(short_name, sizeof(short_name)));
  // Five bytes hold four characters and the zero.
  EXPECT_STREQ(path.substr(0, 4).c_str(), short_name);
  EXPECT_EQ(-1, file_->FileName(short_name, 0));

  EXPECT_EQ(0, file_->CloseFile());
  EXPECT_FALSE(file_->Open());
  EXPECT_EQ(-1, file_->FileName(name, sizeof(name)));
  EXPECT_FALSE(file_->Write("d", 1));
}

TEST_F(FileWrapperTest, RefusesOverlongNamesAndKeepsTheOldFileOnFailure) {
  // That many characters leave no room for the terminating zero.
  std::string long_name(FileWrapper::kMaxFileNameSize, 'a');
  EXPECT_EQ(-1, file_->OpenFile(long_name.c_str(), false));

  const std::string path = Path("kept.bin");
  ASSERT_EQ(0, file_->OpenFile(path.c_str(), false));
  // The directory does not exist, so the file cannot be created; the stream opened before must
  // still take writes.
  EXPECT_EQ(-1, file_->OpenFile(Path("missing/x.bin").c_str(), false));
  EXPECT_TRUE(file_->Open());
  EXPECT_TRUE(file_->Write("k", 1));
  file_->Flush();
  EXPECT_EQ("k", Contents(path));
}

TEST_F(FileWrapperTest, WriteBeyondTheLimitFailsAndFlushesWhatWasWritten) {
  const std::string path = Path("limited.bin");
  ASSERT_EQ(0, file_->OpenFile(path.c_str(), false));
  EXPECT_EQ(0, file_->SetMaxFileSize(10));
  EXPECT_TRUE(file_->Write("123456", 6));
  // 6 + 6 = 12 exceeds 10, so the write is refused whole. No Flush() follows: the refusal itself
  // must have put the first six bytes in the file.
  EXPECT_FALSE(file_->Write("789012", 6));
  // Nothing of the refused write, all of the earlier one.
  EXPECT_EQ("123456", Contents(path));
  EXPECT_TRUE(file_->Open());
  // 6 + 4 = 10 meets the limit exactly and is allowed.
  EXPECT_TRUE(file_->Write("7890", 4));

  // Rewinding starts the count again.
  EXPECT_EQ(0, file_->Rewind());
  // Ten bytes fit only if the count is back at 0, and they overwrite the ten already there.
  EXPECT_TRUE(file_->Write("abcdefghij", 10));
  file_->Flush();
  EXPECT_EQ("abcdefghij", Contents(path));
}

TEST_F(FileWrapperTest, RefusedWritesLeaveTheFileOpen) {
  const std::string path = Path("w.bin");
  ASSERT_EQ(0, file_->OpenFile(path.c_str(), false));
  // A null buffer is refused without closing the stream.
  EXPECT_FALSE(file_->Write(nullptr, 3));
  // An empty write has nothing to fail on.
  EXPECT_TRUE(file_->Write("", 0));
  EXPECT_TRUE(file_->Open());
  EXPECT_TRUE(file_->Write("z", 1));
  file_->Flush();
  EXPECT_EQ("z", Contents(path));
}

TEST_F(FileWrapperTest, ReadingToTheEndClosesANonLoopingFile) {
  const std::string path = Path("in.bin");
  WriteFile(path, "0123456789");
  ASSERT_EQ(0, file_->OpenFile(path.c_str(), true));
  // A file opened for reading takes no writes and does not rewind.
  EXPECT_FALSE(file_->Write("x", 1));
  EXPECT_EQ(-1, file_->WriteText("x"));
  EXPECT_EQ(-1, file_->Rewind());

  char buf[8];
  EXPECT_EQ(8, file_->Read(buf, 8));
  EXPECT_EQ(std::string("01234567"), std::string(buf, 8));
  EXPECT_TRUE(file_->Open());
  // Two of the ten bytes are left; the short read returns them and closes the file, so the next
  // read gives -1 rather than 0.
  EXPECT_EQ(2, file_->Read(buf, 8));
  EXPECT_FALSE(file_->Open());
  EXPECT_EQ(-1, file_->Read(buf, 8));
}

TEST_F(FileWrapperTest, LoopingFileStaysOpenAndRewinds) {
  const std::string path = Path("loop.bin");
  WriteFile(path, "0123456789");
  ASSERT_EQ(0, file_->OpenFile(path.c_str(), true, true));
  char buf[8];
  EXPECT_EQ(8, file_->Read(buf, 8));
  // The same short read leaves a looping file open; here the data starts over after an explicit
  // Rewind().
  EXPECT_EQ(2, file_->Read(buf, 8));
  EXPECT_TRUE(file_->Open());
  EXPECT_EQ(0, file_->Rewind());
  EXPECT_EQ(8, file_->Read(buf, 8));
  EXPECT_EQ(std::string("01234567"), std::string(buf, 8));
}

TEST_F(FileWrapperTest, CallersStreamIsNeitherReplacedNorClosed) {
  const std::string path = Path("handle.bin");
  FILE* own = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(-1, file_->OpenFromFileHandle(nullptr, false, false));
  ASSERT_EQ(0, file_->OpenFromFileHandle(own, false, false));
  EXPECT_TRUE(file_->Open());

  // While a caller's own stream is attached, both ways of opening are refused.
  EXPECT_EQ(-1, file_->OpenFile(Path("other.bin").c_str(), false));
  FILE* another = fopen(Path("another.bin").c_str(), "wb");
  ASSERT_NE(nullptr, another);
  EXPECT_EQ(-1, file_->OpenFromFileHandle(another, true, false));
  // The refused handle was not taken over, even with manage_file set, so it is closed here.
  fclose(another);

  EXPECT_TRUE(file_->Write("ab", 2));
  // Lets go of the stream without closing it; the "c" below then lands after "ab".
  EXPECT_EQ(0, file_->CloseFile());
  // Still the caller's to use and close.
  EXPECT_EQ(1u, fwrite("c", 1, 1, own));
  EXPECT_EQ(0, fclose(own));
  EXPECT_EQ("abc", Contents(path));
}

TEST_F(FileWrapperTest, ManagedStreamIsReplacedByTheNextOpen) {
  FILE* first = fopen(Path("first.bin").c_str(), "wb");
  ASSERT_NE(nullptr, first);
  ASSERT_EQ(0, file_->OpenFromFileHandle(first, true, false));
  EXPECT_TRUE(file_->Write("1", 1));
  // The managed stream is closed, which flushes it.
  ASSERT_EQ(0, file_->OpenFile(Path("second.bin").c_str(), false));
  EXPECT_EQ("1", Contents(Path("first.bin")));
  char name[FileWrapper::kMaxFileNameSize];
  ASSERT_EQ(0, file_->FileName(name, sizeof(name)));
  EXPECT_EQ(Path("second.bin"), name);

  FILE* third = fopen(Path("third.bin").c_str(), "wb");
  ASSERT_NE(nullptr, third);
  ASSERT_EQ(0, file_->OpenFromFileHandle(third, true, false));
  // The adopted stream has no name of its own.
  EXPECT_EQ(-1, file_->FileName(name, sizeof(name)));
}

}  // namespace
}  // namespace webrtc
