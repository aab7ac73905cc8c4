/*
 * Exercises the path class mostly through tables of inputs and expected parts. Rows build their
 * own object, so a refused change can be told from a kept value. The cases mix both separators,
 * leading and trailing dots, bare folders and empty texts, and they check that splitting and
 * joining give back the same text, except that an empty path comes back as "./".
 */
#include "webrtc/base/pathutils.h"

#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// The split is made at the last separator of either kind and the last dot, so "archive.tar.gz"
// keeps "archive.tar" as base name, and "trail." has a lone dot as extension.
TEST(PathnameTest, SplitsAndJoins) {
  struct Case {
    std::string path;
    std::string folder;
    std::string basename;
    std::string extension;
    std::string pathname;  // What comes back out.
    std::string parent;
  } const kCases[] = {
      {"/data/logs/app.log", "/data/logs/", "app", ".log", "/data/logs/app.log",
       "/data/"},
      {"C:\\data\\logs\\app.log", "C:\\data\\logs\\", "app", ".log",
       "C:\\data\\logs\\app.log", "C:\\data\\"},
      {"a/b\\c.txt", "a/b\\", "c", ".txt", "a/b\\c.txt", "a/"},
      {"archive.tar.gz", "", "archive.tar", ".gz", "archive.tar.gz", ""},
      {"home/.profile", "home/", ".profile", "", "home/.profile", ""},
      {"noext", "", "noext", "", "noext", ""},
      {"trail.", "", "trail", ".", "trail.", ""},
      {"/data/", "/data/", "", "", "/data/", "/"},
      {"/data", "/", "data", "", "/data", ""},
      {"/", "/", "", "", "/", ""},
      {"./x/", "./x/", "", "", "./x/", "./"},
      {"", "", "", "", "./", ""},  // The current folder.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    Pathname path(c.path);
    EXPECT_EQ(c.folder, path.folder());
    EXPECT_EQ(c.basename, path.basename());
    EXPECT_EQ(c.extension, path.extension());
    EXPECT_EQ(c.basename + c.extension, path.filename());
    EXPECT_EQ(c.pathname, path.pathname());
    EXPECT_EQ(c.parent, path.parent_folder());
    // Only the empty text leaves all parts empty; "/" still has a folder.
    EXPECT_EQ(c.path.empty(), path.empty());

    // The constructor drops the result of SetPathname, so a second object is needed to check it.
    Pathname again;
    EXPECT_TRUE(again.SetPathname(c.path));
    EXPECT_EQ(c.pathname, again.pathname());
  }
}

// Each result is fed back in as the next folder. The last step starts from "/", which has nothing
// above it and gives the empty text.
TEST(PathnameTest, ParentFolderClimbsOneLevelAtATime) {
  Pathname path("/a/b/c/");
  std::string folder = path.folder();
  const char* const kExpected[] = {"/a/b/", "/a/", "/", ""};
  for (const char* expected : kExpected) {
    path.SetFolder(folder);
    folder = path.parent_folder();
    EXPECT_EQ(expected, folder);
  }
}

// In the refused rows the stored column is ".old", the extension the path started with.
TEST(PathnameTest, SetExtension) {
  struct Case {
    std::string text;
    bool ok;
    std::string stored;
  } const kCases[] = {
      {"txt", true, ".txt"},   {".txt", true, ".txt"},  {"", true, ""},
      {"a.b", false, ".old"},  {".a.b", false, ".old"}, {"x/y", false, ".old"},
      {"x\\y", false, ".old"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Pathname path("/d/name.old");
    EXPECT_EQ(c.ok, path.SetExtension(c.text));
    EXPECT_EQ(c.stored, path.extension());
    EXPECT_EQ("name", path.basename());
  }
}

TEST(PathnameTest, SetBasenameRefusesSeparators) {
  Pathname path("/d/name.ext");
  EXPECT_FALSE(path.SetBasename("a/b"));
  EXPECT_FALSE(path.SetBasename("a\\b"));
  EXPECT_EQ("name", path.basename());
  // Dots are allowed in a base name; only separators are refused.
  EXPECT_TRUE(path.SetBasename("new.name"));
  EXPECT_EQ("/d/new.name.ext", path.pathname());
}

TEST(PathnameTest, SetFilename) {
  Pathname path("/d/base.ext");
  // A name without a dot clears the old ".ext" instead of keeping it.
  EXPECT_TRUE(path.SetFilename("other"));
  EXPECT_EQ("other", path.basename());
  EXPECT_EQ("", path.extension());
  EXPECT_EQ("/d/", path.folder());

  // There is no dot here, so it is SetBasename that refuses the separator.
  EXPECT_FALSE(path.SetFilename("sub/file"));
  // A refused extension leaves the base name alone.
  path.SetPathname("/d/base.ext");
  // The last dot comes before the slash, which makes ".e/x" the extension, and SetExtension
  // refuses it.
  EXPECT_FALSE(path.SetFilename("new.e/x"));
  EXPECT_EQ("base", path.basename());
  EXPECT_EQ(".ext", path.extension());
}

// Separators already present are kept as they are, while an added one is '/', hence "C:\data\x/"
// with both kinds.
TEST(PathnameTest, SetFolderAndAppendFolderAddOneDelimiter) {
  struct Case {
    std::string folder;
    std::string append;
    std::string result;
  } const kCases[] = {
      {"/data/", "x", "/data/x/"},
      {"/data", "x", "/data/x/"},
      {"", "x", "x/"},
      {"/data/", "", "/data/"},
      {"", "", ""},
      {"C:\\data\\", "x", "C:\\data\\x/"},
      {"/data/", "x/y/", "/data/x/y/"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.folder + " + " + c.append);
    Pathname path;
    path.SetFolder(c.folder);
    // SetFolder has already closed "/data" with a separator; without that the result would be
    // "/datax/".
    path.AppendFolder(c.append);
    EXPECT_EQ(c.result, path.folder());
  }
}

TEST(PathnameTest, ClearCopyAndAssign) {
  Pathname path("/a/b.c");
  Pathname copy(path);
  Pathname assigned;
  assigned = path;
  // Clearing the source must not reach the copies, which hold their own strings.
  path.clear();
  EXPECT_TRUE(path.empty());
  EXPECT_EQ("./", path.pathname());
  EXPECT_EQ('/', path.folder_delimiter());
  EXPECT_EQ("/a/b.c", copy.pathname());
  EXPECT_EQ("/a/b.c", assigned.pathname());
  EXPECT_FALSE(copy.empty());
}

}  // namespace
}  // namespace rtc
