// The download manager's names and folders, and what it does before any
// reply: the saved names of addresses, the site's folder, the folder made
// at construction and the end signalled for an empty start.

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "http/download_manager.h"
#include "shell/app_dir.h"

namespace {

// The encoded forms matter: "%2E%2E" and "..%2Fetc%2Fpasswd" look harmless until they are decoded,
// so the check has to come after decoding. "a..b" is refused as well, since the rule bars two dots
// anywhere in a name.
TEST(DownloadFileNameTest, TheLastSegmentDecodedOrRefused) {
  const struct {
    const char* address;
    const char* name;  // "" refused
  } cases[] = {
      {"https://h/site/logo.png", "logo.png"},
      {"https://h/site/a%20b.png", "a b.png"},
      {"https://h/site/%E5%9B%BE.png", "\xE5\x9B\xBE.png"},
      {"https://h/site/logo.png?v=2#top", "logo.png"},
      {"https://h/site/", "download"},
      {"https://h", "download"},
      {"https://h/..", ""},
      {"https://h/site/%2E%2E", ""},
      {"https://h/site/a..b", ""},
      {"https://h/site/.", ""},
      {"https://h/site/%2E", ""},
      {"https://h/site/..%2Fetc%2Fpasswd", ""},
      {"https://h/site/a%2Fb", ""},
      {"https://h/site/a%5Cb", ""},
      {"https://h/site/a%00b", ""},
      {"https://h/site/a%0Ab", ""},
      {"https://h/site/a%1Fb", ""},
      {"https://h/site/a%7Fb", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Parsed from the encoded bytes, so the percent escapes reach downloadFileName undecoded.
    EXPECT_EQ(QString::fromUtf8(c.name),
              downloadFileName(QUrl::fromEncoded(c.address, QUrl::StrictMode)));
  }
}

// A refused id gives an empty path, which callers have to test before use. The line feed and the
// tab stand for the control characters.
TEST(DownloadFileNameTest, TheSiteFolderTakesOnlyAPlainSiteId) {
  EXPECT_EQ(getDataPath() + "custom/images/site7/", siteImagesFolder("site7"));
  for (const char* site : {"", ".", "..", "a/b", "a\\b", "../x", "a\nb", "a\tb"}) {
    SCOPED_TRACE(site);
    EXPECT_EQ(QString(), siteImagesFolder(QString::fromUtf8(site)));
  }
}

// Several levels are missing below the root, so the whole path has to be made. The second manager
// gets the folder with its slash and must not add another.
TEST(DownloadManagerTest, AMissingFolderIsMadeAndEndsWithASlash) {
  QTemporaryDir root;
  const QString folder = root.path() + "/custom/images/3";
  DownloadManager manager(folder);
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(folder + "/", manager.saveDir());
  DownloadManager again(folder + "/");
  EXPECT_EQ(folder + "/", again.saveDir());
}

TEST(DownloadManagerTest, AnEmptyStartSignalsOnceFromTheEventLoop) {
  QTemporaryDir root;
  DownloadManager manager(root.path());
  // Connected before the start, so the spy would also catch a signal sent from inside the call.
  QSignalSpy finished(&manager, &DownloadManager::sig_downloadFinished);
  manager.startDownloads({});
  // Not inside the call: the caller may connect after starting.
  EXPECT_EQ(0, finished.size());
  EXPECT_TRUE(finished.wait(5000));
  EXPECT_EQ(1, finished.size());
  // Further rounds give a wrongly repeated signal time to arrive.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(1, finished.size());
}

}  // namespace
