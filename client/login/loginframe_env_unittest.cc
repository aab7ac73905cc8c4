// The environment page: its fields from the stored address, the checks it
// asks for and refuses, what a successful check stores (the settings and
// the SDK's server file) and the one tip of every check.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "login/loginframe.h"
#include "login/server_config_xml.h"
#include "nyx_os/testing/outside_tool.h"
#include "widgets/c_tips_msg.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "testing/fake_init_engine.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/tool_run.h"
#include "ui_loginframe.h"

namespace {

const char kServerFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ServerAddr>\n"
    "  <Connector><server><host>old.example</host><port>1</port></server>"
    "<server><host>backup.example</host><port>9</port></server></Connector>\n"
    "  <LVS><server><port>2</port><host>lvs.old</host></server></LVS>\n"
    "  <FileServer><server><host>f.old</host><port>3</port></server></FileServer>\n"
    "  <Other><server><host>keep.example</host><port>4</port></server></Other>\n"
    "  <ca>-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----</ca>\n"
    "</ServerAddr>\n";

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Stores raw setting values as an installation would and reloads them.
void setRaw(std::initializer_list<std::pair<const char*, const char*>> values) {
  CSettingManager* s = CSettingManager::instance();
  for (const auto& v : values)
    s->writeSetting(v.first, QString::fromUtf8(v.second));
  s->load();
}

class EnvironmentPageTest : public testing::Test {
 protected:
  EnvironmentPageTest()
      : window_(nullptr, [this] { return &engine_; }),
        check_(HttpSender::instance(), &HttpSender::sig_http_check_evninfo_request) {
    setRaw({{"confApp", "https://platform.example:4010"},
            {"init_site", "https://meet.example"},
            {"connector_port", "7001"},
            {"lvs_port", "7002"},
            {"file_port", "7003"}});
    serverFile_ = CSettingManager::instance()->getSdkServerConfigPath();
    writeFile(serverFile_, kServerFile);
  }

  Ui::loginframeClass* ui() { return window_.form(); }
  CTipsMsg* tips() { return window_.tipWidget(); }
  void typeAddress(const QString& ip, const QString& port) {
    ui()->lineEdit_ip->setText(ip);
    ui()->lineEdit_port->setText(port);
  }
  // The answer of the web-service client, as it arrives.
  void answer(bool ok) { Q_EMIT CHttpHandle::instance()->sig_http_check_evninfo_respond(ok); }

  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  loginframe window_;
  QSignalSpy check_;
  QString serverFile_;
};

TEST_F(EnvironmentPageTest, FieldsComeFromTheStoredAccountPlatformAddress) {
  struct Case {
    const char* confApp;
    const char* ip;
    const char* port;
    bool logged;
  } cases[] = {
      {"https://h:4010", "h", "4010", false},
      {"http://10.0.0.7:8443", "10.0.0.7", "8443", false},
      {"https://a:1:2", "a", "1", false},
      {"https://::", "", "", false},
      {"nocolon", "kept-ip", "kept-port", true},
      {"https://h", "kept-ip", "kept-port", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confApp);
    setRaw({{"confApp", c.confApp}});
    typeAddress("kept-ip", "kept-port");
    QtLogCapture log;
    window_.slot_env_config();
    EXPECT_EQ(4, ui()->loginStackedWidget->currentIndex());
    EXPECT_EQ(QString(c.ip), ui()->lineEdit_ip->text());
    EXPECT_EQ(QString(c.port), ui()->lineEdit_port->text());
    EXPECT_EQ(c.logged ? 1 : 0, log.count("confUrl setting is error")) << log.all().toStdString();
  }
}

TEST_F(EnvironmentPageTest, ThePortFieldTakesZeroToFullRangeWithoutLeadingZeros) {
  struct Case {
    const char* text;
    bool taken;
  } cases[] = {{"0", true},      {"65535", true}, {"4010", true},  {"65536", false},
               {"08080", false}, {"00", false},   {"-1", false},   {"70000", false},
               {"", false},      {"1a", false},   {"99999", false}, {"65529", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui()->lineEdit_port->setText(c.text);
    EXPECT_EQ(c.taken, ui()->lineEdit_port->hasAcceptableInput());
  }
}

TEST_F(EnvironmentPageTest, OnlyAHostAndAPortAreChecked) {
  struct Case {
    const char* ip;
    const char* port;
    bool asked;
  } cases[] = {
      {"h", "4010", true},          {"10.1.2.3", "0", true},
      {"a-b.example.org", "65535", true},
      {"a/b", "4010", false},       {"h:99", "4010", false},
      {"https://h", "4010", false}, {"h?x=1", "4010", false},
      {"h#", "4010", false},        {"", "4010", false},
      {"-h", "4010", false},        {"h..x", "4010", false},
      {"h x", "4010", false},       {"h\n", "4010", false},
      {"h", "65536", false},
      {"h", "08080", false},        {"h", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ip) + " " + c.port);
    check_.clear();
    const int before = window_.environmentTipCount();
    typeAddress(c.ip, c.port);
    window_.slot_netSetting();
    if (c.asked) {
      ASSERT_EQ(1, check_.size());
      EXPECT_EQ("https://" + QString(c.ip) + ":" + c.port, check_[0][1].toString());
      EXPECT_TRUE(check_[0][0].toString().startsWith("vistor"));
      EXPECT_TRUE(check_[0][2].toBool());
      EXPECT_EQ(before, window_.environmentTipCount());
      answer(false);
    } else {
      EXPECT_EQ(0, check_.size());
      EXPECT_EQ(QString::fromUtf8("配置失败，信息错误"), tips()->text());
    }
    EXPECT_EQ(before + 1, window_.environmentTipCount());
  }
  // Nothing was stored by any of them.
  EXPECT_EQ("https://platform.example:4010", CSettingManager::instance()->getConfApp());
  EXPECT_EQ(QByteArray(kServerFile), readFile(serverFile_));
}

TEST_F(EnvironmentPageTest, ASuccessfulCheckStoresTheAddressAndRewritesTheServerFile) {
  window_.slot_env_config();
  typeAddress("new.example", "4443");
  window_.slot_netSetting();
  ASSERT_EQ(1, check_.size());
  // What the fields hold when the answer comes is not what was checked.
  typeAddress("typed.later", "1");
  answer(true);
  CSettingManager* s = CSettingManager::instance();
  EXPECT_EQ("https://new.example", s->getInitSite());
  EXPECT_EQ("https://new.example:4443", s->getConfApp());
  EXPECT_EQ("https://new.example", window_.serviceAddress());
  EXPECT_EQ(0, ui()->loginStackedWidget->currentIndex());
  EXPECT_EQ(QString::fromUtf8("配置成功"), tips()->text());
  EXPECT_EQ(2000, tips()->hideTime());
  EXPECT_EQ(1, window_.environmentTipCount());
  // Written to the file as well as held.
  QSettings ini(getDataPath() + "custom/setting.ini", QSettings::IniFormat);
  EXPECT_EQ("https://new.example", ini.value("setting/init_site").toString());
  EXPECT_EQ("https://new.example:4443", ini.value("setting/confApp").toString());
  EXPECT_EQ(readFile(NYX_LOGIN_TESTDATA "/golden/sdk_server_config.xml"), readFile(serverFile_));
}

TEST_F(EnvironmentPageTest, SchemesAreKeptFromTheOldValuesAndAPlainOneIsWarned) {
  struct Case {
    const char* confApp;
    const char* site;
    const char* newConfApp;
    const char* newSite;
    int warnings;
  } cases[] = {
      {"https://p:1:", "https://m", "https://n.example:5", "https://n.example", 0},
      {"http://p:1:", "https://m", "http://n.example:5", "https://n.example", 1},
      {"https://p:1:", "HTTPS://m", "https://n.example:5", "http://n.example", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confApp + std::string(" ") + c.site);
    setRaw({{"confApp", c.confApp}, {"init_site", c.site}});
    typeAddress("n.example", "5");
    QtLogCapture log;
    window_.slot_netSetting();
    // The check itself is always made over https.
    ASSERT_FALSE(check_.isEmpty());
    EXPECT_EQ("https://n.example:5", check_.last()[1].toString());
    answer(true);
    EXPECT_EQ(c.newConfApp, CSettingManager::instance()->getConfApp());
    EXPECT_EQ(c.newSite, CSettingManager::instance()->getInitSite());
    EXPECT_EQ(c.warnings, log.count("is not encrypted")) << log.all().toStdString();
  }
}

TEST_F(EnvironmentPageTest, EveryCheckShowsExactlyOneTip) {
  const bool answers[] = {false, true, false, true};
  int expected = 0;
  for (bool ok : answers) {
    window_.slot_env_config();
    typeAddress("h.example", "4010");
    window_.slot_netSetting();
    answer(ok);
    EXPECT_EQ(++expected, window_.environmentTipCount());
    EXPECT_EQ(QString::fromUtf8(ok ? "配置成功" : "配置失败，信息错误"), tips()->text());
    EXPECT_EQ(ok ? 0 : 4, ui()->loginStackedWidget->currentIndex());
  }
  // An answer without a check shows nothing and stores nothing.
  setRaw({{"confApp", "https://untouched:1"}});
  answer(true);
  EXPECT_EQ(expected, window_.environmentTipCount());
  EXPECT_EQ("https://untouched:1", CSettingManager::instance()->getConfApp());
}

TEST_F(EnvironmentPageTest, ABadServerFileIsLeftWhileTheSettingsAreWritten) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool present;
  } cases[] = {
      {"malformed", "<ServerAddr><Connector>", true},
      {"other root", "<servers>\n</servers>\n", true},
      {"not xml", QByteArray("\xff\xfe\x00junk", 7), true},
      {"missing", QByteArray(), false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(serverFile_);
    if (c.present)
      writeFile(serverFile_, c.bytes);
    const QString ip = QString("h%1.example").arg(++round);
    window_.applyServerAddress(ip, "4010");
    EXPECT_EQ("https://" + ip + ":4010", CSettingManager::instance()->getConfApp());
    EXPECT_EQ("https://" + ip, CSettingManager::instance()->getInitSite());
    EXPECT_EQ(c.present, QFile::exists(serverFile_));
    if (c.present) {
      EXPECT_EQ(c.bytes, readFile(serverFile_));
    }
    // Nothing of the replacement is left beside it.
    const QStringList left = QDir(QFileInfo(serverFile_).absolutePath())
                                 .entryList({"sdk_server_config*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(c.present ? QStringList{"sdk_server_config.xml"} : QStringList(), left);
  }
}

TEST_F(EnvironmentPageTest, TheFirstEntriesAreRewrittenByChildPosition) {
  struct Case {
    const char* what;
    const char* in;
    const char* out;
  } cases[] = {
      {"entries in place",
       "<ServerAddr><Connector><a><host>x</host><port>1</port></a></Connector>"
       "<LVS><b><host>y</host><port>2</port></b></LVS>"
       "<FileServer><c><host>z</host><port>3</port></c></FileServer></ServerAddr>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServerAddr>\n    <Connector>\n        <a>\n            <host>c.new</host>\n"
       "            <port>71</port>\n        </a>\n    </Connector>\n    <LVS>\n        <b>\n"
       "            <host>l.new</host>\n            <port>72</port>\n        </b>\n    </LVS>\n"
       "    <FileServer>\n        <c>\n            <host>f.new</host>\n"
       "            <port>73</port>\n        </c>\n    </FileServer>\n</ServerAddr>\n"},
      {"port before host and a lone host",
       "<ServerAddr><LVS><b><port>2</port><host>y</host></b></LVS>"
       "<Connector><a><host>x</host></a></Connector></ServerAddr>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServerAddr>\n    <LVS>\n        <b>\n            <port>2</port>\n"
       "            <host>y</host>\n        </b>\n    </LVS>\n    <Connector>\n        <a>\n"
       "            <host>c.new</host>\n        </a>\n    </Connector>\n</ServerAddr>\n"},
      {"a comment first and empty values",
       "<ServerAddr><FileServer><!--n--><c><host>z</host></c></FileServer>"
       "<Connector><a><host/><port></port></a></Connector></ServerAddr>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServerAddr>\n    <FileServer>\n        <!--n-->\n        <c>\n"
       "            <host>z</host>\n        </c>\n    </FileServer>\n    <Connector>\n"
       "        <a>\n            <host>c.new</host>\n            <port>71</port>\n"
       "        </a>\n    </Connector>\n</ServerAddr>\n"},
      {"UTF-8 kept", "<ServerAddr><ca>证书</ca></ServerAddr>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServerAddr>\n    <ca>证书</ca>\n</ServerAddr>\n"},
      {"other root", "<servers/>", ""},
      {"malformed", "<ServerAddr>", ""},
  };
  const ServerConfigAddresses to{"c.new:71", "l.new:72", "f.new:73"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QByteArray(c.out), rewriteServerConfig(QByteArray(c.in), to));
  }
}

TEST_F(EnvironmentPageTest, TheWrittenServerFileIsCleanForXmllint) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xmllint"), "xmllint");
  window_.applyServerAddress("new.example", "4443");
  const ToolRun run = runTool("xmllint", {"--noout", serverFile_});
  EXPECT_EQ(0, run.exitCode) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

}  // namespace
