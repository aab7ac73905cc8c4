/*
 * Runs local recorders on the room's stream session. The create, select and stop calls check their
 * arguments and the session, write to the local log, report to the room and forward to the
 * session, whose result they return. A recorder that feeds a StreamOut does so through a bridge,
 * kept by recorder id under a lock; the session gets a bare pointer to it, so the recorder must
 * stop before the bridge is erased. Init supplies room and session. UnInit, the destructor and a
 * change of session first stop the mix recorder and the bridged recorders, while the old session
 * is still held.
 */
#include "src/localrecorder/localrecordimp.h"

#include <sstream>

#include "src/audio/audiodeviceimp.h"
#include "src/audio/audioimp.h"
#include "src/localrecorder/recorder_sink_bridge.h"
#include "src/localrecorder/recorderimp.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/recorderstreamout.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

constexpr int kIllegalArgument = 1008;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;
// Level 2 marks the reports of ordinary calls, level 3 those of a selection that failed.
constexpr int kReportLevel = 2;
constexpr int kFailureReportLevel = 3;

const char kClass[] = "rtcimp::LocalRecordImp::";

// A path's last component: the reports leave the room's log without the
// folders of this machine.
std::string FileNameOf(const std::string& path) {
  // Both separators count on every platform: "C:\rec\a.mp4" and "/rec/a.mp4" give "a.mp4". A path
  // without a separator is returned whole, and one ending in a separator gives an empty name.
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LocalRecordImp::LocalRecordImp() {
  ModuleCallLog::Record("LocalRecordImp::LocalRecordImp");
  RTLOG(LS_INFO) << "rtcimp::LocalRecordImp::LocalRecordImp this=" << this;
}

LocalRecordImp::~LocalRecordImp() {
  ModuleCallLog::Record("LocalRecordImp::~LocalRecordImp");
  RTLOG(LS_INFO) << "rtcimp::LocalRecordImp::~LocalRecordImp this=" << this;
  // After UnInit this finds no session and no bridges, so only the mix recorder is told to stop
  // once more. Without an UnInit it does the full work, which is why the session is released last.
  StopOwnRecorders();
  m_mixRecorder = nullptr;
  m_streamSession = nullptr;
}

void LocalRecordImp::Init(RoomModuleHost* room,
                          rtcbase::scoped_refptr<StreamSession> streamSession,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("LocalRecordImp::Init");
  m_streamSession = streamSession;
  initRoomModule(room, workThread, signalThread);
}

void LocalRecordImp::UnInit() {
  ModuleCallLog::Record("LocalRecordImp::UnInit");
  // Comes first because it stops the recorders through m_streamSession, which the next line gives
  // up.
  StopOwnRecorders();
  m_streamSession = nullptr;
  uninitRoomModule();
}

void LocalRecordImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("LocalRecordImp::SetStreamSession");
  // The recorders made through this module live in the session they were
  // made in: they end with it, and their sinks are not handed on to the
  // next one.
  if (m_streamSession && m_streamSession != streamSession)
    StopOwnRecorders();
  // Assigned only after the stop: StopOwnRecorders works on m_streamSession, and with the new
  // session already in place the stop calls would miss the recorders of the old one. Passing the
  // current session again stops nothing.
  m_streamSession = streamSession;
}

// Returns |rv| untouched so that a check can log and leave in one statement. The line is a
// parameter because __LINE__ in here would name this function instead of the failed check.
int LocalRecordImp::Failed(const char* operation,
                           int line,
                           const char* check,
                           int rv) {
  RTLOG(LS_ERROR) << __FILE__ << ":" << line << ", " << kClass << operation
                  << " Failed: " << check;
  return rv;
}

// Without a room, as before Init, the text is dropped silently; the local log written by the
// callers does not depend on it.
void LocalRecordImp::Report(const std::string& text, int level) {
  if (m_room)
    m_room->createLogPduMsg(text, level, 0);
}

// Answers 1008 without a session, the same code as for an empty argument, so a caller cannot tell
// the two apart by the result; the logged line can.
int LocalRecordImp::CheckSession(const char* operation, int line) {
  if (!m_streamSession)
    return Failed(operation, line, "(RT_FAILED(rv))", kIllegalArgument);
  return 0;
}

int LocalRecordImp::createRecorder(const std::string& filePath,
                                   const std::string& recorderId,
                                   bool continueDecode) {
  if (filePath.empty())
    return Failed("createRecorder", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  if (int rv = CheckSession("createRecorder", __LINE__))
    return rv;
  // The full path goes to the local log only; the report below carries just the file name.
  RTLOG(LS_INFO) << kClass << "createRecorder:  filePath = " << filePath
                 << " ,recorderId = " << recorderId
                 << ",continueDecode=" << (continueDecode ? 1 : 0)
                 << " this=" << this;
  std::ostringstream report;
  report << kClass << "createRecorder: filePath = " << FileNameOf(filePath)
         << " ,recorderId = " << recorderId
         << ",continueDecode=" << (continueDecode ? 1 : 0);
  Report(report.str(), kReportLevel);
  std::string id = recorderId;
  return m_streamSession->createRecorder(filePath, id, continueDecode);
}

int LocalRecordImp::createRecorder(StreamOut* streamOut,
                                   const std::string& recorderId,
                                   bool continueDecode) {
  if (!streamOut)
    return Failed("createRecorder", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  if (int rv = CheckSession("createRecorder", __LINE__))
    return rv;
  std::ostringstream fields;
  fields << " streamOut = " << static_cast<const void*>(streamOut)
         << " ,recorderId = " << recorderId
         << ",continueDecode=" << (continueDecode ? 1 : 0);
  RTLOG(LS_INFO) << kClass << "createRecorder: " << fields.str()
                 << " this=" << this;
  Report(std::string(kClass) + "createRecorder:" + fields.str(), kReportLevel);

  std::string id = recorderId;
  // Held from the lookup until the bridge is stored. Otherwise two calls with the same id could
  // both find nothing, and the second would replace a bridge whose recorder is still using it.
  std::lock_guard<std::mutex> hold(m_bridgesLock);
  // A recorder that exists keeps its sink: the session answers 0 and makes
  // none, so the bridge it already has stays as it is.
  auto found = m_bridges.find(id);
  // The |streamOut| of this call is not used here: asking for "r1" again with another output
  // leaves "r1" writing to the first one.
  if (found != m_bridges.end())
    return m_streamSession->createRecorder(found->second.get(), id,
                                           continueDecode);
  std::unique_ptr<RecorderSinkBridge> bridge(
      new RecorderSinkBridge(streamOut));
  const int rv =
      m_streamSession->createRecorder(bridge.get(), id, continueDecode);
  // Stored only on success. On failure the unique_ptr deletes the bridge on return, and the map
  // keeps no entry for a recorder that was not made.
  if (rv == 0)
    m_bridges[id] = std::move(bridge);
  return rv;
}

int LocalRecordImp::selectVideo4Recorder(const std::string& recorderId,
                                         const std::string& deviceId) {
  if (recorderId.empty() || deviceId.empty())
    return Failed("selectVideo4Recorder", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  if (int rv = CheckSession("selectVideo4Recorder", __LINE__))
    return rv;
  std::ostringstream fields;
  fields << " recorderId = " << recorderId << " ,deviceId = " << deviceId;
  RTLOG(LS_INFO) << kClass << "selectVideo4Recorder: " << fields.str()
                 << " this=" << this;
  Report(std::string(kClass) + "selectVideo4Recorder:" + fields.str(),
         kReportLevel);
  // The media id needs the owner as well as the device, and the owner is derived from the device
  // id. Validity is checked after the report, so the room's log also shows a selection that is
  // then refused.
  const MediaId mediaId(getOwnerId(deviceId), deviceId, MediaId::kVideo);
  if (!mediaId.isValid())
    return Failed("selectVideo4Recorder", __LINE__, "!mediaId.isValid()",
                  kIllegalArgument);
  return m_streamSession->selectVideo4Recorder(recorderId, mediaId);
}

int LocalRecordImp::selectAudio4Recorder(const std::string& recorderId,
                                         const std::string& userId) {
  if (recorderId.empty() || userId.empty())
    return Failed("selectAudio4Recorder", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  if (int rv = CheckSession("selectAudio4Recorder", __LINE__))
    return rv;
  std::ostringstream fields;
  fields << " recorderId = " << recorderId << " ,userId = " << userId;
  // Either step may yield null, so the lookup goes link by link; a missing room, audio module or
  // device all end in 1015.
  AudioImp* audio = m_room ? m_room->getAudioImp() : nullptr;
  AudioDeviceImp* device = audio ? audio->getAudioDeviceImp() : nullptr;
  if (!device) {
    const std::string text = "wrong status, cann't select. recorderId = " +
                             recorderId + " ,userId = " + userId;
    Failed("selectAudio4Recorder", __LINE__, text.c_str(), kWrongStatus);
    Report(text, kFailureReportLevel);
    return kWrongStatus;
  }
  RTLOG(LS_INFO) << kClass << "selectAudio4Recorder: " << fields.str()
                 << " this=" << this;
  Report(std::string(kClass) + "selectAudio4Recorder:" + fields.str(),
         kReportLevel);
  std::string microphoneId;
  // The own microphone is not among the remote ones, so it is asked for separately. For another
  // user the first microphone, index 0, is taken, and an empty id means there is none: 1011.
  if (userId == getSelfUserId()) {
    microphoneId = device->getRecordingMicrophone().id;
  } else {
    const vexo::nyx::Microphone remote = device->GetRemoteMicrophone(userId, 0);
    if (remote.id.empty()) {
      const std::string text = " Not found audio device ,recorderId = " +
                               recorderId + " ,userId = " + userId;
      Failed("selectAudio4Recorder", __LINE__, text.c_str(), kNotFound);
      Report(text, kFailureReportLevel);
      return kNotFound;
    }
    microphoneId = remote.id;
  }
  // Also catches an own microphone without an id, if MediaId holds that to be invalid; that branch
  // has no check of its own.
  const MediaId mediaId(userId, microphoneId, MediaId::kAudio);
  if (!mediaId.isValid())
    return Failed("selectAudio4Recorder", __LINE__, "!mediaId.isValid()",
                  kIllegalArgument);
  return m_streamSession->selectAudio4Recorder(recorderId, mediaId);
}

// Takes no user and looks up no microphone, so unlike selectAudio4Recorder it does not ask for the
// audio device first; the choice of sources is left to the session.
int LocalRecordImp::selectAllAudio4Recorder(const std::string& recorderId) {
  if (recorderId.empty())
    return Failed("selectAllAudio4Recorder", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  if (int rv = CheckSession("selectAllAudio4Recorder", __LINE__))
    return rv;
  const std::string fields = " ,recorderId = " + recorderId;
  RTLOG(LS_INFO) << kClass << "selectAllAudio4Recorder: " << fields
                 << " this=" << this;
  Report(std::string(kClass) + "selectAllAudio4Recorder:" + fields,
         kReportLevel);
  return m_streamSession->selectAllAudio4Recorder(recorderId);
}

int LocalRecordImp::selectAllAudioWithoutMe4Recorder(
    const std::string& recorderId) {
  if (recorderId.empty())
    return Failed("selectAllAudioWithoutMe4Recorder", __LINE__,
                  "(RT_FAILED(rv))", kIllegalArgument);
  if (int rv = CheckSession("selectAllAudioWithoutMe4Recorder", __LINE__))
    return rv;
  const std::string fields = " ,recorderId = " + recorderId;
  RTLOG(LS_INFO) << kClass << "selectAllAudioWithoutMe4Recorder: " << fields
                 << " this=" << this;
  Report(std::string(kClass) + "selectAllAudioWithoutMe4Recorder:" + fields,
         kReportLevel);
  return m_streamSession->selectAllAudioWithoutMe4Recorder(recorderId);
}

int LocalRecordImp::stopRecorder(const std::string& recorderId) {
  if (recorderId.empty())
    return Failed("stopRecorder", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  if (int rv = CheckSession("stopRecorder", __LINE__))
    return rv;
  const std::string fields = " ,recorderId = " + recorderId;
  RTLOG(LS_INFO) << kClass << "stopRecorder: " << fields << " this=" << this;
  Report(std::string(kClass) + "stopRecorder:" + fields, kReportLevel);
  const int rv = m_streamSession->stopRecorder(recorderId);
  // Once stopped, the recorder calls its sink no more.
  DropBridge(recorderId);
  return rv;
}

int LocalRecordImp::stopRecorderAll() {
  if (int rv = CheckSession("stopRecorderAll", __LINE__))
    return rv;
  RTLOG(LS_INFO) << kClass << "stopRecorderAll: "
                 << " this=" << this;
  Report(std::string(kClass) + "stopRecorderAll:", kReportLevel);
  const int rv = m_streamSession->stopRecorderAll();
  // After a failure some recorders may still be running and writing to their bridges, so these are
  // kept until a later stop or the end of the session.
  if (rv == 0)
    DropBridges();
  return rv;
}

// Created on first use and then shared by all callers. The module keeps its own reference until
// its destructor, and the caller gets a bare pointer without an added reference.
vexo::nyx::IMixRecorder* LocalRecordImp::getMixRecorder() {
  if (!m_mixRecorder)
    m_mixRecorder = new rtcbase::RefCountedObject<MixRecorderImp>(this);
  return m_mixRecorder.get();
}

void LocalRecordImp::StopOwnRecorders() {
  // The mix recorder's file ends with the room; its recorders stop while
  // the session is still here.
  if (m_mixRecorder)
    m_mixRecorder->stop();
  // A recorder still handing frames to a bridge must stop before the
  // bridge goes.
  std::lock_guard<std::mutex> hold(m_bridgesLock);
  if (m_streamSession) {
    // Calls the session directly, not this class's stopRecorder: that one takes m_bridgesLock
    // again in DropBridge, and a std::mutex locked twice by one thread would hang.
    for (auto& bridge : m_bridges)
      m_streamSession->stopRecorder(bridge.first);
  }
  // Runs without a session too; a repeated call then finds an empty map and does nothing.
  m_bridges.clear();
}

// An id without a bridge, such as that of a recorder writing to a file, is no error: erase then
// removes nothing.
void LocalRecordImp::DropBridge(const std::string& recorderId) {
  std::lock_guard<std::mutex> hold(m_bridgesLock);
  m_bridges.erase(recorderId);
}

// Only deletes the bridges and stops no recorder, so the caller must have stopped them all
// beforehand.
void LocalRecordImp::DropBridges() {
  std::lock_guard<std::mutex> hold(m_bridgesLock);
  m_bridges.clear();
}

}  // namespace rtcimp
