// ikeep.data against a writer and reader of its own (python's struct and
// the cryptography package's AESGCM): the records' layout, the scrambling
// and the sealed password agree with what the client writes and reads.

#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/keep_data.h"
#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/secret_seal.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;

QString script() {
  return QString::fromUtf8(NYX_LOGIN_SOURCE_DIR "/testing/keep_data_file.py");
}

// Gives each test a folder of its own holding the data file and the key, both handed to the script
// by path. CKeepData gets the seal that made the key, so client and script work from one key.
class KeepDataOutsideTest : public testing::Test {
 protected:
  void SetUp() override {
    // The key is made by the client's seal, as on first use.
    ASSERT_FALSE(seal_.seal("x").isEmpty());
  }
  QString file() const { return dir_.path() + "/ikeep.data"; }
  QString keyFile() const { return dir_.path() + "/keys/client.key"; }

  // Has to stay declared before seal_: members are built in declaration order, and seal_ takes its
  // key path from this folder.
  QTemporaryDir dir_;
  SecretSeal seal_{dir_.path() + "/keys/client.key"};
};

TEST_F(KeepDataOutsideTest, AFileWrittenOutsideLoadsWithItsSealedPassword) {
  NYX_REQUIRE_TOOL(HasPythonModules({"cryptography"}),
                   "/usr/bin/python3 with python3-cryptography");
  // After the two paths come the account, the password, the join name and then the rooms in list
  // order; the checks below rely on that order.
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {script(), "write", file(), keyFile(), QString::fromUtf8("张三@例子.cn"),
       QString::fromUtf8("密码Z123"), QString::fromUtf8("王小明"), "111",
       "Z22", QString::fromUtf8("会3")});
  ASSERT_EQ(0, r.exitCode) << r.err.constData();
  CKeepData keep(file(), &seal_);
  ASSERT_TRUE(keep.load());
  EXPECT_EQ(QString::fromUtf8("张三@例子.cn"), keep.account);
  EXPECT_EQ(QString::fromUtf8("密码Z123"), keep.password);
  EXPECT_EQ(QString::fromUtf8("王小明"), keep.joinName);
  EXPECT_EQ(QStringList({"111", "Z22", QString::fromUtf8("会3")}),
            keep.recentRooms);
}

TEST_F(KeepDataOutsideTest, OurFileReadsOutsideAndItsPasswordOpensWithTheKey) {
  NYX_REQUIRE_TOOL(HasPythonModules({"cryptography"}),
                   "/usr/bin/python3 with python3-cryptography");
  CKeepData keep(file(), &seal_);
  keep.account = QString::fromUtf8("李四");
  keep.password = QString::fromUtf8("secret密");
  keep.joinName = QString::fromUtf8("会议名");
  keep.recentRooms = QStringList({"9", "ZZ"});
  ASSERT_TRUE(keep.save());
  const ToolRun r =
      runTool("/usr/bin/python3", {script(), "read", file(), keyFile()});
  ASSERT_EQ(0, r.exitCode) << r.err.constData();
  // Output that does not parse gives an empty object whose lookups return empty values, so the
  // account check below fails instead of crashing the test.
  const QJsonObject got = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(QString::fromUtf8("李四"), got["account"].toString());
  // The stored text must carry the seal's prefix, and the script, given only the key file, must
  // open it to the password as typed.
  EXPECT_TRUE(got["sealed"].toString().startsWith("sealed1:"));
  EXPECT_EQ(QString::fromUtf8("secret密"), got["password"].toString());
  EXPECT_EQ(QString::fromUtf8("会议名"), got["join_name"].toString());
  EXPECT_EQ(QJsonArray({"9", "ZZ"}), got["rooms"].toArray());
  EXPECT_EQ(0, got["rest"].toInt());
}

}  // namespace
