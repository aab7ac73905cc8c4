#pragma once

// The meeting's recording: one recording at a time, of one of three kinds
// (0 the local screen through the SDK's screen recorder, 1 the mixed room
// into a local ".kvf" file, 2 the mixed room pushed to the cloud), its file
// and folder names, and the mixed picture's layout kept in step with the
// video page. GUI thread, except the cloud creation's callback, which only
// emits sig_cloudRecord_result.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "nyx/nyx_common.h"
#include "nyx/nyx_stream_exporter.h"
#include "nyx/nyx_types.h"

class CSettingManager;
struct RecordLayoutSource;

using Result = vexo::nyx::Result;
class RoomWindowFace;

class ScreenRecorderFace;

// The room id as it goes into a folder name: only [A-Za-z0-9_-] is kept.
QString recordFolderRoomId(const QString& roomId);
// The stored audio kind of a screen recording: 0 none, 1 all, 2 self,
// 3 others; any other value counts as 1 (with a warning).
int recordAudioType(int stored);
// The audio word of a file name for a kind of recordAudioType.
QString recordAudioWord(int type);
// The audio the recorder records: with the microphone off, self becomes
// none and all becomes others.
int recordedAudioFor(int type, bool microphoneOn);
// The file of a recording under the record folder |base|: kind 0 a screen
// recording started at |now| (audio |audioType|, ".mp3" when |audioOnly|),
// kind 1 a mix recording of the meeting window opened at |opened|.
// |folder| receives the file's folder. Makes nothing.
QString recordFilePath(int kind,
                       const QString& base,
                       const QString& roomId,
                       const QDateTime& now,
                       const QDateTime& opened,
                       int audioType,
                       bool audioOnly,
                       QString* folder);

// What the manager is built from; unset members take the client's own.
struct RecordManagerParts {
  CSettingManager* settings = nullptr;  // CSettingManager::instance()
  std::function<QDateTime()> clock;     // QDateTime::currentDateTime
  // The screen recorder (not owned); unset, the manager makes the SDK's
  // in its constructor and releases it in its destructor.
  ScreenRecorderFace* screenRecorder = nullptr;
  // Where the cloud recording is pushed when "setting/cloudRecordUrl" is
  // empty.
  QString defaultCloudHost = "rtmp://127.0.0.1";
};

class CRecordManager : public QObject {
  Q_OBJECT

 public:
  CRecordManager(RoomWindowFace* room,
                 RecordManagerParts parts = RecordManagerParts());
  ~CRecordManager() override;

  void attachToMixRecord(const vexo::DeviceId& dId);
  void detachFromMixRecord(const vexo::DeviceId& dId);
  void resetRecordLayout();
  bool isRecording() const;
  void updateRecordedAudio(bool microphoneOn);
  QString getMixRecordFolder() const { return mixFolder_; }
  void markInterrupted();
  void stopRecordIfActive();
  // The path of a new recording of |kind| (0 screen, 1 mix), its folder
  // made; empty when the folder cannot be made.
  QString makeRecordPath(int kind);

  // The kind of the last start, the running exporter's id, the running
  // screen file, and whether a cloud start awaits its answer.
  int kind() const { return kind_; }
  const vexo::String& exporterId() const { return exporterId_; }
  QString screenFile() const { return screenFile_; }
  bool isInterrupted() const { return interrupted_; }
  bool isCloudStarting() const { return cloudStarting_; }
  // The record folder B: the setting's folder, else custom/Recboxs of the
  // data root; made (last level) when missing and written back.
  QString recordFolder();

 Q_SIGNALS:
  void sig_cloudRecord_result(Result result, vexo::String exporterId);

 public Q_SLOTS:
  void slot_startRecord();
  void slot_pauseRecord();
  void slot_restoreRecord();
  void slot_stopRecord();
  void slot_CloudRecordResult(Result result, vexo::String exporterId);

 private:
  struct CallbackGate;

  void startScreenRecord();
  void startMixRecord();
  void startCloudRecord();
  void pauseExporter();
  void failCloudStart();
  void centreLayout(const RecordLayoutSource& src,
                    std::vector<vexo::nyx::IMStreamExporter::VideoInfo>& out);
  bool galleryLayout(const RecordLayoutSource& src,
                     std::vector<vexo::nyx::IMStreamExporter::VideoInfo>& out);
  vexo::nyx::IMStreamExporter::ViewInfo videoParameters() const;
  QString cloudRecordUrl() const;
  void removeFromMixer(const std::string& deviceId);

  RoomWindowFace* const room_;
  CSettingManager* const settings_;
  RecordManagerParts parts_;
  bool interrupted_ = false;
  const QDateTime openingTime_;
  QString screenFile_;
  QString mixFolder_;
  int kind_ = 1;
  std::unique_ptr<ScreenRecorderFace> ownRecorder_;
  ScreenRecorderFace* screenRecorder_ = nullptr;
  vexo::nyx::IMStreamExporter* exporter_ = nullptr;
  vexo::String exporterId_;
  bool cloudStarting_ = false;
  std::shared_ptr<CallbackGate> gate_;
  // The last layout handed to the exporter, reused between calls.
  std::vector<vexo::nyx::IMStreamExporter::VideoInfo> layout_;
};
