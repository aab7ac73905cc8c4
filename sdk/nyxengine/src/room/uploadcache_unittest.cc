/*
 * Checks the cache's file format and its behaviour on a real file system. The parser is tested on
 * hand-built bytes, while the fixture's tests get paths from CacheFilePath in a shared temporary
 * directory and use a different room id wherever a test opens a file. They cover the round trip,
 * path naming and permissions, links, and the size bound.
 */
#include "src/room/uploadcache.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// Builds the length prefix independently of FrameCacheEntry, so that a mistake there cannot hide
// in the expected bytes. Length(-1) is four 0xff bytes.
std::string Length(int32_t n) {
  const uint32_t u = static_cast<uint32_t>(n);
  return std::string{static_cast<char>(u & 0xff), static_cast<char>(u >> 8),
                     static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

TEST(UploadCacheEntries, ReadingStopsAtTheFirstDamagedEntry) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines entries;
  } cases[] = {
      {"empty", "", {}},
      {"two whole", Length(2) + "ab" + Length(1) + "c", {"ab", "c"}},
      {"last cut short", Length(2) + "ab" + Length(5) + "cd", {"ab"}},
      {"negative length", Length(-1) + "abcd", {}},
      {"zero length", Length(2) + "ab" + Length(0) + Length(1) + "x", {"ab"}},
      {"three bytes left", Length(1) + "a" + std::string("\x01\x00\x00", 3),
       {"a"}},
      {"length beyond", Length(0x7fffffff) + "ab", {}},
      {"zero bytes inside", Length(3) + std::string("a\0b", 3),
       {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.entries, ParseCacheEntries(c.bytes)) << c.name;
  // The framing is checked against the same hand-built layout, tying writer and reader together.
  EXPECT_EQ(Length(3) + "xyz", FrameCacheEntry("xyz"));
}

class UploadCacheTest : public ::testing::Test {
 protected:
  UploadCacheTest() : dir_(::testing::TempDir() + "upload_cache_test") {
    // The result is ignored because the directory may remain from an earlier test.
    mkdir(dir_.c_str(), 0700);
  }
  std::string Path(const std::string& roomId,
                   const std::string& userId = "u1",
                   const std::string& kind = "mediafile.dat") {
    std::string error;
    const std::string path = CacheFilePath(dir_, roomId, userId, kind, &error);
    EXPECT_FALSE(path.empty()) << error;
    return path;
  }
  const std::string dir_;
};

TEST_F(UploadCacheTest, EntriesComeBackInOrderAndTheFileIsGone) {
  UploadCache cache;
  const std::string path = Path("r1");
  std::string error;
  ASSERT_EQ(0, cache.Open(path, &error)) << error;
  Lines out;
  EXPECT_EQ(0, cache.TakeAll(&out));  // empty: stays open
  EXPECT_TRUE(cache.isOpen());
  EXPECT_EQ(0, cache.Append("one"));
  // The embedded zero byte shows that entries are delimited by length, not as C strings.
  EXPECT_EQ(0, cache.Append(std::string("t\0o", 3)));
  EXPECT_EQ(0, cache.TakeAll(&out));
  // TakeAll appends to out, so an exact match also proves that the earlier call on the empty file
  // added nothing.
  EXPECT_EQ((Lines{"one", std::string("t\0o", 3)}), out);
  EXPECT_FALSE(cache.isOpen());
  EXPECT_NE(0, access(path.c_str(), F_OK));
  EXPECT_EQ(1000, cache.Append("late"));
  EXPECT_EQ(1000, cache.TakeAll(&out));
}

TEST_F(UploadCacheTest, FilesAreOwnerOnlyAndNamedWithoutTheIds) {
  struct stat info;
  const std::string path = Path("../../x", "../y/z");
  const std::string folder = path.substr(0, path.rfind('/'));
  EXPECT_EQ(dir_ + "/nyx_upload_cache", folder);
  // The search starts after the folder, so only the file name is checked for traces of the ids.
  EXPECT_EQ(std::string::npos, path.find("..", folder.size()));
  EXPECT_EQ(std::string::npos, path.find('/', folder.size() + 1));
  EXPECT_NE(Path("r1", "u1"), Path("r1", "u2"));
  // Both pairs join to "r1u1"; only the separator byte hashed between room and user keeps the
  // names apart.
  EXPECT_NE(Path("r1u", "1"), Path("r1", "u1"));
  EXPECT_NE(Path("r1", "u1", "mediafile.dat"),
            Path("r1", "u1", "uploadlogfile.dat"));
  ASSERT_EQ(0, stat(folder.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);

  UploadCache cache;
  std::string error;
  ASSERT_EQ(0, cache.Open(path, &error)) << error;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(UploadCacheTest, ALinkInPlaceOfTheFileIsNotFollowed) {
  const std::string target = dir_ + "/target";
  FILE* file = fopen(target.c_str(), "w");
  ASSERT_NE(nullptr, file);
  fputs("keep", file);
  fclose(file);
  const std::string path = Path("linked");
  // A link left by an interrupted run would make symlink fail.
  unlink(path.c_str());
  ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
  UploadCache cache;
  std::string error;
  EXPECT_EQ(1000, cache.Open(path, &error));
  EXPECT_FALSE(error.empty());
  struct stat info;
  ASSERT_EQ(0, stat(target.c_str(), &info));
  // Still the 4 bytes of "keep": the refused open did not truncate the link's target.
  EXPECT_EQ(4, info.st_size);
  unlink(path.c_str());
}

TEST_F(UploadCacheTest, TheOldestEntriesGiveWayAtTheBound) {
  UploadCache cache;
  std::string error;
  ASSERT_EQ(0, cache.Open(Path("bound"), &error)) << error;
  const std::string block(1u << 20, 'x');
  // Each entry takes 1 + 1048576 + 4 = 1048581 bytes, so three fit within 4194304 and a fourth
  // does not. Appending 'd' drops 'a' and appending 'e' drops 'b', which leaves 'c', 'd' and 'e'.
  for (char tag = 'a'; tag <= 'e'; ++tag)
    ASSERT_EQ(0, cache.Append(std::string(1, tag) + block)) << tag;
  // With its 4-byte length this message exceeds the bound by 4. It is refused before any entry is
  // dropped, so the three stay.
  EXPECT_EQ(1000, cache.Append(std::string(UploadCache::kMaxBytes, 'y')));
  Lines out;
  ASSERT_EQ(0, cache.TakeAll(&out));
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ('c', out[0][0]);
  EXPECT_EQ('e', out[2][0]);
}

}  // namespace
}  // namespace rtcimp
