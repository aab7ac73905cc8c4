#include "shell/setting_manager.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "shell/app_dir.h"
#include "testing/engine_option_readback.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_engine_face.h"

namespace {

using Option = RecordingEngineFace::Option;

class SettingManagerTest : public testing::Test {
 protected:
  QString ini() const { return dir_.path() + "/custom/setting.ini"; }

  void writeIni(const QByteArray& body) {
    QDir().mkpath(dir_.path() + "/custom");
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each text differs in size: the settings class keeps a file it has
    // read until its size or time changes.
    const QByteArray text = "[setting]\n" + body;
    f.write(";" + QByteArray(200 * ++writes_ - text.size(), '-') + "\n" + text);
  }
  QByteArray iniText() const {
    QFile f(ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A fresh store of the file, as at a start of the program.
  std::unique_ptr<CSettingManager> start() {
    face_ = RecordingEngineFace();
    auto store = std::make_unique<CSettingManager>(ini(), &face_);
    store->load();
    return store;
  }
  std::unique_ptr<CSettingManager> start(const QByteArray& body) {
    writeIni(body);
    return start();
  }

  QTemporaryDir dir_;
  RecordingEngineFace face_;
  int writes_ = 0;
};

// Values the INI file holds only in quotes or escapes read back as set.
TEST_F(SettingManagerTest, RoomIdsThatNeedEscapesReadBack) {
  const char* const ids[] = {"12,34", " 77", "@9", "房间", "a\"b;c", "x=y"};
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    QFile::remove(ini());
    auto s = start();
    s->setIsUserNext(true);
    s->SetRoomID(QString::fromUtf8(id));
    auto again = start();
    EXPECT_EQ(QString::fromUtf8(id), again->getRoomId());
    EXPECT_TRUE(again->isUserNext());
  }
}

TEST_F(SettingManagerTest, WithoutAFileEveryKeyHasItsDefault) {
  CSettingManager fresh(ini(), &face_);
  EXPECT_EQ(3, fresh.getRenderScalingType());
  EXPECT_EQ(QString("0.0.0"), fresh.getInitVersion());

  auto s = start();
  EXPECT_EQ(QString("https://localhost:8080"), s->getInitSite());
  EXPECT_EQ(QString("1"), s->getSiteId());
  EXPECT_EQ(QString("jh"), s->getAppScheme());
  EXPECT_EQ(QString("v3.0.0"), s->getDefVersion());
  EXPECT_EQ(640, s->getVideoWidth());
  EXPECT_EQ(480, s->getVideoHeight());
  EXPECT_EQ(20, s->getVideoFrameRate());
  const auto cap = s->getCameraCapability();
  EXPECT_EQ(640, cap.width);
  EXPECT_EQ(480, cap.height);
  EXPECT_EQ(20, cap.maxFPS);
  EXPECT_EQ(0, cap.rotation);
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                 "[0-9a-f]{4}-[0-9a-f]{12}$")
                  .match(s->getUserId())
                  .hasMatch())
      << s->getUserId().toStdString();
  EXPECT_FALSE(QFileInfo::exists(ini()));  // the fresh id is not written
  EXPECT_FALSE(s->isMultipleClients());
  EXPECT_FALSE(s->isAutoLogin());
  EXPECT_FALSE(s->isVideoRenderGdi());
  EXPECT_EQ(0, s->getRenderScalingType());
  EXPECT_EQ(QString(), s->getInitVersion());
  EXPECT_EQ(QString(), s->getAccessKey());
  EXPECT_EQ(QString(), s->getSecretKey());
  EXPECT_EQ(QString(R"({"ip_tag":"","idc_code":""})"), s->getMcuParams());
  EXPECT_TRUE(s->getLogfile().startsWith(getDataPath() + "nyx_meeting"));
  EXPECT_EQ(QString("https://localhost:8080"), s->getInviteSite());

  // Options 29 and 6 always, 4, 2 and 5 only when configured.
  ASSERT_EQ((std::vector<int>{29, 6}), face_.codes());
  EXPECT_FALSE(face_.options[0].boolValue);
  EXPECT_EQ(0, face_.options[1].intValue);

  // Another start gets another id.
  EXPECT_NE(s->getUserId(), start()->getUserId());
}

TEST_F(SettingManagerTest, FlagsReadAsDigitsOrWordsByKey) {
  const struct {
    const char* line;
    std::function<bool(const CSettingManager&)> get;
    bool expected;
  } cases[] = {
      {"isAutoLogin=true", &CSettingManager::isAutoLogin, false},
      {"isAutoLogin=1", &CSettingManager::isAutoLogin, true},
      {"isAutoLogin=7", &CSettingManager::isAutoLogin, true},
      {"isOpenAudio=yes", &CSettingManager::isOpenAudio, false},
      {"mediausedtls=1", &CSettingManager::isMediaUseDtls, true},
      {"onlyRecordAudio=true", &CSettingManager::isOnlyRecordAudio, true},
      {"onlyRecordAudio=FALSE", &CSettingManager::isOnlyRecordAudio, false},
      {"onlyRecordAudio=0", &CSettingManager::isOnlyRecordAudio, false},
      {"onlyRecordAudio=yes", &CSettingManager::isOnlyRecordAudio, true},
      {"onlyRecordAudio=", &CSettingManager::isOnlyRecordAudio, false},
      {"multipleClients=true", &CSettingManager::isMultipleClients, true},
      {"audioAecDAEcho=1", &CSettingManager::isAudioAecDAEcho, true},
      {"videorender=GDI", &CSettingManager::isVideoRenderGdi, true},
      {"videorender=d3d", &CSettingManager::isVideoRenderGdi, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, c.get(*start(c.line))) << c.line;
}

TEST_F(SettingManagerTest, TextAndNumbersReachTheirGetters) {
  auto s = start(
      "accessKey=ak-1\nsecretKey=sk-1\nloglevel=info stats\nroomid=8800\n"
      "userid=u-7\nsite_id=12\nlog_level=3\ninit_version=3.1.4\n"
      "confApp=https://conf.example\nvideoCodec=2\naudioCodec=opus\n"
      "minVideoBitrate=300\nmaxVideoBitrate=1500\naudioDelayOffset=abc\n"
      "connector_port=9001\ninvitesite=https://invite.example\n"
      "rtmp_site=\"rtmp://a,b\"\nhls_site=x,y\n");
  EXPECT_EQ(QString("ak-1"), s->getAccessKey());
  EXPECT_EQ(QString("sk-1"), s->getSecretKey());
  EXPECT_EQ(QString("info stats"), s->getLoglevel());
  EXPECT_EQ(QString("8800"), s->getRoomId());
  EXPECT_EQ(QString("u-7"), s->getUserId());
  EXPECT_EQ(QString("12"), s->getSiteId());
  EXPECT_EQ(3, s->getLogLevel());
  EXPECT_EQ(QString("3.1.4"), s->getInitVersion());
  EXPECT_EQ(2, s->getVideoCodec());
  EXPECT_EQ("opus", s->getAudioCodec());
  EXPECT_EQ(300, s->getMinVideoBitrate());
  EXPECT_EQ(1500, s->getMaxVideoBitrate());
  EXPECT_EQ(0, s->getAudioDelayOffset());
  EXPECT_EQ(QString("9001"), s->getConnectorPort());
  EXPECT_EQ(QString("https://invite.example"), s->getInviteSite());
  EXPECT_EQ(QString("rtmp://a,b"), s->getRtmpSite());
  EXPECT_EQ(QString("x,y"), s->getHlsSite());  // an unquoted list
  EXPECT_EQ(getDataPath() + "custom/sdk_server_config.xml",
            s->getSdkServerConfigPath());
  EXPECT_EQ(getAppDir(), s->getAppPath());
}

TEST_F(SettingManagerTest, PushesMediaOptionsInLoadingOrder) {
  const struct {
    const char* body;
    std::vector<int> codes;
    std::vector<int> values;  // int or bool of each option
  } cases[] = {
      {"subscribeQuality=3\npublishedQuality=2\nrenderusecapture=1\n"
       "videoCodec=1\npublishOption=2\n",
       {4, 2, 29, 6, 5},
       {3, 2, 1, 1, 1}},
      {"subscribeQuality=-1\npublishedQuality=0\npublishOption=1\n",
       {29, 6},
       {0, 0}},
      {"renderusecapture=true\nvideoCodec=3\npublishOption=3\n",
       {29, 6},
       {0, 3}},
  };
  for (const auto& c : cases) {
    start(c.body);
    EXPECT_EQ(c.codes, face_.codes()) << c.body;
    std::vector<int> values;
    for (const Option& o : face_.options)
      values.push_back(o.code == 5 || o.code == 29 ? o.boolValue : o.intValue);
    EXPECT_EQ(c.values, values) << c.body;
  }
}

// The store on the engine's own face: what loading, the room parameters and
// the capture format push is what the engine then holds.
TEST_F(SettingManagerTest, TheEngineHoldsWhatTheStorePushes) {
  const struct {
    const char* body;
    int subscribe, publish;
    bool renderUseCapture;
    int codec;
    bool dualStream;
  } cases[] = {
      {"subscribeQuality=1\npublishedQuality=4\nrenderusecapture=1\n"
       "videoCodec=1\npublishOption=2\n",
       1, 4, true, 1, true},
      {"renderusecapture=0\nvideoCodec=3\npublishOption=1\n",
       2, 2, false, 3, false},
  };
  for (const auto& c : cases) {
    releaseEngine();
    writeIni(c.body);
    auto s = std::make_unique<CSettingManager>(ini(), engineFace());
    s->load();
    EXPECT_EQ(c.subscribe, engineOption(4).intValue) << c.body;
    EXPECT_EQ(c.publish, engineOption(2).intValue) << c.body;
    EXPECT_EQ(c.renderUseCapture, engineOption(29).boolValue) << c.body;
    EXPECT_EQ(c.codec, engineOption(6).intValue) << c.body;
    EXPECT_EQ(c.dualStream, engineOption(5).boolValue) << c.body;

    ParamInfo p;
    p.video_codec = "vp9";
    s->updateRoomParams(p);
    EXPECT_EQ(2, engineOption(6).intValue) << c.body;
    s->setCaptureCapability(vexo::nyx::CameraCapability(320, 240, 10));
    const vexo::nyx::CameraCapability cap = engineOption(1).capability;
    EXPECT_EQ(320, cap.width);
    EXPECT_EQ(240, cap.height);
    EXPECT_EQ(10, cap.maxFPS);
  }
  releaseEngine();
}

TEST_F(SettingManagerTest, CaptureSizeNeedsWidthAndHeight) {
  const struct {
    const char* body;
    int width, height, fps;
  } cases[] = {
      {"videoWidth=1280\nvideoHeight=720\nvideoFrameRate=30\n", 1280, 720, 30},
      {"videoWidth=1280\nvideoHeight=720\n", 1280, 720, 0},
      {"videoWidth=1280\n", 640, 480, 20},
      {"videoWidth=wide\nvideoHeight=720\n", 640, 480, 20},
  };
  for (const auto& c : cases) {
    auto s = start(c.body);
    const auto cap = s->getCameraCapability();
    EXPECT_EQ(c.width, cap.width) << c.body;
    EXPECT_EQ(c.height, cap.height) << c.body;
    EXPECT_EQ(c.fps, cap.maxFPS) << c.body;
    EXPECT_EQ(c.width, s->getVideoWidth()) << c.body;
    EXPECT_EQ(c.fps, s->getVideoFrameRate()) << c.body;
  }
}

TEST_F(SettingManagerTest, McuParamsAreValidJsonWhateverTheValues) {
  auto s = start("mcuParamsipTag=\"a\\\"b\\\\c\"\nmcuParamsidcCode=bj-1\n");
  const QString text = s->getMcuParams();
  EXPECT_TRUE(text.startsWith("{\"ip_tag\":")) << text.toStdString();
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  ASSERT_EQ(QJsonParseError::NoError, error.error) << text.toStdString();
  EXPECT_EQ(QString("a\"b\\c"), doc.object().value("ip_tag").toString());
  EXPECT_EQ(QString("bj-1"), doc.object().value("idc_code").toString());
}

TEST_F(SettingManagerTest, WritersReadBackAfterARestart) {
  QTemporaryDir records;
  const struct {
    const char* name;
    std::function<void(CSettingManager&)> set;
    std::function<bool(const CSettingManager&)> check;
    const char* fileLine;  // as the file holds it
  } cases[] = {
      {"roomid", [](CSettingManager& s) { s.SetRoomID("9911"); },
       [](const CSettingManager& s) { return s.getRoomId() == "9911"; },
       "roomid=9911"},
      {"userid", [](CSettingManager& s) { s.setUserId("me"); },
       [](const CSettingManager& s) { return s.getUserId() == "me"; },
       "userid=me"},
      {"autologin", [](CSettingManager& s) { s.setIsAutoLogin(true); },
       [](const CSettingManager& s) { return s.isAutoLogin(); },
       "isAutoLogin=1"},
      {"usernext", [](CSettingManager& s) { s.setIsUserNext(true); },
       [](const CSettingManager& s) { return s.isUserNext(); }, "isUserNext=1"},
      {"audio", [](CSettingManager& s) { s.setIsOpenAudio(true); },
       [](const CSettingManager& s) { return s.isOpenAudio(); },
       "isOpenAudio=1"},
      {"video", [](CSettingManager& s) { s.setIsOpenVideo(true); },
       [](const CSettingManager& s) { return s.isOpenVideo(); },
       "isOpenVideo=1"},
      {"aec", [](CSettingManager& s) { s.setAudioAecDAEcho(true); },
       [](const CSettingManager& s) { return s.isAudioAecDAEcho(); },
       "audioAecDAEcho=true"},
      {"onlyaudio", [](CSettingManager& s) { s.setOnlyRecordAudio(true); },
       [](const CSettingManager& s) { return s.isOnlyRecordAudio(); },
       "onlyRecordAudio=true"},
      {"thumb", [](CSettingManager& s) { s.setAttachThumbnailToRecord(true); },
       [](const CSettingManager& s) { return s.isAttachThumbnailToRecord(); },
       "attachThumbnailToRecord=true"},
      {"stamp", [](CSettingManager& s) { s.setAttachTimestampToRecord(true); },
       [](const CSettingManager& s) { return s.isAttachTimestampToRecord(); },
       "attachTimestampToRecord=true"},
      {"audiotype", [](CSettingManager& s) { s.setAudioRecordType(2); },
       [](const CSettingManager& s) { return s.getAudioRecordType() == 2; },
       "audioRecordType=2"},
      {"recordtype", [](CSettingManager& s) { s.setRecordType(1); },
       [](const CSettingManager& s) { return s.getRecordType() == 1; },
       "recordType=1"},
      {"exdev", [](CSettingManager& s) { s.setExDevOption(4); },
       [](const CSettingManager& s) { return s.getExDevOption() == 4; },
       "exDevOption=4"},
      {"rtsp", [](CSettingManager& s) { s.setRtspDevAddr("rtsp://cam/1"); },
       [](const CSettingManager& s) {
         return s.getRtspDevAddr() == "rtsp://cam/1";
       },
       "rtspDevAddr=rtsp://cam/1"},
      {"site", [](CSettingManager& s) { s.setInitSite("meet.example:443"); },
       [](const CSettingManager& s) {
         return s.getInitSite() == "https://meet.example:443";
       },
       "init_site=https://meet.example:443"},
      {"confapp", [](CSettingManager& s) { s.setConfApp("conf.example"); },
       [](const CSettingManager& s) {
         return s.getConfApp() == "http://conf.example";
       },
       "confApp=http://conf.example"},
      {"records",
       [&](CSettingManager& s) { s.setScRecordedFilesPath(records.path()); },
       [&](const CSettingManager& s) {
         return s.getScRecordedFilesPath() == records.path();
       },
       nullptr},
  };
  for (const auto& c : cases) {
    QFile::remove(ini());
    auto s = start();
    c.set(*s);
    EXPECT_TRUE(c.check(*s)) << c.name;
    // In the file when the setter returns, while the store still lives.
    EXPECT_TRUE(c.check(*start())) << c.name;
    if (c.fileLine) {
      EXPECT_TRUE(iniText().contains(c.fileLine)) << c.name << "\n"
                                                  << iniText().constData();
    }
    s.reset();
    struct stat st;
    ASSERT_EQ(0, ::stat(QFile::encodeName(ini()).constData(), &st));
    EXPECT_EQ(0600, int(st.st_mode & 0777)) << c.name;
  }
}

TEST_F(SettingManagerTest, UnchangedValuesAreNotWrittenButAutoLoginIs) {
  auto s = start();
  s->setIsOpenAudio(false);
  s->setRecordType(0);
  s->setRtspDevAddr(QString());
  EXPECT_FALSE(QFileInfo::exists(ini()));
  s->setIsAutoLogin(false);
  EXPECT_TRUE(iniText().contains("isAutoLogin=0"));
}

TEST_F(SettingManagerTest, HostSettersKeepHttps) {
  const struct {
    const char* held;
    const char* host;
    const char* expected;
  } cases[] = {
      {"init_site=https://old:1", "new:2", "https://new:2"},
      {"init_site=http://old:1", "new:2", "http://new:2"},
      {"init_site=HTTPS://old:1", "new:2", "http://new:2"},
  };
  for (const auto& c : cases) {
    auto s = start(c.held);
    s->setInitSite(c.host);
    EXPECT_EQ(QString(c.expected), s->getInitSite()) << c.held;
    EXPECT_EQ(QString(c.expected), start()->getInitSite()) << c.held;
  }
  auto s = start("confApp=https://c");
  s->setConfApp("d");
  EXPECT_EQ(QString("https://d"), s->getConfApp());
}

TEST_F(SettingManagerTest, RecordFolderThatDoesNotExistBecomesTheDefault) {
  for (const QString& path : {dir_.path() + "/no/such", QString()}) {
    auto s = start("scRecordedFilesPath=/elsewhere\n");
    s->setScRecordedFilesPath(path);
    EXPECT_EQ(getDataPath() + "custom/Recboxs", s->getScRecordedFilesPath());
    EXPECT_EQ(getDataPath() + "custom/Recboxs",
              start()->getScRecordedFilesPath());
    EXPECT_FALSE(QFileInfo::exists(getDataPath() + "custom/Recboxs"));
  }
}

TEST_F(SettingManagerTest, RoomParamsSetCodecCaptureAndQuality) {
  auto s = start(
      "videoWidth=800\nvideoHeight=600\nvideoFrameRate=15\n"
      "minVideoBitrate=100\nmaxVideoBitrate=900\n");
  QtLogCapture log;
  ParamInfo p;
  p.video_codec = "vp9";
  p.audio_codec = "opus";
  p.resolution = "1280*720";
  p.force_used = true;
  p.frame_rate = 25;
  p.min_bandwidth = 1;
  p.max_bandwidth = 2;
  p.is_lock = true;
  p.is_auto_avc_mode = true;
  p.videoquality_center = "high";
  p.videoquality_gallery = "mid";
  p.videoquality_thumbnail = "low";
  face_.options.clear();
  s->updateRoomParams(p);
  auto cap = s->getCameraCapability();
  EXPECT_EQ(1280, cap.width);
  EXPECT_EQ(720, cap.height);
  EXPECT_EQ(25, cap.maxFPS);
  EXPECT_EQ(1, log.count("UpdateParams,force use 1280,720,25"));
  EXPECT_EQ(1, log.count("setVideoCodec type = 2"));
  EXPECT_EQ(
      1, log.count("UpdateParams ,minVideoBitrate= 100,maxVideoBitrate=900"));
  EXPECT_EQ((std::vector<int>{6}), face_.codes());
  EXPECT_EQ(2, face_.options[0].intValue);
  EXPECT_EQ(2, s->getVideoCodec());
  EXPECT_EQ("opus", s->getAudioCodec());
  EXPECT_EQ(100, s->getMinVideoBitrate());
  EXPECT_EQ(900, s->getMaxVideoBitrate());
  EXPECT_TRUE(s->isRoomLocked());
  EXPECT_TRUE(s->isAvcMode());
  s->setRoomLocked(false);
  EXPECT_FALSE(s->getRoomParams().is_lock);
  EXPECT_EQ(4, s->getCenterVideoQuality());
  EXPECT_EQ(2, s->getGalleryVideoQuality());
  EXPECT_EQ(1, s->getThumbnailVideoQuality());

  p.force_used = false;
  s->updateRoomParams(p);
  cap = s->getCameraCapability();
  EXPECT_EQ(800, cap.width);
  EXPECT_EQ(600, cap.height);
  EXPECT_EQ(15, cap.maxFPS);

  // One part or none: the capability stays.
  p.force_used = true;
  for (const char* resolution : {"1920", ""}) {
    p.resolution = resolution;
    s->updateRoomParams(p);
    EXPECT_EQ(800, s->getCameraCapability().width) << resolution;
  }
}

TEST_F(SettingManagerTest, CodecAndQualityTables) {
  auto s = start();
  const struct {
    const char* codec;
    int number;
  } codecs[] = {{"h264", 1}, {"vp8", 0}, {"vp9", 2}, {"h265", 3},
                {"H264", 1}, {"av1", 1}, {"", 1}};
  for (const auto& c : codecs) {
    ParamInfo p;
    p.video_codec = c.codec;
    s->updateRoomParams(p);
    EXPECT_EQ(c.number, s->getVideoCodec()) << c.codec;
    EXPECT_EQ(c.number, face_.options.back().intValue) << c.codec;
  }
  const struct {
    const char* quality;
    int level;
  } levels[] = {{"low", 1},  {"mid", 2}, {"high", 4},
                {"HIGH", 1}, {"", 1},    {"ultra", 1}};
  for (const auto& l : levels) {
    ParamInfo p;
    p.videoquality_center = l.quality;
    p.videoquality_gallery = l.quality;
    p.videoquality_thumbnail = l.quality;
    s->updateRoomParams(p);
    EXPECT_EQ(l.level, s->getCenterVideoQuality()) << l.quality;
    EXPECT_EQ(l.level, s->getGalleryVideoQuality()) << l.quality;
    EXPECT_EQ(l.level, s->getThumbnailVideoQuality()) << l.quality;
  }
}

// A serialised value (however it is spelled) would have the settings
// class build whatever its bytes claim, a list of billions of entries
// included: its line is taken out with a log line, the rest of the file
// reads as it is, and the setters still write.
TEST_F(SettingManagerTest, SerialisedValuesAreTakenOutOfTheFile) {
  const struct {
    const char* what;
    QByteArray line;
  } cases[] = {
      {"a list that claims 1.8 billion entries",
       R"x(confApp=@Variant(\0\0\0\xbool7f\0\0\0\x18))x"},
      {"the marker in escapes", R"x(confApp=\x40Variant(\0\0\0\xbool7f\0\0\0\x18))x"},
      {"octal and quoted", R"x(confApp="\100Var\151ant(\0\0\0\xbool7f\0\0\0\x18)")x"},
      {"in a list", R"x(confApp=a, @Variant(\0\0\0\xbool7f\0\0\0\x18))x"},
      {"across a continued line", "confApp=@Vari\\\nant(\\0\\0\\0\\xbool7f\\0\\0\\0\\x18)"},
  };
  for (const auto& c : cases) {
    QtLogCapture log;
    auto s = start("hls_site=a,b,c\n" + c.line + "\nroomid=8800\n"
                   R"x(scRecordedFilesPath=C:\\rec\\\x4f1a)x" "\noutgoingUser=ou@Corp\n");
    EXPECT_EQ(QString(), s->getConfApp()) << c.what;
    EXPECT_EQ(QString("a,b,c"), s->getHlsSite()) << c.what;
    EXPECT_EQ(QString("8800"), s->getRoomId()) << c.what;
    EXPECT_EQ(QString("ou@Corp"), s->getOutgoingUser()) << c.what;
    EXPECT_EQ(QString::fromUtf8("C:\\rec\\\u4f1a"), s->getScRecordedFilesPath()) << c.what;
    EXPECT_EQ(1, log.count("setting.ini line 4 refused: a serialised value")) << c.what;
    EXPECT_FALSE(iniText().contains("ariant(")) << c.what;
    s->SetRoomID("42");
    EXPECT_EQ(QString("42"), start()->getRoomId()) << c.what;
  }
  // A file without one is left as it is.
  QtLogCapture log;
  writeIni("roomid=7\noutgoingUser=a@Variant\n");
  const QByteArray before = iniText();
  EXPECT_EQ(QString("a@Variant"), start()->getOutgoingUser());
  EXPECT_EQ(before, iniText());
  EXPECT_EQ(0, log.count("refused"));
}

TEST_F(SettingManagerTest, LogsSiteChoiceAndRoomIdButNoSecret) {
  QtLogCapture log;
  auto s = start(
      "accessKey=AK-SECRET-1\nsecretKey=SK-SECRET-2\noutgoingPass=OP-SECRET-3\n"
      "outgoingUser=ou\ninit_site=https://site\n");
  EXPECT_EQ(QString("OP-SECRET-3"), s->getOutgoingPass());
  EXPECT_EQ(QString("https://site"), s->getInviteSite());
  EXPECT_EQ(1, log.count("invitesite(site url) = https://site"));
  s->SetRoomID("42");
  EXPECT_EQ(1, log.count("SetRoomID ,old=,new = 42"));
  s->setRtspDevAddr("rtsp://admin:CAM-SECRET-4@10.0.0.9:554/live");
  s->setCaptureCapability(vexo::nyx::CameraCapability(320, 240, 10));
  ASSERT_EQ(1, face_.options.back().code);
  EXPECT_EQ(320, face_.options.back().capability.width);
  s.reset();
  EXPECT_EQ(QString("rtsp://admin:CAM-SECRET-4@10.0.0.9:554/live"),
            start()->getRtspDevAddr());

  for (const char* secret :
       {"AK-SECRET-1", "SK-SECRET-2", "OP-SECRET-3", "CAM-SECRET-4"})
    EXPECT_FALSE(log.all().contains(secret)) << secret;
  // The camera's password lies sealed in the file; the operator's keys stay
  // as the operator wrote them.
  EXPECT_FALSE(iniText().contains("CAM-SECRET-4"));
  EXPECT_TRUE(iniText().contains("rtspDevAddr=\"sealed1:"))
      << iniText().constData();
  EXPECT_TRUE(iniText().contains("accessKey=AK-SECRET-1"));
}

// A clear address with a password, as an older program wrote it, is sealed
// by the first setter call, even with the same address (a page closed
// without an edit); a clear one without a password is left alone.
TEST_F(SettingManagerTest, AClearPasswordReadFromTheFileIsSealedWhenSetAgain) {
  const QString withPassword = "rtsp://admin:OLD-PW-5@10.0.0.9:554/live";
  auto s = start("rtspDevAddr=" + withPassword.toUtf8() + "\n");
  EXPECT_EQ(withPassword, s->getRtspDevAddr());
  s->setRtspDevAddr(withPassword);
  EXPECT_FALSE(iniText().contains("OLD-PW-5")) << iniText().constData();
  EXPECT_TRUE(iniText().contains("rtspDevAddr=\"sealed1:"));
  const QByteArray sealed = iniText();
  s->setRtspDevAddr(withPassword);
  EXPECT_EQ(sealed, iniText());  // sealed once, not again
  EXPECT_EQ(withPassword, start()->getRtspDevAddr());

  s = start("rtspDevAddr=rtsp://10.0.0.9/live\n");
  const QByteArray clear = iniText();
  s->setRtspDevAddr("rtsp://10.0.0.9/live");
  EXPECT_EQ(clear, iniText());
}

TEST_F(SettingManagerTest, ASealThatCannotBeOpenedReadsEmpty) {
  QtLogCapture log;
  auto s = start("rtspDevAddr=sealed1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n");
  EXPECT_EQ(QString(), s->getRtspDevAddr());
  EXPECT_EQ(1, log.count("SecretSeal"));
}

TEST_F(SettingManagerTest, HandsTheSdkItsLogFile) {
  auto s = start("loglevel=verbose stats\n");
  s->initSdkLog("/logs/");
  ASSERT_EQ(1u, face_.logParams.size());
  EXPECT_EQ("verbose stats", face_.logParams[0]);
  EXPECT_TRUE(
      QRegularExpression(R"(^/logs/nyx_demo_\d{4}-\d\d-\d\d_\d{6}\.log$)")
          .match(QString::fromStdString(face_.logFiles[0]))
          .hasMatch())
      << face_.logFiles[0];
}

// Other threads read values fixed at loading while the GUI thread writes
// other keys.
TEST_F(SettingManagerTest, GettersOfOtherThreadsRaceNoSetter) {
  auto s = start("log_level=5\ninit_version=3.2.1\n");
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::mutex mutex;
  std::condition_variable readMore;
  int rounds[2] = {0, 0};
  auto reader = [&](int which) {
    while (!stop.load()) {
      if (s->getLogLevel() != 5 || s->getInitVersion() != "3.2.1")
        ++wrong;
      std::lock_guard<std::mutex> lock(mutex);
      ++rounds[which];
      readMore.notify_all();
    }
  };
  // Both readers are under way before the first set, and each reads again
  // after every set: the sets land among their rounds.
  const auto bothReadOnce = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    const int seenA = rounds[0];
    const int seenB = rounds[1];
    return readMore.wait_for(lock, std::chrono::seconds(10), [&] {
      return rounds[0] > seenA && rounds[1] > seenB;
    });
  };
  std::thread a(reader, 0), b(reader, 1);
  bool reading = bothReadOnce();
  EXPECT_TRUE(reading);
  for (int i = 0; i < 50 && reading; ++i) {
    s->setIsOpenAudio(i % 2);
    s->setRecordType(i);
    s->SetRoomID(QString::number(i));
    reading = bothReadOnce();
    EXPECT_TRUE(reading) << i;
  }
  stop = true;
  a.join();
  b.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(49, start()->getRecordType());
}

}  // namespace
