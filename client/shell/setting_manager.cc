#include "shell/setting_manager.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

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

int codecNumber(const QString& name) {
  if (name == "vp8")
    return 0;
  if (name == "vp9")
    return 2;
  if (name == "h265")
    return 3;
  return 1;  // "h264" and anything unknown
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

// How long a change may wait before it is written.
constexpr int kWriteDelayMs = 100;

// The program's store, for the crash filter and the exit (set once it is
// loaded).
std::atomic<CSettingManager*> g_processStore{nullptr};

// The write timer runs on the application's thread, where the setters are
// called; anywhere else a change is written at once.
bool scheduleProcessWrite() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread())
    return false;
  QTimer::singleShot(kWriteDelayMs, app, [] {
    if (CSettingManager* s = g_processStore.load())
      s->flush();
  });
  return true;
}

void flushSettingsAtExit() {
  if (CSettingManager* s = g_processStore.load())
    s->flush();
}

// Characters an INI value line carries as they are, read back unchanged.
bool isPlainValueChar(ushort c) {
  if (c < 0x20 || c > 0x7e)
    return false;
  switch (c) {
    case '"':
    case '\\':
    case ';':
    case ',':
    case '=':
    case '#':
      return false;
    default:
      return true;
  }
}

}  // namespace

struct CSettingManager::CrashCopy {
  size_t size;
  // The bytes follow.
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

bool plainIniValue(const QVariant& value, QByteArray* text) {
  switch (value.type()) {
    case QVariant::Bool:
      *text = value.toBool() ? "true" : "false";
      return true;
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
      *text = value.toByteArray();
      return true;
    case QVariant::String: {
      const QString s = value.toString();
      if (s.startsWith(' ') || s.endsWith(' ') || s.startsWith('@'))
        return false;
      for (const QChar c : s) {
        if (!isPlainValueChar(c.unicode()))
          return false;
      }
      *text = s.toLatin1();
      return true;
    }
    default:
      return false;
  }
}

bool withIniValue(QByteArray* ini, const QString& key, const QByteArray& text) {
  if (ini->contains('\r'))
    return false;
  QList<QByteArray> lines = ini->split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  const QByteArray name = key.toLatin1();
  int section = -1, end = -1, found = -1;
  bool inSection = false;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].endsWith('\\'))
      return false;
    const QByteArray t = lines[i].trimmed();
    if (t.startsWith('[')) {
      if (inSection)
        end = i;
      inSection = false;
      if (t == "[setting]") {
        if (section >= 0)
          return false;
        section = i;
        inSection = true;
      }
      continue;
    }
    if (inSection && t.startsWith(name) &&
        t.mid(name.size()).trimmed().startsWith('=')) {
      if (found >= 0)
        return false;
      found = i;
    }
  }
  if (inSection)
    end = lines.size();
  const QByteArray line = name + '=' + text;
  if (found >= 0) {
    lines[found] = line;
  } else if (section >= 0) {
    int at = end;
    while (at > section + 1 && lines[at - 1].trimmed().isEmpty())
      --at;
    lines.insert(at, line);
  } else {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
      lines.append(QByteArray());
    lines.append("[setting]");
    lines.append(line);
  }
  *ini = lines.join('\n') + '\n';
  return true;
}

CSettingManager* CSettingManager::instance() {
  static CSettingManager* store = [] {
    auto* s = new CSettingManager(getDataPath() + "custom/setting.ini",
                                  engineFace(), &scheduleProcessWrite);
    s->load();
    g_processStore.store(s);
    std::atexit(&flushSettingsAtExit);
    return s;
  }();
  return store;
}

void flushSettingsOnCrash() {
  if (CSettingManager* s = g_processStore.load())
    s->flushOnCrash();
}

CSettingManager::CSettingManager(const QString& file,
                                 EngineFace* engine,
                                 WriteScheduler scheduler)
    : file_(file),
      engine_(engine),
      scheduler_(std::move(scheduler)),
      filePathC_(QFile::encodeName(file)),
      crashTempC_(QFile::encodeName(file + ".crash")) {}

CSettingManager::~CSettingManager() {
  flush();
  publishCrashCopy(nullptr);
}

QVariant CSettingManager::read(const QSettings& settings,
                               const char* key) const {
  return settings.value(QString("setting/") + key, QVariant());
}

bool CSettingManager::load() {
  // A file the guard could not mend is not read: the defaults hold.
  refused_ = refuseSerialisedValues(file_) < 0;
  QSettings s(refused_ ? QString() : file_, QSettings::IniFormat);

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
    engine_->setOption(4, &subscribeQuality_);
  publishedQuality_ = asInt(read(s, "publishedQuality"));
  if (publishedQuality_ > 0)
    engine_->setOption(2, &publishedQuality_);
  renderUseCapture_ = asNumberFlag(read(s, "renderusecapture"));
  engine_->setOption(29, &renderUseCapture_);
  videoCodec_ = asInt(read(s, "videoCodec"));
  engine_->setOption(6, &videoCodec_);

  audioCodec_ = asText(read(s, "audioCodec")).toStdString();
  publishOption_ = asInt(read(s, "publishOption"));
  if (publishOption_ == 2) {
    const bool on = true;
    engine_->setOption(5, &on);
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
  if (scheduler_)
    readFileBytes();
  return true;
}

void CSettingManager::readFileBytes() {
  QFile f(file_);
  fileBytes_ = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void CSettingManager::publishCrashCopy(const QByteArray* bytes) {
  CrashCopy* fresh = nullptr;
  if (bytes) {
    fresh = static_cast<CrashCopy*>(
        ::malloc(sizeof(CrashCopy) + size_t(bytes->size())));
    if (fresh) {
      fresh->size = size_t(bytes->size());
      memcpy(fresh->bytes(), bytes->constData(), fresh->size);
    }
  }
  CrashCopy* old = crashCopy_.exchange(fresh);
  // A crash flush that may have taken the old copy keeps it.
  if (old && crashReaders_.load() == 0)
    ::free(old);
}

void CSettingManager::flushOnCrash() {
  crashReaders_.fetch_add(1);
  // Once written, the copy may be freed by the next change again.
  struct Done {
    std::atomic<int>& readers;
    ~Done() { readers.fetch_sub(1); }
  } done{crashReaders_};
  CrashCopy* copy = crashCopy_.load();
  if (!copy)
    return;
  // A whole file or none: written beside it, then put in its place.
  const int fd = ::open(crashTempC_.constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        0600);
  if (fd < 0)
    return;
  const char* at = copy->bytes();
  size_t left = copy->size;
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    at += n;
    left -= size_t(n);
  }
  ::close(fd);
  if (left == 0)
    ::rename(crashTempC_.constData(), filePathC_.constData());
  else
    ::unlink(crashTempC_.constData());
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
  if (!scheduler_) {
    writeNow({{key, value}});
    return;
  }
  // With the changes that wait, so that the file never goes back on them.
  queue(key, value);
  flush();
}

void CSettingManager::queue(const QString& key, const QVariant& value) {
  for (auto& change : waiting_) {
    if (change.first == key) {
      change.second = value;
      return;
    }
  }
  waiting_.push_back({key, value});
}

void CSettingManager::writeSoon(const QString& key, const QVariant& value) {
  // A file the guard could not mend is not written over by the crash
  // copy either.
  if (!scheduler_ || refused_) {
    writeSetting(key, value);
    return;
  }
  if (waiting_.isEmpty()) {
    changedBytes_ = fileBytes_;
    // The crash filter makes no folder.
    QDir().mkpath(QFileInfo(file_).absolutePath());
  }
  queue(key, value);
  QByteArray text;
  if (!plainIniValue(value, &text) || !withIniValue(&changedBytes_, key, text)) {
    // No copy the crash filter could write: into the file now.
    flush();
    return;
  }
  publishCrashCopy(&changedBytes_);
  if (!flushArmed_) {
    flushArmed_ = scheduler_();
    if (!flushArmed_)
      flush();
  }
}

void CSettingManager::flush() {
  flushArmed_ = false;
  if (waiting_.isEmpty())
    return;
  const QVector<std::pair<QString, QVariant>> changes = std::move(waiting_);
  waiting_.clear();
  writeNow(changes);
  readFileBytes();
  publishCrashCopy(nullptr);
}

void CSettingManager::writeNow(
    const QVector<std::pair<QString, QVariant>>& changes) {
  QDir().mkpath(QFileInfo(file_).absolutePath());
  // The settings class reads the whole file before it writes one key.
  if (refuseSerialisedValues(file_) < 0)
    return;
  {
    QSettings s(file_, QSettings::IniFormat);
    for (const auto& change : changes)
      s.setValue("setting/" + change.first, change.second);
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
  // Each join changes it: written after the join, not on its way.
  writeSoon("roomid", roomId);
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
  writeSoon("isUserNext", on ? 1 : 0);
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
  engine_->setOption(6, &videoCodec_);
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
  engine_->setOption(1, &capability);
}

void CSettingManager::initSdkLog(const QString& logFolder) {
  const QString path =
      logFolder + "nyx_demo_" +
      QDateTime::currentDateTime().toString("yyyy-MM-dd_hhmmss") + ".log";
  engine_->setLogParams(loglevel_.toUtf8().toStdString(),
                        path.toUtf8().toStdString());
}
