// The transfer's own rules: upload names and bodies, the download address
// check, the upload reply and the files it reads and writes.

#include "src/whiteboard/whiteboardtransferfile.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

// The six trailing X's are the pattern mkdtemp requires. It overwrites them in place, which is why
// it gets a pointer into the string's own buffer, and the returned path already names the new
// folder.
std::string TempFolder() {
  std::string path = ::testing::TempDir() + "wbtransfer_XXXXXX";
  EXPECT_NE(nullptr, mkdtemp(&path[0]));
  return path;
}

std::string ReadAll(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return "<none>";
  std::string data;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
    data.append(buffer, n);
  fclose(f);
  return data;
}

// Skips names starting with a dot, which removes the "." and ".." that readdir reports. A hidden
// file would not be counted either.
size_t EntriesIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  size_t count = 0;
  while (dirent* e = readdir(dir))
    count += e->d_name[0] != '.';
  closedir(dir);
  return count;
}

TEST(WhiteBoardTransferFileTest, UploadNames) {
  // A backslash wins over a slash wherever both occur, so "a/b\c.jpg" gives "c.jpg" and not
  // "b\c.jpg". A path without a separator is its own name, and one ending in a separator gives an
  // empty name.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\pics\\sea.png", "sea.png"},
               {"/home/u/pics/sea.bmp", "sea.bmp"},
               {"a/b\\c.jpg", "c.jpg"},
               {"sea.png", "sea.png"},
               {"/tmp/", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(c.name, WhiteBoardTransferFile::UploadName(c.path)) << c.path;
}

TEST(WhiteBoardTransferFileTest, TheUploadBodyIsTheFormByteForByte) {
  // The explicit length 7 keeps the zero byte and the CR LF after it. Built from the literal
  // alone, the string would stop after "\x89PNG" and the test would no longer show that binary
  // content passes through unchanged.
  const std::string bytes("\x89PNG\0\r\n", 7);
  // Each delimiter line is two dashes followed by the boundary, and the last one has two more
  // dashes to close the form. The CR LF after the content belongs to the delimiter, not to the
  // picture.
  const std::string golden =
      "----------------------------782736114784771871163804\r\n"
      "Content-Disposition:form-data;name=\"file\"; filename=\"sea.png\"\r\n"
      "Content-Type: image/jpeg\r\n"
      "\r\n" +
      bytes +
      "\r\n"
      "----------------------------782736114784771871163804--\r\n";
  EXPECT_EQ(golden, WhiteBoardTransferFile::MultipartBody(
                        "sea.png", std::vector<char>(bytes.begin(), bytes.end())));
  EXPECT_EQ(50u, strlen(WhiteBoardTransferFile::kBoundary));
}

TEST(WhiteBoardTransferFileTest, DownloadAddressesMustBeTheServicesPlainFiles) {
  // The host must match exactly: a longer name that begins with it, or its appearance in the
  // query, the path or after a user name, is refused. A port is accepted, and a query stays in the
  // request path but is cut from the file name, so "/files/bg.png?v=2" saves as "bg.png". Dot
  // names, backslashes and colons are refused because the name becomes a local file.
  const struct {
    const char* url;
    bool taken;
    const char* path;
    const char* name;
  } cases[] = {
      {"http://svc.example/files/bg.png", true, "/files/bg.png", "bg.png"},
      {"https://svc.example:8443/a/b/bg.png", true, "/a/b/bg.png", "bg.png"},
      {"http://svc.example/files/bg.png?v=2", true, "/files/bg.png?v=2",
       "bg.png"},
      {"ftp://svc.example/bg.png", false, "", ""},
      {"svc.example/bg.png", false, "", ""},
      {"http://other.example/bg.png", false, "", ""},
      {"http://svc.example.evil/bg.png", false, "", ""},
      {"http://x/?h=svc.example", false, "", ""},
      {"http://evil/svc.example/bg.png", false, "", ""},
      {"http://user@svc.example/bg.png", false, "", ""},
      {"http://svc.example", false, "", ""},
      {"http://svc.example/", false, "", ""},
      {"http://svc.example/files/", false, "", ""},
      {"http://svc.example/files/..", false, "", ""},
      {"http://svc.example/../etc/bg.png", false, "", ""},
      {"http://svc.example/files/.", false, "", ""},
      {"http://svc.example/files/a\\b.png", false, "", ""},
      {"http://svc.example/files/c:bg.png", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string path;
    std::string name;
    EXPECT_EQ(c.taken, WhiteBoardTransferFile::SplitDownloadUrl(
                           c.url, "svc.example", &path, &name))
        << c.url;
    // The outputs are compared only for accepted addresses, so the empty strings in the refused
    // rows are placeholders, not a promise about what a refusal leaves behind.
    if (c.taken) {
      EXPECT_EQ(c.path, path) << c.url;
      EXPECT_EQ(c.name, name) << c.url;
    }
  }
}

TEST(WhiteBoardTransferFileTest, UploadReplies) {
  // A numeric "ret" other than 0 comes back as the result, so 1 stays 1. The string "0" does not
  // count as a number and gives 1000, as does a 0 without a usable address. A failed request gives
  // 1000 even when its body would have been accepted.
  const struct {
    bool successful;
    const char* body;
    int result;
    const char* url;
  } cases[] = {
      {true, "{\"ret\":0,\"msg\":\"ok\",\"download_url\":\"http://h/f.png\"}", 0,
       "http://h/f.png"},
      {true, "{}", 1000, ""},
      {true, "{\"ret\":1,\"msg\":\"full\"}", 1, ""},
      {true, "{\"ret\":\"0\",\"download_url\":\"http://h/f.png\"}", 1000, ""},
      {true, "{\"ret\":0}", 1000, ""},
      {true, "{\"ret\":0,\"download_url\":\"\"}", 1000, ""},
      {true, "[0]", 1000, ""},
      {true, "not json", 1000, ""},
      {false, "{\"ret\":0,\"download_url\":\"http://h/f.png\"}", 1000, ""},
  };
  for (const auto& c : cases) {
    std::string message;
    std::string url;
    const int result = WhiteBoardTransferFile::ReadUploadReply(
        c.successful, c.body, &message, &url);
    EXPECT_EQ(c.result, result) << c.body;
    if (result == 0) {
      EXPECT_EQ(c.url, url) << c.body;
    }
  }
}

TEST(WhiteBoardTransferFileTest, FilesAreReadWholeAndWrittenIntoPlace) {
  const std::string folder = TempFolder();
  std::vector<char> bytes;
  EXPECT_EQ(1000, WhiteBoardTransferFile::readfileData(bytes, folder + "/none"));
  const std::string empty = folder + "/empty";
  // Opening for writing and closing at once leaves a file of zero bytes, which must fail just like
  // the missing one.
  fclose(fopen(empty.c_str(), "wb"));
  EXPECT_EQ(1000, WhiteBoardTransferFile::readfileData(bytes, empty));
  EXPECT_TRUE(bytes.empty());

  const std::string target = folder + "/bg.png";
  // Null data and zero length give 1001, the code for bad arguments, while the missing folder
  // below gives 1000.
  EXPECT_EQ(1001, WhiteBoardTransferFile::writeData2file(target, nullptr, 4));
  EXPECT_EQ(1001, WhiteBoardTransferFile::writeData2file(target, "abcd", 0));
  ASSERT_EQ(0, WhiteBoardTransferFile::writeData2file(target, "old!", 4));
  // The second write goes to a name that already exists, so it checks that the rename replaces the
  // old content whole.
  ASSERT_EQ(0, WhiteBoardTransferFile::writeData2file(target, "newer", 5));
  EXPECT_EQ("newer", ReadAll(target));
  EXPECT_EQ(0, WhiteBoardTransferFile::readfileData(bytes, target));
  EXPECT_EQ("newer", std::string(bytes.begin(), bytes.end()));
  // Nothing half written stays behind, and a folder that is not there fails.
  EXPECT_EQ(2u, EntriesIn(folder));
  EXPECT_EQ(1000, WhiteBoardTransferFile::writeData2file(
                      folder + "/missing/bg.png", "abcd", 4));
  // The two entries are "empty" and "bg.png"; a temporary file left by the failed write would
  // raise the count.
  EXPECT_EQ(2u, EntriesIn(folder));
}

}  // namespace
}  // namespace rtcimp
