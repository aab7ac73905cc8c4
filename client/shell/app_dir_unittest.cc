/*
 * Checks the choice of the data root, its seeding and the lookup order of resources against real
 * folders on disk. The seeding tests pass temporary folders of their own, while the tests of
 * getAppDir, getDataPath and resourcePath use the process-wide values, which are computed once and
 * so shared by all tests of a run.
 */
#include "shell/app_dir.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "gtest/gtest.h"

namespace {

int modeOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return -1;
  // Drops the file type bits that st_mode also carries, leaving values such as 0700.
  return st.st_mode & 0777;
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads like an empty one, so callers compare with non-empty text.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AppDirTest, DataRootComesFromTheFirstVariableSet) {
  const struct {
    const char* corvalaHome;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/c", "/x", "/home/u", "/srv/c/"},
      {"/srv/c/", "", "", "/srv/c/"},
      {"", "/x/share", "/home/u", "/x/share/Corvala/"},
      {"", "/x/share/", "/home/u", "/x/share/Corvala/"},
      {"", "", "/home/u", "/home/u/.local/share/Corvala/"},
      {"", "", "/home/u/", "/home/u/.local/share/Corvala/"},
  };
  // Paths come with and without a final slash; either way the result has exactly one.
  for (const auto& c : cases) {
    EXPECT_EQ(QString(c.expected),
              resolveDataRoot(c.corvalaHome, c.xdgDataHome, c.home))
        << c.corvalaHome << "|" << c.xdgDataHome << "|" << c.home;
  }
}

TEST(AppDirTest, AppDirIsTheProgramFolderWithASlash) {
  EXPECT_EQ(QCoreApplication::applicationDirPath() + "/", getAppDir());
}

// The test main points CORVALA_HOME at a fresh folder.
TEST(AppDirTest, DataPathIsThePrivateFolderOfCorvalaHome) {
  const QString home = QString::fromLocal8Bit(qgetenv("CORVALA_HOME"));
  ASSERT_FALSE(home.isEmpty());
  EXPECT_EQ(resolveDataRoot(home, "", ""), getDataPath());
  EXPECT_EQ(0700, modeOf(getDataPath()));
  EXPECT_TRUE(QFileInfo(getDataPath() + "custom").isDir());
}

TEST(AppDirTest, SeedsMissingFilesFromTheProgramFolderOnly) {
  QTemporaryDir app, data;
  const QString appDir = app.path() + "/";
  // Neither nested/ nor root/ exists yet, so seeding has to make the parent too.
  const QString root = data.path() + "/nested/root/";
  writeFile(appDir + "custom/setting.ini", "[setting]\nsite_id=7\n");
  writeFile(appDir + "custom/sdk_server_config.xml", "<servers/>");
  ASSERT_TRUE(seedDataRoot(appDir, root));
  EXPECT_EQ(0700, modeOf(root));
  EXPECT_EQ("[setting]\nsite_id=7\n", readFile(root + "custom/setting.ini"));
  EXPECT_EQ(0600, modeOf(root + "custom/setting.ini"));
  EXPECT_EQ(0600, modeOf(root + "custom/sdk_server_config.xml"));

  // The user's own settings are never replaced.
  writeFile(root + "custom/setting.ini", "[setting]\nsite_id=9\n");
  ASSERT_TRUE(seedDataRoot(appDir, root));
  EXPECT_EQ("[setting]\nsite_id=9\n", readFile(root + "custom/setting.ini"));

  // Nothing to copy: the folders are still made.
  QTemporaryDir empty;
  const QString other = data.path() + "/other/";
  ASSERT_TRUE(seedDataRoot(empty.path() + "/", other));
  EXPECT_TRUE(QFileInfo(other + "custom").isDir());
  EXPECT_FALSE(QFileInfo::exists(other + "custom/setting.ini"));
}

TEST(AppDirTest, SeedingFailsWhereNoFolderCanBeMade) {
  QTemporaryDir data;
  // A plain file stands where a parent folder is needed, so mkpath fails whatever rights the user
  // has.
  writeFile(data.path() + "/file", "x");
  EXPECT_FALSE(seedDataRoot(data.path() + "/", data.path() + "/file/root/"));
}

TEST(AppDirTest, ResourcesOfTheDataRootComeFirst) {
  const QString name = "custom/qss/resource_probe.qss";
  // The program folder's path comes back without a check that the file exists there, so the probe
  // needs no real resource.
  EXPECT_EQ(getAppDir() + name, resourcePath(name));
  writeFile(getDataPath() + name, "site");
  EXPECT_EQ(getDataPath() + name, resourcePath(name));
  // The data root outlives this test: a leftover probe would break the first expectation if the
  // test were repeated in the same process.
  QFile::remove(getDataPath() + name);
}

// The folders are computed once, whichever thread asks first.
TEST(AppDirTest, FirstUseFromThreeThreadsGivesOneAnswer) {
  std::vector<QString> appDirs(3), dataPaths(3);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value because the loop changes it while threads run. Each thread
    // writes only its own elements, and the joins come before the reads, so no lock is needed.
    threads.emplace_back([&, i] {
      appDirs[i] = getAppDir();
      dataPaths[i] = getDataPath();
    });
  }
  for (auto& t : threads)
    t.join();
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(appDirs[0], appDirs[i]);
    EXPECT_EQ(dataPaths[0], dataPaths[i]);
  }
}

}  // namespace
