// What the client writes, read by outside tools: the settings file by
// Python's configparser, a sealed secret by python3-cryptography's AES-GCM
// with the key file, the font alias by fc-match, GB18030 lengths by iconv,
// and the pictures of boxes and avatars against their goldens by
// ImageMagick's compare.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/app_dir.h"
#include "shell/display_helpers.h"
#include "shell/gb_bytes.h"
#include "shell/msg_box.h"
#include "shell/secret_seal.h"
#include "shell/setting_manager.h"
#include "testing/recording_engine_face.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

struct ToolRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

ToolRun run(
    const QString& program,
    const QStringList& args,
    const QByteArray& input = QByteArray(),
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForStarted(10000))
    return r;
  p.write(input);
  p.closeWriteChannel();
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

TEST(OutsideChecksTest, ConfigparserReadsTheSettingsFile) {
  NYX_REQUIRE_TOOL(OnPath("/usr/bin/python3"), "/usr/bin/python3");
  QTemporaryDir dir;
  const QString ini = dir.path() + "/custom/setting.ini";
  RecordingEngineFace face;
  {
    CSettingManager s(ini, &face);
    s.load();
    s.SetRoomID("8800");
    s.setIsAutoLogin(true);
    s.setOnlyRecordAudio(true);
    s.setInitSite("meet.example:443");
    s.setRecordType(2);
    s.setRtspDevAddr("rtsp://admin:CAM-PW-9@cam/1");
  }
  const ToolRun r =
      run("/usr/bin/python3",
          {"-c",
           "import configparser, sys\n"
           "c = configparser.ConfigParser(interpolation=None)\n"
           "c.optionxform = str\n"
           "c.read(sys.argv[1])\n"
           "for k, v in c['setting'].items(): print(k + '=' + v)\n",
           ini});
  ASSERT_EQ(0, r.exitCode) << r.err.constData();
  const QString out = QString::fromUtf8(r.out);
  for (const char* line :
       {"roomid=8800", "isAutoLogin=1", "onlyRecordAudio=true",
        "init_site=https://meet.example:443", "recordType=2"})
    EXPECT_TRUE(out.contains(line)) << line << "\n" << r.out.constData();
  EXPECT_TRUE(out.contains("rtspDevAddr=\"sealed1:")) << r.out.constData();
  EXPECT_FALSE(out.contains("CAM-PW-9"));
}

TEST(OutsideChecksTest, AesGcmOpensASealedValueWithTheKeyFile) {
  NYX_REQUIRE_TOOL(HasPythonModules({"cryptography"}), "python3-cryptography");
  QTemporaryDir dir;
  const QString keyFile = dir.path() + "/keys/client.key";
  SecretSeal seal(keyFile);
  const QString sealed = seal.seal(QString::fromUtf8("CAM-PW-密码"));
  const ToolRun r =
      run("/usr/bin/python3",
          {"-c",
           "import base64, sys\n"
           "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
           "key = open(sys.argv[1], 'rb').read()\n"
           "text = sys.stdin.read()\n"
           "assert text.startswith('sealed1:')\n"
           "raw = base64.b64decode(text[8:], validate=True)\n"
           "clear = AESGCM(key).decrypt(raw[:12], raw[12:], None)\n"
           "sys.stdout.buffer.write(clear)\n",
           keyFile},
          sealed.toLatin1());
  ASSERT_EQ(0, r.exitCode) << r.err.constData();
  EXPECT_EQ(QString::fromUtf8("CAM-PW-密码"), QString::fromUtf8(r.out));
}

TEST(OutsideChecksTest, FontAliasDrawsMicrosoftYaheiWithNotoSansCjk) {
  NYX_REQUIRE_TOOL(OnPath("fc-match"), "fc-match");
  const QString conf = getAppDir() + "fonts/fonts.conf";
  ASSERT_TRUE(QFile::exists(conf));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FONTCONFIG_FILE", conf);
  const ToolRun r = run("fc-match", {"Microsoft Yahei"}, QByteArray(), env);
  ASSERT_EQ(0, r.exitCode) << r.err.constData();
  EXPECT_TRUE(r.out.contains("Noto Sans CJK SC")) << r.out.constData();
}

TEST(OutsideChecksTest, GbLengthsMatchIconv) {
  NYX_REQUIRE_TOOL(OnPath("iconv"), "iconv");
  for (const char* text : {"abcdefghijklmnop", "会议室名称八个字", "a会b议c",
                           "a😀b", "€é\u0080", "𠀀龘"}) {
    const ToolRun r =
        run("iconv", {"-f", "UTF-8", "-t", "GB18030"}, QByteArray(text));
    ASSERT_EQ(0, r.exitCode) << text << r.err.constData();
    const QString s = QString::fromUtf8(text);
    EXPECT_EQ(r.out.size(), gbByteCount(s)) << text;
    // Every cut is a whole-character head that iconv counts the same.
    for (int limit = 0; limit <= gbByteCount(s); ++limit) {
      const QString head = gbTruncate(s, limit);
      const ToolRun h =
          run("iconv", {"-f", "UTF-8", "-t", "GB18030"}, head.toUtf8());
      EXPECT_EQ(h.out.size(), gbByteCount(head)) << text << " " << limit;
      EXPECT_LE(h.out.size(), limit);
    }
  }
}

// Pixels are the behaviour of boxes and avatars: each matches its golden
// within 5 % per pixel.
TEST(OutsideChecksTest, BoxesAndAvatarsMatchTheirGoldens) {
  NYX_REQUIRE_TOOL(OnPath("compare"), "compare (imagemagick)");
  const QString goldens = QString::fromLocal8Bit(qgetenv("NYX_CLIENT_GOLDENS"));
  ASSERT_FALSE(goldens.isEmpty());
  QTemporaryDir dir;
  MsgBox box(nullptr, QString::fromUtf8("提示"),
             QString::fromUtf8("会议已结束 meeting closed"));
  box.setIcon(getAppDir() + "custom/images/warn_tips.png");
  const struct {
    const char* name;
    QImage image;
  } cases[] = {
      {"msgbox", box.grab().toImage()},
      {"avatar_ab",
       makeAvatarPixmap("ab", QString::fromUtf8("张三"), 48, 48, false)
           .toImage()},
      {"avatar_round",
       makeAvatarPixmap(QString::fromUtf8("李"), "Li", 40, 40, true).toImage()},
  };
  const bool update = qEnvironmentVariableIsSet("NYX_UPDATE_GOLDENS");
  for (const auto& c : cases) {
    const QString golden = goldens + "/" + c.name + ".png";
    const QString made = dir.path() + "/" + c.name + ".png";
    ASSERT_TRUE(c.image.save(update ? golden : made)) << c.name;
    if (update)
      continue;
    const ToolRun r =
        run("compare", {"-metric", "AE", "-fuzz", "5%", golden, made, "null:"});
    // compare prints the count of differing pixels on its error stream and
    // exits 1 when there are any.
    bool ok = false;
    const int differing = r.err.trimmed().split(' ').first().toInt(&ok);
    ASSERT_TRUE(ok) << c.name << ": " << r.err.constData();
    EXPECT_LE(differing, c.image.width() * c.image.height() / 100)
        << c.name << " differs in " << differing << " pixels";
  }
}

}  // namespace
