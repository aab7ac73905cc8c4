#include "shell/string_vars.h"

#include <functional>
#include <string>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "shell/app_dir.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class StringVarsTest : public testing::Test {
 protected:
  QString file(const char* name) { return dir_.path() + "/" + name; }
  QTemporaryDir dir_;
};

TEST_F(StringVarsTest, ReadsOnlyStringMembersOfAnObject) {
  const struct {
    const char* document;
    const char* key;
    const char* expected;
  } cases[] = {
      {R"({"nyx3.note":"X"})", "nyx3.note", "X"},
      {R"({"nyx3.note":"X"})", "nyx3.other", ""},
      {R"({"nyx3.note":"X"})", "nyx3", ""},
      {R"({"nyx3":{"note":"X"}})", "nyx3.note", ""},
      {R"({"a":"中文"})", "a", "中文"},
      {R"({"a":null})", "a", ""},
      {R"({"a":12})", "a", ""},
      {R"({"a":true})", "a", ""},
      {R"({"a":{}})", "a", ""},
      {R"({"a":["x"]})", "a", ""},
      {R"(["a","b"])", "a", ""},
      {R"("a")", "a", ""},
      {"", "a", ""},
      {R"({"a":"x")", "a", ""},
      {"\xff\xfe", "a", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new path for each document: the cache belongs to one path.
    const QString path = file(QByteArray::number(n++).constData());
    writeFile(path, c.document);
    EXPECT_EQ(QString::fromUtf8(c.expected),
              readJsonFileValue(path, QString::fromUtf8(c.key)))
        << c.document;
  }
  EXPECT_EQ(QString(), readJsonFileValue(QString(), "a"));
}

TEST_F(StringVarsTest, AFileThatAppearsLaterIsRead) {
  const QString path = file("late.json");
  EXPECT_EQ(QString(), readJsonFileValue(path, "k"));
  writeFile(path, R"({"k":"v"})");
  EXPECT_EQ(QString("v"), readJsonFileValue(path, "k"));
}

// A missing file is remembered as missing until its folder changes: each
// way a file can arrive must end that at the very next lookup.
TEST_F(StringVarsTest, AMissingFileIsSeenAtTheNextLookupHoweverItArrives) {
  const QByteArray doc = R"({"k":"v"})";
  const struct {
    const char* name;
    std::function<void(const QString& path, const QString& elsewhere)> arrive;
  } cases[] = {
      {"written in place",
       [&](const QString& path, const QString&) { writeFile(path, doc); }},
      {"moved in from another folder",
       [&](const QString& path, const QString& elsewhere) {
         writeFile(elsewhere, doc);
         ASSERT_TRUE(QFile::rename(elsewhere, path));
       }},
      {"saved through a temporary file",
       [&](const QString& path, const QString&) {
         QSaveFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(doc);
         ASSERT_TRUE(f.commit());
       }},
      {"in a folder made later",
       [&](const QString& path, const QString&) { writeFile(path, doc); }},
      {"in a folder two levels down made later",
       [&](const QString& path, const QString&) { writeFile(path, doc); }},
      {"in a folder made later, then the file",
       [&](const QString& path, const QString&) {
         ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
         EXPECT_EQ(QString(), readJsonFileValue(path, "k"));
         writeFile(path, doc);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    QString folder = file(QByteArray::number(n++).constData());
    const std::string name = c.name;
    if (name == "in a folder two levels down made later")
      folder += "/deeper";
    else if (name.rfind("in a folder", 0) != 0)
      ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/late.json";
    for (int look = 0; look < 2; ++look)
      EXPECT_EQ(QString(), readJsonFileValue(path, "k")) << c.name;
    c.arrive(path, file("elsewhere.json"));
    EXPECT_EQ(QString("v"), readJsonFileValue(path, "k")) << c.name;
  }
}

TEST_F(StringVarsTest, ASiteFileThatAppearsLaterIsRead) {
  const QString defaultFile = getStringVarsFile();
  setStringVarsFile("custom/late_strings.json");
  const QString site = getDataPath() + getStringVarsFile();
  for (int look = 0; look < 2; ++look)
    EXPECT_EQ(QString(), getStringVar("nyx3.note"));
  writeFile(site, R"({"nyx3.note":"N"})");
  EXPECT_EQ(QString("N"), getStringVar("nyx3.note"));
  setStringVarsFile(defaultFile);
  QFile::remove(site);
}

TEST_F(StringVarsTest, AMalformedFileIsReadAgainOnlyOnceItChanged) {
  const QString path = file("bad.json");
  writeFile(path, R"({"k":"v")"
                  "  ");  // malformed, 10 bytes
  const QDateTime stamp = QFileInfo(path).lastModified();
  EXPECT_EQ(QString(), readJsonFileValue(path, "k"));

  // Same size and time: not parsed again.
  writeFile(path, R"({"k":"vv"})");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(QString(), readJsonFileValue(path, "k"));

  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(QString("vv"), readJsonFileValue(path, "k"));
}

TEST_F(StringVarsTest, SiteFileReplacesTheTextsUntilSetBack) {
  const QString defaultFile = getStringVarsFile();
  EXPECT_EQ(QString("custom/stringVars.json"), defaultFile);
  writeFile(getDataPath() + defaultFile, R"({"nyx3.note":"提示"})");
  EXPECT_EQ(QString::fromUtf8("提示"), getStringVar("nyx3.note"));

  setStringVarsFile("custom/site9/stringVars.json");
  EXPECT_EQ(QString("custom/site9/stringVars.json"), getStringVarsFile());
  EXPECT_EQ(QString(), getStringVar("nyx3.note"));

  setStringVarsFile(QString());  // ignored
  EXPECT_EQ(QString("custom/site9/stringVars.json"), getStringVarsFile());

  setStringVarsFile(defaultFile);
  EXPECT_EQ(QString::fromUtf8("提示"), getStringVar("nyx3.note"));
  EXPECT_EQ(QString(), getStringVar("nyx3.missing"));
  QFile::remove(getDataPath() + defaultFile);
}

TEST_F(StringVarsTest, StyleSheetGetsTheProgramFolder) {
  const QString name = "custom/qss/probe.qss";
  EXPECT_EQ(QString(), loadStyleSheet(name));
  writeFile(getDataPath() + name,
            "a { image: url(ABSOLUTE_PATH/custom/images/a.png); }\n"
            "b { image: url(absolute_path/x.png); }");
  EXPECT_EQ("a { image: url(" + getAppDir() +
                "/custom/images/a.png); }\n"
                "b { image: url(absolute_path/x.png); }",
            loadStyleSheet(name));
  EXPECT_TRUE(loadStyleSheet(name).contains("//custom/images/a.png"));
  QFile::remove(getDataPath() + name);
}

}  // namespace
