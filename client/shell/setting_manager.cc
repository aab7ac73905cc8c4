#include "shell/setting_manager.h"

#include <unistd.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "nyx/nyx_video_codec.h"
#include "shell/app_dir.h"
#include "shell/engine_face.h"
#include "shell/secret_seal.h"
#include "shell/setting_ini_guard.h"

namespace {

// The service's address when the settings name none.
const char kDefaultInitSite[] = "https://localhost:8080";

QString asText(const QVariant& v) {
  // An unquoted value with a comma reads as a list; it is still one text.
  if (v.type() == QVariant::StringList)
    return v.toStringList().join(',');
  return v.toString();
}

// Texts that the SDK takes as C strings: cut at an embedded zero.
QString asCText(const QVariant& v) {
  return QString::fromUtf8(asText(v).toUtf8().constData());
}

int asInt(const QVariant& v) {
  return v.toInt();
}

// Stored as digits: the words true and false read as 0.
bool asNumberFlag(const QVariant& v) {
  return v.toInt() != 0;
}

// Empty, "0" and "false" in any case are false, any other text true.
bool asBoolFlag(const QVariant& v) {
  return v.toBool();
}

QString orDefault(const QString& value, const char* fallback) {
  return value.isEmpty() ? QString(fallback) : value;
}

// H.264 for a name outside the codec table (names are lower case).
int codecNumber(const QString& name) {
  const vexo::nyx::VideoCodecEntry* entry =
      vexo::nyx::FindVideoCodecByName(name.toStdString());
  return entry ? entry->codec : vexo::nyx::codec_h264;
}

int qualityLevel(const QString& name) {
  if (name == "mid")
    return 2;
  if (name == "high")
    return 4;
  return 1;  // "low" and anything unknown
}

// The scheme a host takes: HTTPS stays HTTPS once set.
QString withScheme(const QString& held, const QString& host) {
  return (held.startsWith("https://") ? "https://" : "http://") + host;
}

bool hasPassword(const QString& address) {
  return !QUrl(address).password().isEmpty();
}

}  // namespace

CSettingManager* CSettingManager::instance() {
  static CSettingManager* store = [] {
    auto* s = new CSettingManager(getDataPath() + "custom/setting.ini", engineFace());
    s->load();
    return s;
  }();
  return store;
}

CSettingManager::CSettingManager(const QString& file, EngineFace* engine)
    : file_(file), engine_(engine) {}

QVariant CSettingManager::read(const QSettings& settings,
                               const char* key) const {
  return settings.value(QString("setting/") + key, QVariant());
}

bool CSettingManager::load() {
  // A file the guard could not mend is not read: the defaults hold.
  const bool refused = refuseSerialisedValues(file_) < 0;
  QSettings s(refused ? QString() : file_, QSettings::IniFormat);

  accessKey_ = asCText(read(s, "accessKey"));
  secretKey_ = asCText(read(s, "secretKey"));
  loglevel_ = asCText(read(s, "loglevel"));
  logfile_ = asCText(read(s, "logfile"));
  if (logfile_.isEmpty())
    logfile_ = getDataPath() + "nyx_meeting" + QString::number(::getpid());
  initSite_ = orDefault(asText(read(s, "init_site")), kDefaultInitSite);
  rooturl_ = asText(read(s, "rooturl"));
  url_ = asText(read(s, "url"));
  inviteSite_ = asText(read(s, "invitesite"));
  mediaUseDtls_ = asNumberFlag(read(s, "mediausedtls"));
  mediaUseDtlsGiven_ = read(s, "mediausedtls").isValid();
  defaultMode_ = asText(read(s, "default_mode"));
  roomId_ = asText(read(s, "roomid"));
  userId_ = asText(read(s, "userid"));
  outgoingAddress_ = asText(read(s, "outgoingAddress"));
  outgoingUser_ = asText(read(s, "outgoingUser"));
  outgoingPass_ = asText(read(s, "outgoingPass"));
  appScheme_ = orDefault(asText(read(s, "app_scheme")), "jh");
  if (userId_.isEmpty())
    userId_ = QUuid::createUuid().toString().remove('{').remove('}');
  defVersion_ = orDefault(asText(read(s, "def_verion")), "v3.0.0");

  vexo::nyx::CameraCapability configured(asInt(read(s, "videoWidth")),
                                         asInt(read(s, "videoHeight")),
                                         asInt(read(s, "videoFrameRate")));
  if (configured.width != 0 && configured.height != 0) {
    videoWidth_ = configured.width;
    videoHeight_ = configured.height;
    videoFrameRate_ = configured.maxFPS;
    camera_ = configured;
  } else {
    camera_ = vexo::nyx::CameraCapability(640, 480, 20);
  }

  subscribeQuality_ = asInt(read(s, "subscribeQuality"));
  if (subscribeQuality_ > 0)
    engine_->setOption(vexo::nyx::eo_video_subscribe_quality,
                       &subscribeQuality_);
  publishedQuality_ = asInt(read(s, "publishedQuality"));
  if (publishedQuality_ > 0)
    engine_->setOption(vexo::nyx::eo_video_publish_quality, &publishedQuality_);
  renderUseCapture_ = asNumberFlag(read(s, "renderusecapture"));
  engine_->setOption(vexo::nyx::eo_video_capture_encoded, &renderUseCapture_);
  videoCodec_ = asInt(read(s, "videoCodec"));
  engine_->setOption(vexo::nyx::eo_video_codec, &videoCodec_);

  audioCodec_ = asText(read(s, "audioCodec")).toStdString();
  publishOption_ = asInt(read(s, "publishOption"));
  if (publishOption_ == 2) {
    const bool on = true;
    engine_->setOption(vexo::nyx::eo_video_dual_stream, &on);
  }
  renderScalingType_ = asInt(read(s, "renderScalingType"));
  rtmpSite_ = asText(read(s, "rtmp_site"));
  hlsSite_ = asText(read(s, "hls_site"));
  cloudRecordUrl_ = asText(read(s, "cloudRecordUrl"));
  videoRenderGdi_ =
      orDefault(asText(read(s, "videorender")), "false").toLower() == "gdi";
  audioDelayOffset_ = asInt(read(s, "audioDelayOffset"));
  audioAecDAEcho_ = asBoolFlag(read(s, "audioAecDAEcho"));
  audioNoiseSuppression_ = asNumberFlag(read(s, "audioNoiseSuppression"));
  audioAutoGainControl_ = asNumberFlag(read(s, "audioAutoGainControl"));
  audioHighpassFilter_ = asNumberFlag(read(s, "audioHighpassFilter"));

  // Written as JSON, so that a quote or backslash in a value stays valid.
  auto jsonString = [](const QString& text) {
    QByteArray escaped =
        QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(escaped.mid(1, escaped.size() - 2));
  };
  mcuParams_ =
      "{\"ip_tag\":" + jsonString(asText(read(s, "mcuParamsipTag"))) +
      ",\"idc_code\":" + jsonString(asText(read(s, "mcuParamsidcCode"))) + "}";

  useSelfId_ = asBoolFlag(read(s, "isUseSelfId"));
  roomParams_.min_bandwidth = asInt(read(s, "minVideoBitrate"));
  roomParams_.max_bandwidth = asInt(read(s, "maxVideoBitrate"));
  userNext_ = asNumberFlag(read(s, "isUserNext"));
  openAudio_ = asNumberFlag(read(s, "isOpenAudio"));
  openVideo_ = asNumberFlag(read(s, "isOpenVideo"));
  autoLogin_ = asNumberFlag(read(s, "isAutoLogin"));
  onlyRecordAudio_ = asBoolFlag(read(s, "onlyRecordAudio"));
  scRecordedFilesPath_ = asText(read(s, "scRecordedFilesPath"));
  audioRecordType_ = asInt(read(s, "audioRecordType"));
  recordType_ = asInt(read(s, "recordType"));
  attachThumbnail_ = asBoolFlag(read(s, "attachThumbnailToRecord"));
  attachTimestamp_ = asBoolFlag(read(s, "attachTimestampToRecord"));
  rtspDevAddr_ = asText(read(s, "rtspDevAddr"));
  rtspDevAddrInClear_ =
      !SecretSeal::isSealed(rtspDevAddr_) && hasPassword(rtspDevAddr_);
  if (SecretSeal::isSealed(rtspDevAddr_))
    rtspDevAddr_ = SecretSeal::instance().unseal(rtspDevAddr_);
  exDevOption_ = asInt(read(s, "exDevOption"));
  siteId_ = orDefault(asText(read(s, "site_id")), "1");
  rtspPubEncd_ = asBoolFlag(read(s, "rtspPubEncd"));
  confApp_ = asText(read(s, "confApp"));
  connectorPort_ = asText(read(s, "connector_port"));
  lvsPort_ = asText(read(s, "lvs_port"));
  filePort_ = asText(read(s, "file_port"));
  multipleClients_ = asBoolFlag(read(s, "multipleClients"));
  logLevel_ = asInt(read(s, "log_level"));
  initVersion_ = asText(read(s, "init_version"));
  return true;
}

QString CSettingManager::getInviteSite() const {
  if (!inviteSite_.isEmpty()) {
    qInfo().noquote() << "invitesite = " + inviteSite_;
    return inviteSite_;
  }
  qInfo().noquote() << "invitesite(site url) = " + initSite_;
  return initSite_;
}

QString CSettingManager::getAppPath() const {
  return getAppDir();
}

QString CSettingManager::getSdkServerConfigPath() const {
  return getDataPath() + "custom/sdk_server_config.xml";
}

void CSettingManager::writeSetting(const QString& key, const QVariant& value) {
  QDir().mkpath(QFileInfo(file_).absolutePath());
  // The settings class reads the whole file before it writes one key.
  if (refuseSerialisedValues(file_) < 0)
    return;
  {
    QSettings s(file_, QSettings::IniFormat);
    s.setValue("setting/" + key, value);
    s.sync();
  }
  // The file holds the operator's keys: the user's alone.
  QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
}

void CSettingManager::SetRoomID(const QString& roomId) {
  qDebug().noquote() << "SetRoomID ,old=" + roomId_ + ",new = " + roomId;
  if (roomId == roomId_)
    return;
  roomId_ = roomId;
  // At once: a program ended by a kill (which no handler sees) keeps it.
  writeSetting("roomid", roomId);
}

void CSettingManager::setUserId(const QString& userId) {
  if (userId == userId_)
    return;
  userId_ = userId;
  writeSetting("userid", userId);
}

void CSettingManager::setIsAutoLogin(bool on) {
  autoLogin_ = on;
  writeSetting("isAutoLogin", on ? 1 : 0);
}

#define NYX_FLAG_SETTER(name, member, key, stored) \
  void CSettingManager::name(bool on) {            \
    if (on == member)                              \
      return;                                      \
    member = on;                                   \
    writeSetting(key, stored);                     \
  }

// Digits for the number flags, words for the boolean ones.
NYX_FLAG_SETTER(setIsOpenAudio, openAudio_, "isOpenAudio", on ? 1 : 0)
NYX_FLAG_SETTER(setIsOpenVideo, openVideo_, "isOpenVideo", on ? 1 : 0)
NYX_FLAG_SETTER(setAudioAecDAEcho, audioAecDAEcho_, "audioAecDAEcho", on)
NYX_FLAG_SETTER(setOnlyRecordAudio, onlyRecordAudio_, "onlyRecordAudio", on)
NYX_FLAG_SETTER(setAttachThumbnailToRecord,
                attachThumbnail_,
                "attachThumbnailToRecord",
                on)
NYX_FLAG_SETTER(setAttachTimestampToRecord,
                attachTimestamp_,
                "attachTimestampToRecord",
                on)
#undef NYX_FLAG_SETTER

// The join's form sets it.
void CSettingManager::setIsUserNext(bool on) {
  if (on == userNext_)
    return;
  userNext_ = on;
  writeSetting("isUserNext", on ? 1 : 0);
}

#define NYX_INT_SETTER(name, member, key) \
  void CSettingManager::name(int value) { \
    if (value == member)                  \
      return;                             \
    member = value;                       \
    writeSetting(key, value);             \
  }

NYX_INT_SETTER(setAudioRecordType, audioRecordType_, "audioRecordType")
NYX_INT_SETTER(setRecordType, recordType_, "recordType")
NYX_INT_SETTER(setExDevOption, exDevOption_, "exDevOption")
#undef NYX_INT_SETTER

void CSettingManager::setScRecordedFilesPath(const QString& path) {
  if (path == scRecordedFilesPath_)
    return;
  QString stored = path;
  if (stored.isEmpty() || !QFileInfo(stored).isDir())
    stored = getDataPath() + "custom/Recboxs";
  scRecordedFilesPath_ = stored;
  writeSetting("scRecordedFilesPath", stored);
}

void CSettingManager::setRtspDevAddr(const QString& address) {
  // A password an older program wrote in the clear is sealed now, even
  // when the address stays the same.
  if (address == rtspDevAddr_ && !rtspDevAddrInClear_)
    return;
  rtspDevAddr_ = address;
  rtspDevAddrInClear_ = false;
  // The camera's password never lies in the file in the clear.
  writeSetting("rtspDevAddr", hasPassword(address)
                                  ? SecretSeal::instance().seal(address)
                                  : address);
}

void CSettingManager::setInitSite(const QString& host) {
  initSite_ = withScheme(initSite_, host);
  writeSetting("init_site", initSite_);
}

void CSettingManager::setConfApp(const QString& host) {
  confApp_ = withScheme(confApp_, host);
  writeSetting("confApp", confApp_);
}

void CSettingManager::updateRoomParams(const ParamInfo& params) {
  const int minBandwidth = roomParams_.min_bandwidth;
  const int maxBandwidth = roomParams_.max_bandwidth;
  roomParams_ = params;
  roomParams_.min_bandwidth = minBandwidth;
  roomParams_.max_bandwidth = maxBandwidth;

  videoCodec_ = codecNumber(params.video_codec);
  engine_->setOption(vexo::nyx::eo_video_codec, &videoCodec_);
  qInfo().noquote() << "setVideoCodec type = " + QString::number(videoCodec_);
  audioCodec_ = params.audio_codec.toStdString();
  qInfo().noquote() << "UpdateParams ,minVideoBitrate= " +
                           QString::number(minBandwidth) +
                           ",maxVideoBitrate=" + QString::number(maxBandwidth);

  const QStringList parts = params.resolution.split('*');
  if (parts.size() > 1) {
    if (params.force_used) {
      camera_ = vexo::nyx::CameraCapability(parts[0].toInt(), parts[1].toInt(),
                                            params.frame_rate);
      qInfo().noquote() << QString("UpdateParams,force use %1,%2,%3")
                               .arg(camera_.width)
                               .arg(camera_.height)
                               .arg(camera_.maxFPS);
    } else {
      camera_ = vexo::nyx::CameraCapability(videoWidth_, videoHeight_,
                                            videoFrameRate_);
    }
  }

  centerQuality_ = qualityLevel(params.videoquality_center);
  galleryQuality_ = qualityLevel(params.videoquality_gallery);
  thumbnailQuality_ = qualityLevel(params.videoquality_thumbnail);
}

void CSettingManager::setCaptureCapability(
    const vexo::nyx::CameraCapability& capability) {
  engine_->setOption(vexo::nyx::eo_camera_capability_default, &capability);
}

void CSettingManager::initSdkLog(const QString& logFolder) {
  const QString path =
      logFolder + "nyx_demo_" +
      QDateTime::currentDateTime().toString("yyyy-MM-dd_hhmmss") + ".log";
  engine_->setLogParams(loglevel_.toUtf8().toStdString(),
                        path.toUtf8().toStdString());
}
