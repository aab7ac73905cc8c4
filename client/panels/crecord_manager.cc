/*
 * Records a room in one of three ways, chosen at each start and kept in kind_: 0 records the
 * screen through the screen recorder, 1 mixes the room's videos into a local file, 2 has the
 * server record the mix. Pause, restore and stop branch on the same kind_. A non-empty screenFile_
 * or exporterId_ marks a running recording, so both must be filled and emptied in step with the
 * recorder. For kinds 1 and 2 the picture is laid out again from the room's current views whenever
 * one is attached or detached. The cloud start finishes later, when its answer arrives.
 */
#include "panels/crecord_manager.h"

#include <mutex>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegExp>
#include <QtDebug>

#include "room/faces/room_window_face.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "panels/screen_recorder_face.h"

using vexo::nyx::IMStreamExporter;
using VideoInfo = vexo::nyx::IMStreamExporter::VideoInfo;

namespace {

Q_LOGGING_CATEGORY(lcRecordLayout, "corvala.record.layout")

constexpr int kTipMs = 3000;
constexpr int kScreenBitrate = 2457600;
constexpr int kFrameRate = 15;
constexpr int kMixBitrate = 500;
const char kCloudPath[] = "/live/nativelocaltest";
// Room app data entry, set to "true" when the server confirms a cloud recording and to "false"
// when that recording is stopped.
const char kServerRecordKey[] = "meeting_serverRecord";

QString tr8(const char* text) {
  return QString::fromUtf8(text);
}

// Position and size are fractions of the mixed picture, from 0 to 1, not pixels.
VideoInfo record(const std::string& id, float x, float y, float w, float h) {
  VideoInfo v(id, x, y, w, h, 0);
  v.reserved = 0;
  v.scaleType = 2;
  return v;
}

}  // namespace

// Keeps ASCII letters, digits, '_' and '-' and drops the rest, so the id cannot add a path
// separator or a dot to the folder name: "a/b 7" becomes "ab7". Different ids can end up equal,
// and the result can be empty.
QString recordFolderRoomId(const QString& roomId) {
  QString out;
  out.reserve(roomId.size());
  for (const QChar c : roomId) {
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
        (u >= '0' && u <= '9') || u == '_' || u == '-')
      out += c;
  }
  return out;
}

// Maps a stored value outside 0 to 3 to 1 (all), so 7 gives 1. The functions below pass their type
// through here, which also keeps the table index in recordAudioWord in range.
int recordAudioType(int stored) {
  if (stored >= 0 && stored <= 3)
    return stored;
  qWarning().noquote() << "CRecordManager: audioRecordType" << stored
                       << "is not 0-3, recording all";
  return 1;
}

QString recordAudioWord(int type) {
  static const char* const kWords[] = {"none", "all", "self", "others"};
  return QString::fromLatin1(kWords[recordAudioType(type)]);
}

// With the microphone off, the own voice is taken out of the choice: self (2) becomes none (0) and
// all (1) becomes others (3). None and others do not include it and stay as they are.
int recordedAudioFor(int type, bool microphoneOn) {
  type = recordAudioType(type);
  if (!microphoneOn) {
    if (type == 2)
      return 0;
    if (type == 1)
      return 3;
  }
  return type;
}

// For kind 0, id 42, all audio and video at 14:07:09, the file is 14_07_09_all.mp4 in a folder
// starting SCR_42_ that is shared by that day's recordings. The word in the name comes from the
// stored audio type, whatever the microphone's state.
QString recordFilePath(int kind,
                       const QString& base,
                       const QString& roomId,
                       const QDateTime& now,
                       const QDateTime& opened,
                       int audioType,
                       bool audioOnly,
                       QString* folder) {
  const QString id = recordFolderRoomId(roomId);
  QString dir;
  QString name;
  if (kind == 0) {
    dir = base + "/SCR_" + id + now.toString("_yyyy-MM-dd");
    name = now.toString("hh_mm_ss_") + recordAudioWord(audioType) +
           (audioOnly ? ".mp3" : ".mp4");
  } else {
    // Named after |opened|, not |now|, so the mixed recordings made by one manager share a folder,
    // even past midnight.
    dir = base + "/MIX_" + id + opened.toString("_yyyy-MM-dd_hh.mm.ss");
    name = now.toString("hh_mm_ss_") + ".kvf";
  }
  if (folder)
    *folder = dir;
  return dir + "/" + name;
}

// The cloud creation's callback may come on an SDK thread at any time,
// also after the manager is gone: it reaches the manager only through
// this gate, which the destructor closes.
struct CRecordManager::CallbackGate {
  // Held during the whole emission, so the destructor waits for a callback that is already inside
  // before it goes on.
  std::mutex mutex;
  CRecordManager* manager = nullptr;
};

// openingTime_ reads parts_, and members are initialised in declaration order, so parts_ must stay
// declared before it.
CRecordManager::CRecordManager(RoomWindowFace* room, RecordManagerParts parts)
    : QObject(nullptr),
      room_(room),
      settings_(parts.settings ? parts.settings : CSettingManager::instance()),
      parts_(std::move(parts)),
      openingTime_(parts_.clock ? parts_.clock() : QDateTime::currentDateTime()),
      gate_(std::make_shared<CallbackGate>()) {
  if (!parts_.clock)
    parts_.clock = [] { return QDateTime::currentDateTime(); };
  // A recorder passed in stays the caller's; one made here is owned by ownRecorder_, and
  // screenRecorder_ merely points to it.
  screenRecorder_ = parts_.screenRecorder;
  if (!screenRecorder_) {
    ownRecorder_ = makeSdkScreenRecorder();
    screenRecorder_ = ownRecorder_.get();
  }
  exporter_ = room_ ? room_->streamExporter() : nullptr;
  gate_->manager = this;
  // An emission from an SDK thread is queued to the manager's own thread, so the slot may use the
  // room window and the members without a lock.
  connect(this, &CRecordManager::sig_cloudRecord_result, this,
          &CRecordManager::slot_CloudRecordResult);
}

// The gate is closed first, so that no cloud answer can emit a signal from a manager that is being
// taken down. A running recording is then stopped without the notices and button changes of
// slot_stopRecord.
CRecordManager::~CRecordManager() {
  {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->manager = nullptr;
  }
  if (isRecording()) {
    if (kind_ == 1 || kind_ == 2) {
      if (exporter_ && !exporterId_.empty() && room_ && room_->is_working())
        exporter_->stopExporter(exporterId_);
    } else if (kind_ == 0) {
      if (screenRecorder_)
        screenRecorder_->stopScreenRecord();
      screenFile_.clear();
    }
  }
  screenRecorder_ = nullptr;
  ownRecorder_.reset();
}

// A paused recording still counts as running, because pausing leaves both values alone.
bool CRecordManager::isRecording() const {
  return !screenFile_.isEmpty() || !exporterId_.empty();
}

// Returns the configured folder, or custom/Recboxs under the data root if none is set or the
// configured one cannot be made. The fallback may not exist yet; makeRecordPath creates it.
QString CRecordManager::recordFolder() {
  const QString fallback =
      QDir(getDataPath() + "custom/Recboxs").absolutePath();
  QString base = settings_->getScRecordedFilesPath();
  if (base.isEmpty())
    base = fallback;
  // A relative folder (a hand-edited file) lies under the data root, never
  // wherever the program was started.
  if (QDir::isRelativePath(base))
    base = QDir::cleanPath(QDir(getDataPath()).absoluteFilePath(base));
  if (!QFileInfo(base).isDir()) {
    // mkdir makes just the last level, so a folder whose parent is gone, such as one on a removed
    // drive, ends in the fallback. The setting is then overwritten with the folder really used.
    if (!QDir().mkdir(base))
      base = fallback;
    settings_->setScRecordedFilesPath(base);
  }
  return base;
}

// Returns an empty string if the folder cannot be created.
QString CRecordManager::makeRecordPath(int kind) {
  QString folder;
  const QString path = recordFilePath(
      kind, recordFolder(), room_ ? room_->recordRoomId() : QString(),
      parts_.clock(), openingTime_, settings_->getAudioRecordType(),
      settings_->isOnlyRecordAudio(), &folder);
  if (kind == 1)
    mixFolder_ = folder;
  if (!QDir().mkpath(folder))
    return QString();
  return path;
}

void CRecordManager::slot_startRecord() {
  // The room's cloud setting overrides the user's own record type.
  kind_ = settings_->getRoomParams().is_cloud_record ? 2
                                                     : settings_->getRecordType();
  if (kind_ == 0)
    startScreenRecord();
  else if (kind_ == 1)
    startMixRecord();
  else if (kind_ == 2)
    startCloudRecord();
  if (room_)
    room_->placeRecordToolbar();
}

void CRecordManager::startScreenRecord() {
  if (!screenFile_.isEmpty() || !screenRecorder_)
    return;
  vexo::nyx::ScreenWindow screen;
  // Recording audio alone needs no screen, so the list is not asked for and a default ScreenWindow
  // is passed on.
  if (!settings_->isOnlyRecordAudio()) {
    std::vector<vexo::nyx::ScreenWindow> screens;
    screenRecorder_->getScreenWindows(screens);
    if (screens.empty()) {
      room_->clickStopRecordButton();
      return;
    }
    screen = screens.front();
    // The list gives the desktop's screens (type 1) before its windows:
    // with several screens, the one of the room window's monitor, looked
    // for among the screens only.
    size_t desktops = 0;
    // Counts the screens at the head of the list: types 1, 1, 2 give 2. With a single screen, or
    // when no id matches the room's monitor, the first entry stays chosen.
    while (desktops < screens.size() && screens[desktops].type == 1)
      ++desktops;
    if (desktops > 1) {
      const std::string monitor = room_->roomMonitorId().toStdString();
      for (size_t i = 0; i < desktops && !monitor.empty(); ++i) {
        if (screens[i].id == monitor) {
          screen = screens[i];
          break;
        }
      }
    }
  }
  screenRecorder_->setRecordedScreen(screen);
  // Must be set before updateRecordedAudio, which does nothing while screenFile_ is empty.
  screenFile_ = makeRecordPath(0);
  updateRecordedAudio(room_->isOwnMicrophoneOpen());
  screenRecorder_->setRecorderFile(screenFile_.toLocal8Bit().constData());
  screenRecorder_->setBitrate(kScreenBitrate);
  screenRecorder_->setFrameRate(kFrameRate);
  if (screenFile_.isEmpty() || screenRecorder_->startScreenRecord() != 0) {
    // Left filled, it would make isRecording() true and block the next start.
    screenFile_.clear();
    room_->clickStopRecordButton();
    return;
  }
  room_->showRecordTime(true);
  room_->showTipMsg(tr8("开始屏幕录制"), kTipMs);
}

// Reads the stored audio type afresh and may be called again during a recording, for example when
// the microphone is switched.
void CRecordManager::updateRecordedAudio(bool microphoneOn) {
  if (screenFile_.isEmpty() || !screenRecorder_)
    return;
  screenRecorder_->setRecordedAudio(
      recordedAudioFor(settings_->getAudioRecordType(), microphoneOn));
}

IMStreamExporter::ViewInfo CRecordManager::videoParameters() const {
  // Thumbnails widen the picture to make room for a strip at the right: a 1280 by 720 video gives
  // 1555 by 727, without them 1292 by 727. centreLayout divides by the same factors, so change
  // both together.
  const double f = settings_->isAttachThumbnailToRecord() ? 1.215 : 1.01;
  IMStreamExporter::ViewInfo view;
  view.width = int(settings_->getVideoWidth() * f);
  view.height = int(settings_->getVideoHeight() * 1.01);
  view.reserved = 0;
  view.bitrate = kMixBitrate;
  view.fps = kFrameRate;
  return view;
}

void CRecordManager::startMixRecord() {
  qInfo().noquote() << "startMixRecord begin";
  if (!exporter_) {
    qInfo().noquote() << "startMixRecord end";
    return;
  }
  const QString path = makeRecordPath(1);
  // The room id is already reduced to ASCII, so such characters can come only from the record
  // folder. The whole path is tested, parent folders included.
  if (path.contains(QRegExp(QString::fromUtf8("[\u4e00-\u9fa5]+")))) {
    room_->showTipMsg(tr8("录制文件保存路径不能包含中文字符"), kTipMs);
    mixFolder_.clear();
    room_->clickStopRecordButton();
    qInfo().noquote() << "startMixRecord end";
    return;
  }
  exporterId_.clear();
  // Audio is selected only once the recorder exists, since the selection needs the id that
  // creation fills in.
  const bool ok =
      exporter_->createLocalRecorder(exporterId_, path.toLocal8Bit().toStdString(),
                                     videoParameters()) == 0 &&
      exporter_->selectAudio4Exporter(exporterId_, vexo::NYX_userId_allUser) == 0;
  if (!ok) {
    room_->showTipMsg(tr8("会议录制失败"), kTipMs);
    room_->clickStopRecordButton();
    qInfo().noquote() << "startMixRecord failed";
  } else {
    room_->showTipMsg(tr8("开始会议录制"), kTipMs);
    resetRecordLayout();
    room_->showRecordTime(true);
    qInfo().noquote() << "startMixRecord succeed";
  }
  qInfo().noquote() << "startMixRecord end";
}

// Takes the first non-empty of the cloud address, the RTMP site and the built-in default. Trailing
// slashes go because kCloudPath starts with one.
QString CRecordManager::cloudRecordUrl() const {
  QString host = settings_->getCloudRecordUrl();
  if (host.isEmpty())
    host = settings_->getRtmpSite();
  if (host.isEmpty())
    host = parts_.defaultCloudHost;
  while (host.endsWith('/'))
    host.chop(1);
  return host + kCloudPath;
}

void CRecordManager::startCloudRecord() {
  qInfo().noquote() << "CRecordManager::startCloudRecord begin";
  if (!exporter_) {
    qInfo().noquote() << "CRecordManager::startCloudRecord end";
    return;
  }
  // The callback holds a weak pointer and not |this|, so an answer that comes after the manager is
  // gone finds no gate and returns.
  std::weak_ptr<CallbackGate> gate = gate_;
  // Set before the call because the answer may arrive while createServerRecorder is still running.
  // If it has already been handled as a failure, the flag is down again and the check below does
  // not report it twice.
  cloudStarting_ = true;
  const Result r = exporter_->createServerRecorder(
      exporterId_, cloudRecordUrl().toStdString(), videoParameters(),
      [gate](Result result, const vexo::nyx::ExporterInfo& info) {
        const std::shared_ptr<CallbackGate> g = gate.lock();
        if (!g)
          return;
        std::lock_guard<std::mutex> lock(g->mutex);
        if (g->manager)
          Q_EMIT g->manager->sig_cloudRecord_result(result, info.exporterId);
      });
  // A refused creation never answers: the start ends as a failed answer.
  if (r != 0 && cloudStarting_) {
    qWarning().noquote() << "CRecordManager::startCloudRecord refused" << r;
    failCloudStart();
  }
  qInfo().noquote() << "CRecordManager::startCloudRecord end";
}

// Shared by a refused creation and a failed answer. Lowering the flag first makes
// slot_CloudRecordResult drop any answer that still follows.
void CRecordManager::failCloudStart() {
  cloudStarting_ = false;
  room_->showTipMsg(tr8("云端录制失败"), kTipMs);
  exporterId_.clear();
  room_->clickStopRecordButton();
}

void CRecordManager::slot_CloudRecordResult(Result result,
                                            vexo::String exporterId) {
  // Only the answer to the start that is waiting for it: one that comes
  // after a stop would bring a stopped recording back.
  if (!cloudStarting_ || kind_ != 2) {
    qInfo().noquote() << "CRecordManager: late cloud record answer dropped"
                      << QString::fromStdString(exporterId);
    return;
  }
  if (result != 0) {
    failCloudStart();
    return;
  }
  cloudStarting_ = false;
  // Has to precede resetRecordLayout, which does nothing without an exporter id.
  exporterId_ = exporterId;
  exporter_->selectAudio4Exporter(exporterId, vexo::NYX_userId_allUser);
  resetRecordLayout();
  room_->showRecordTime(true);
  room_->updateRoomAppData(kServerRecordKey, "true");
  room_->showTipMsg(tr8("开始云端录制"), kTipMs);
}

// The second argument of pauseResume is false to pause and true to resume. Callers must have
// checked exporter_ and exporterId_.
void CRecordManager::pauseExporter() {
  exporter_->pauseResume(exporterId_, false);
  room_->setRecordPauseState(true);
}

void CRecordManager::slot_pauseRecord() {
  if (kind_ == 0) {
    if (!screenRecorder_)
      return;
    screenRecorder_->pauseScreenRecord();
    room_->setRecordPauseState(true);
  } else if (kind_ == 1 || kind_ == 2) {
    if (!exporter_ || exporterId_.empty())
      return;
    pauseExporter();
  }
}

void CRecordManager::slot_restoreRecord() {
  if (kind_ == 0) {
    if (!screenRecorder_)
      return;
    screenRecorder_->restoreScreenRecord();
    room_->setRecordPauseState(false);
  } else if (kind_ == 1 || kind_ == 2) {
    if (!exporter_ || exporterId_.empty())
      return;
    // After markInterrupted, a restore pauses the exporter again instead of resuming it, until
    // stopRecordIfActive clears the flag.
    if (interrupted_) {
      pauseExporter();
      return;
    }
    exporter_->pauseResume(exporterId_, true);
    room_->setRecordPauseState(false);
    room_->showRecordStarted();
  }
}

void CRecordManager::slot_stopRecord() {
  if (kind_ == 0) {
    if (!screenFile_.isEmpty() && screenRecorder_) {
      const int r = screenRecorder_->stopScreenRecord();
      if (r == 0)
        room_->showNotice(tr8("录像文件已保存"));
      room_->showRecordTime(false);
      // Emptied before the button call, so that a stop arriving through it finds nothing left to
      // stop. The cloud branch keeps the same order.
      screenFile_.clear();
      room_->clickStopRecordButton();
    }
  } else if (kind_ == 1) {
    qInfo().noquote() << "CRecordManager::stopMixRecord begin";
    // If stopExporter fails, exporterId_ is kept: the recording still counts as running and the
    // stop can be tried again. The screen and cloud branches clear their state whatever the
    // result.
    if (exporter_ && !exporterId_.empty() &&
        exporter_->stopExporter(exporterId_) == 0) {
      room_->showNotice(tr8("会议结束后，录制文件将转成MP4格式"));
      room_->showRecordTime(false);
      room_->showScreenRecordingTip(false);
      exporterId_.clear();
      room_->showRecordStopped();
    }
    qInfo().noquote() << "CRecordManager::stopMixRecord end";
  } else if (kind_ == 2) {
    // A stop while the start awaits its answer drops that answer.
    cloudStarting_ = false;
    if (exporter_ && !exporterId_.empty()) {
      exporter_->stopExporter(exporterId_);
      room_->showRecordTime(false);
      exporterId_.clear();
      room_->clickStopRecordButton();
      room_->updateRoomAppData(kServerRecordKey, "false");
    }
  }
  room_->placeRecordToolbar();
}

// Applies to the exporter kinds; a screen recording is not affected.
void CRecordManager::markInterrupted() {
  if (kind_ == 1 || kind_ == 2)
    interrupted_ = true;
}

// Tests just the kind of the last start; whether anything is running is decided in
// slot_stopRecord. A screen recording goes on.
void CRecordManager::stopRecordIfActive() {
  if (kind_ == 1 || kind_ == 2) {
    interrupted_ = false;
    slot_stopRecord();
  }
}

// |dId| is merely checked for being empty: the new layout comes from the views the room reports,
// so the room must already list the device.
void CRecordManager::attachToMixRecord(const vexo::DeviceId& dId) {
  qCDebug(lcRecordLayout).noquote() << "CRecordManager::attachToMixRecord begin";
  if (!exporterId_.empty() && !dId.empty())
    resetRecordLayout();
  qCDebug(lcRecordLayout).noquote() << "CRecordManager::attachToMixRecord end";
}

void CRecordManager::detachFromMixRecord(const vexo::DeviceId& dId) {
  qCDebug(lcRecordLayout).noquote() << "CRecordManager::detachFromMixRecord begin";
  if (exporter_ && !exporterId_.empty()) {
    removeFromMixer(dId);
    resetRecordLayout();
  }
  qCDebug(lcRecordLayout).noquote() << "CRecordManager::detachFromMixRecord end";
}

// Needs a non-null exporter_; an exporter without a mixer is skipped.
void CRecordManager::removeFromMixer(const std::string& deviceId) {
  if (vexo::nyx::IVideoMixer* mixer = exporter_->getVideoMixer(exporterId_))
    mixer->rmvSubVideo(deviceId);
}

// Builds the complete list anew and hands it over in one call. Screen sharing forces the centre
// layout even if the room shows a gallery.
void CRecordManager::resetRecordLayout() {
  qCDebug(lcRecordLayout).noquote() << "CRecordManager::resetRecordLayout begin";
  if (exporter_ && !exporterId_.empty()) {
    const RecordLayoutSource src = room_->recordLayoutSource();
    layout_.clear();
    bool select = true;
    if (src.centreLayout || room_->isScreenSharing())
      centreLayout(src, layout_);
    else
      select = galleryLayout(src, layout_);
    // Without a usable gallery grid nothing is handed over, so the exporter is not given an empty
    // picture.
    if (select)
      exporter_->selectMixedVideos4Exporter(exporterId_, layout_);
  }
  qCDebug(lcRecordLayout).noquote() << "CRecordManager::resetRecordLayout end";
}

// Places one large view at the left and, if wanted, small views in a column at the right. With
// thumbnails the large one is 0.823 wide and ends at 0.828; each small one is 0.165 wide and
// starts at 0.830.
void CRecordManager::centreLayout(const RecordLayoutSource& src,
                                  std::vector<VideoInfo>& out) {
  const bool sharing = room_->isScreenSharing();
  const std::string centreId =
      (src.screenViewInUse || sharing) ? src.sharedScreenId : src.centreViewId;
  const bool thumbnails = settings_->isAttachThumbnailToRecord();
  const double f = thumbnails ? 1 / 1.215 : 1 / 1.01;
  if (!centreId.empty())
    out.push_back(record(centreId, 0.005f, 0.005f, float(f), 0.99f));
  if (!thumbnails || !src.hasSmallViews)
    return;
  // Used as both width and height; being fractions, they give a thumbnail the proportions of the
  // whole picture.
  const float s = float(f * 0.2);
  for (size_t i = 0; i < src.smallViews.size(); ++i) {
    const RecordLayoutView& v = src.smallViews[i];
    if (v.visible && v.deviceId != centreId) {
      const float x = float(1 - s - 0.005);
      // The row follows the index in smallViews, so a skipped view leaves its place empty: index 2
      // lies at 0.344 even if index 1 is hidden.
      const float y = float((s + 0.005) * i + 0.005);
      out.push_back(record(v.deviceId, x, y, s, s));
      qCDebug(lcRecordLayout).noquote()
          << "view id" << QString::fromStdString(v.deviceId) << x << y << s << s;
    } else {
      // Also reached by the centre view's own thumbnail; its large rectangle stays in |out| and is
      // selected afterwards.
      removeFromMixer(v.deviceId);
    }
  }
}

// Fills the grid row by row with gaps of 0.005. In a 2 by 2 grid a cell measures (1 - 0.015) / 2 =
// 0.4925, and the third visible view gets column 0, row 1, at x 0.005 and y 0.5025. Returns false
// for a grid without rows or columns, which would otherwise divide by zero.
bool CRecordManager::galleryLayout(const RecordLayoutSource& src,
                                   std::vector<VideoInfo>& out) {
  if (src.galleryRows <= 0 || src.galleryCols <= 0) {
    qInfo().noquote() << "record failed,get null layout";
    return false;
  }
  const int rows = src.galleryRows;
  const int cols = src.galleryCols;
  const float h =
      QString::number((1 - (rows + 1) * 0.005) / rows, 'f', 4).toFloat();
  const float w =
      QString::number((1 - (cols + 1) * 0.005) / cols, 'f', 4).toFloat();
  int n = 0;
  for (const RecordLayoutView& v : src.views) {
    if (!v.visible) {
      removeFromMixer(v.deviceId);
      continue;
    }
    const int col = n % cols;
    const int row = n / cols;
    if (!v.deviceId.empty()) {
      const float x = float(col * 0.005 + 0.005 + col * w);
      const float y = float(row * 0.005 + 0.005 + row * h);
      out.push_back(record(v.deviceId, x, y, w, h));
      qCDebug(lcRecordLayout).noquote()
          << "view id" << QString::fromStdString(v.deviceId) << x << y << w << h;
    }
    // Counts visible views, including those without a device id, which keep an empty cell; hidden
    // views take none.
    ++n;
  }
  return true;
}
