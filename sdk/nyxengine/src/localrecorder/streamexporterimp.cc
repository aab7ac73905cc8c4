/*
 * Takes the application's calls for a room's recordings and livecasts, checks them and hands them
 * to one of two keepers: m_local for the exporters made by the createLocal calls, m_serve for
 * those made by the createServer calls. A creation builds an ExporterItem and gives it to its
 * keeper; later calls carry just the exporter's id, from which exporterOf finds the keeper again.
 * Messages from the server go to m_serve, while requests, delayed tasks and results pass back out
 * through this object. The stream session and the listener are shared between threads under
 * m_stateLock. Init comes before use, and UnInit stops the exporters before it lets go of the
 * room.
 */
#include "src/localrecorder/streamexporterimp.h"

#include <sys/stat.h>

#include <algorithm>

#include "mediacrate/kvf.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/audioimp.h"
#include "src/livecast/rtmppusher.h"
#include "src/localrecorder/exporter_log.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

constexpr int kNotImplemented = 1004;

// Evaluates the expression once and, when it is not 0, logs and returns that code from the
// enclosing function. It therefore fits only functions that return int; getVideoMixer, which
// returns a pointer, spells its checks out. The do-while makes it one statement, usable under an
// if without braces.
#define RETURN_IF_FAILED(expression)          \
  do {                                        \
    const int rv_ = (expression);             \
    if (rv_ != 0) {                           \
      EXPORTER_LOG_FAILED("(RT_FAILED(rv))"); \
      return rv_;                             \
    }                                         \
  } while (0)

}  // namespace

int IsValidRtmpUrl(const std::string& url) {
  const std::string trimmed = rtcbase::string_trim(url);
  if (InputStringArgValid(trimmed) != 0)
    return kIllegalArgument;
  // A text shorter than the seven characters of the prefix compares as different and does not
  // throw, since position 0 is valid in every string.
  return trimmed.compare(0, 7, "rtmp://") == 0 ? 0 : kIllegalArgument;
}

// With |directory| set, the folder the file goes into must exist on this machine. The server calls
// pass false, because their path is not one of this machine; for them a valid, non-empty text is
// enough.
int IsValidFilePath(const std::string& path, bool directory) {
  std::string trimmed = rtcbase::string_trim(path);
  if (InputStringArgValid(trimmed) != 0)
    return kIllegalArgument;
  if (!directory)
    return 0;
  // The file itself need not exist yet; the folder it goes into must.
  std::replace(trimmed.begin(), trimmed.end(), '\\', '/');
  // Three cases: "a.kvf" has no slash and means the current folder; "/a.kvf" has it at 0, where
  // cutting would leave an empty name, so the root is named outright; "C:\rec\a.kvf", its slashes
  // already turned, is cut at 6 and gives "C:/rec".
  const std::string::size_type cut = trimmed.rfind('/');
  std::string folder = ".";
  if (cut == 0)
    folder = "/";
  else if (cut != std::string::npos)
    folder = trimmed.substr(0, cut);
  // A plain file with the folder's name fails as well, since existing is not enough; a link to a
  // folder passes, because stat follows links.
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return kIllegalArgument;
  return 0;
}

// Both keepers receive this object while it is still being constructed, so their constructors may
// keep the pointer but must not call back through it.
StreamExporterImp::StreamExporterImp() : m_local(this), m_serve(this, this) {
  ModuleCallLog::Record("StreamExporterImp::StreamExporterImp");
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::StreamExporterImp this="
                 << this;
}

StreamExporterImp::~StreamExporterImp() {
  ModuleCallLog::Record("StreamExporterImp::~StreamExporterImp");
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::~StreamExporterImp this="
                 << this;
  // No delayed update may run into the exporters once they are gone.
  uninitModule();
}

// The session is stored before the room module is initialized, so it is already there when that
// starts to work. The lock is released first and is not held across the base's initialization.
void StreamExporterImp::Init(
    RoomModuleHost* room,
    rtcbase::scoped_refptr<StreamSession> streamSession,
    rtcbase::RtThread* workThread,
    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("StreamExporterImp::Init");
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_streamSession = streamSession;
  }
  initRoomModule(room, workThread, signalThread);
}

// The order is essential. The exporters are stopped while the session, the listener and the room
// are all still in place, so the destroy requests can go out and results can be reported; only
// then are the references dropped and the room module taken down.
void StreamExporterImp::UnInit() {
  ModuleCallLog::Record("StreamExporterImp::UnInit");
  // Recordings end with the room: the server hears of each while the room
  // can still send.
  stopExporterAll();
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_streamSession = nullptr;
    m_listener = nullptr;
  }
  uninitRoomModule();
}

// Everything that arrives goes to m_serve; the local exporters take no part in the exchange with
// the server.
void StreamExporterImp::DispatchData(int type,
                                     int priority,
                                     int srcNodeId,
                                     int dstNodeId,
                                     const std::string& body) {
  ModuleCallLog::Record("StreamExporterImp::DispatchData " +
                        std::to_string(type));
  m_serve.DispatchData(type, priority, srcNodeId, dstNodeId, body);
}

void StreamExporterImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("StreamExporterImp::SetStreamSession");
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_streamSession = streamSession;
}

// The lock covers just the reading of the pointer, and the caller gets no reference of its own:
// the session is sure to live only as long as m_streamSession holds it. The calls in this file use
// the result merely to test for null.
StreamSession* StreamExporterImp::streamSession() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_streamSession.get();
}

std::string StreamExporterImp::getExporterRoomId() {
  return m_room ? m_room->getRoomId() : std::string();
}

// The base has to be named here; an unqualified call would find this same method and recurse
// without end.
std::string StreamExporterImp::getSelfUserId() {
  return RoomModuleInternal<vexo::nyx::IMStreamExporter>::getSelfUserId();
}

// The user's own microphone comes from the recording side, anyone else's from the list of remote
// ones. Without a room, its audio module or the device module the answer is an empty id, which
// callers have to expect.
std::string StreamExporterImp::getUserMicrophoneId(const std::string& userId) {
  AudioImp* audio = m_room ? m_room->getAudioImp() : nullptr;
  AudioDeviceImp* device = audio ? audio->getAudioDeviceImp() : nullptr;
  if (!device)
    return std::string();
  if (userId == getSelfUserId())
    return device->getRecordingMicrophone().id;
  return device->GetRemoteMicrophone(userId, 0).id;
}

int StreamExporterImp::sendServeRequest(int type, const std::string& body) {
  return SendData(type, 0, getSelfNodeId(), 0, body);
}

// Runs the task on the work thread after the delay. Without a thread or an invoker the task is
// dropped and the caller is not told, so nothing may depend on it having run.
void StreamExporterImp::postServeTask(int delayMs, std::function<void()> task) {
  rtcbase::RtThread* thread = workThread();
  if (!thread || !m_invoker)
    return;
  m_invoker->InvokeAsyncDelay<void>(delayMs, thread, task);
}

// The listener is copied under the lock and called outside it. It may thus call setListener or
// start another exporter, both of which take m_stateLock, a mutex that cannot be locked twice by
// one thread. The price is that a replaced listener may still receive a result that was already on
// its way.
void StreamExporterImp::notifyResult(const std::string& eId,
                                     int result,
                                     const std::string& msg) {
  ResultListener listener;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    listener = m_listener;
  }
  if (listener)
    listener(eId, result, msg);
}

// An empty listener is allowed and turns the results off, as notifyResult tests it before the
// call.
void StreamExporterImp::setListener(ResultListener listener) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_listener = listener;
}

// Never returns null. An id that m_local does not have goes to m_serve, so unknown and already
// stopped ids are answered there and the callers need no check of their own.
ExporterBase* StreamExporterImp::exporterOf(const std::string& eId) {
  if (m_local.hasItem(eId))
    return &m_local;
  return &m_serve;
}

// |eId| is passed on by reference, so the id of the new exporter can come back through it. Once
// made, the item is handed over with the call: nothing here frees it, whatever createExporter
// answers.
int StreamExporterImp::createLocal(int type,
                                   std::string& eId,
                                   const std::string& dest,
                                   const ViewInfo& view) {
  ExporterItem* item = ExporterItem::createExporter(type, eId, dest);
  if (!item) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  return m_local.createExporter(item, view);
}

// Like createLocal, but the outcome arrives later through |cb|. If no item can be made, the return
// value alone reports it and |cb| is not called.
int StreamExporterImp::createServe(int type,
                                   std::string& eId,
                                   const std::string& dest,
                                   const ViewInfo& view,
                                   CreateCallback cb) {
  ExporterItem* item = ExporterItem::createExporter(type, eId, dest);
  if (!item) {
    EXPORTER_LOG_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  return m_serve.createExporter(item, view, cb);
}

int StreamExporterImp::createLocalRecorder(std::string& eId,
                                           const std::string& filePath,
                                           const ViewInfo& view) {
  // Works on a copy, because the path is normalized in place; the normalized form is what gets
  // logged and recorded to.
  std::string path = filePath;
  vexo::normalizePathname(path, false);
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::createLocalRecorder eId="
                 << eId << " filePath=" << path << " this=" << this;
  return createLocal(vexo::nyx::et_local_recorder, eId, path, view);
}

int StreamExporterImp::createLocalRealtimeRecorder(std::string& eId,
                                                   StreamOut* out,
                                                   const ViewInfo& /*view*/) {
  RETURN_IF_FAILED(InputPointArgValid(out));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  RTLOG(LS_INFO)
      << "rtcimp::StreamExporterImp::createLocalRealtimeRecorder eId=" << eId
      << " streamOut=" << static_cast<const void*>(out) << " this=" << this
      << " function is not implemented";
  return kNotImplemented;
}

int StreamExporterImp::createLocalRealtimeRecorder(std::string& eId,
                                                   const std::string& filePath,
                                                   const ViewInfo& view) {
  // This file is written on this machine, so a missing folder is refused here, before an item
  // exists.
  RETURN_IF_FAILED(IsValidFilePath(filePath, true));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  RTLOG(LS_INFO)
      << "rtcimp::StreamExporterImp::createLocalRealtimeRecorder eId=" << eId
      << " filePath=" << filePath << " this=" << this;
  return createLocal(vexo::nyx::et_local_realtime_recorder, eId, filePath,
                     view);
}

int StreamExporterImp::createLocalLivecast(std::string& eId,
                                           const std::string& pushUrl,
                                           const ViewInfo& view) {
  RETURN_IF_FAILED(IsValidRtmpUrl(pushUrl));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  // The push address is masked for the log, since such addresses commonly carry the stream key;
  // the exporter itself receives it in full.
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::createLocalLivecast eId="
                 << eId << " pushUrl=" << MaskRtmpUrl(pushUrl) << " this=" << this;
  return createLocal(vexo::nyx::et_local_livecast, eId, pushUrl, view);
}

int StreamExporterImp::createServerRecorder(std::string& eId,
                                            const std::string& filePath,
                                            const ViewInfo& view,
                                            CreateCallback cb) {
  // The path is meant for the server, so its folder is not looked for on this machine.
  RETURN_IF_FAILED(IsValidFilePath(filePath, false));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::createServerRecorder eId="
                 << eId << " filePath=" << filePath << " this=" << this;
  return createServe(vexo::nyx::et_server_recorder, eId, filePath, view, cb);
}

int StreamExporterImp::createServerRealtimeRecorder(
    std::string& eId,
    const std::string& filePath,
    const ViewInfo& view,
    CreateCallback cb) {
  RETURN_IF_FAILED(IsValidFilePath(filePath, false));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  RTLOG(LS_INFO)
      << "rtcimp::StreamExporterImp::createServerRealtimeRecorder eId=" << eId
      << " filePath=" << filePath << " this=" << this;
  return createServe(vexo::nyx::et_server_realtime_recorder, eId, filePath,
                     view, cb);
}

// Address and session are checked before anything is created, so a refused call returns its code
// and leaves |cb| uncalled. An accepted one returns first, and the server's answer, with the play
// addresses, comes through |cb|.
int StreamExporterImp::createServerLivecast(std::string& eId,
                                            const std::string& pushUrl,
                                            const std::string& name,
                                            const ViewInfo& view,
                                            CreateCallback cb) {
  RETURN_IF_FAILED(IsValidRtmpUrl(pushUrl));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::createServerLivecast eId="
                 << eId << " pushUrl=" << MaskRtmpUrl(pushUrl) << " name=" << name
                 << " this=" << this;
  return createServe(vexo::nyx::et_server_livecast, eId, pushUrl, view, cb);
}

// Goes straight to m_serve without asking exporterOf, so this call does not reach local exporters.
// It requires a stream session, not a working room as the calls below do.
int StreamExporterImp::updateExporterInfo(const std::string& eId,
                                          const std::string& appData) {
  RETURN_IF_FAILED(InputStringArgValid(eId));
  RETURN_IF_FAILED(InputPointArgValid(streamSession()));
  return m_serve.updateInfo(eId, appData);
}

// The calls from here on share one pattern: the room must be working, the texts must be valid,
// then the keeper of the id does the work. The first failure decides the code, so with no working
// room an empty id is reported as the room's error.
int StreamExporterImp::selectAudio4Exporter(const std::string& eId,
                                            const std::string& audioUserId) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId, audioUserId));
  return exporterOf(eId)->selectAudio(eId, audioUserId);
}

int StreamExporterImp::selectSingleVideo4Exporter(
    const std::string& eId,
    const std::string& singleVideo) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId, singleVideo));
  return exporterOf(eId)->selectSingleVideo(eId, singleVideo);
}

// Only the id is checked here; the list goes on as it is, even when empty.
int StreamExporterImp::selectMixedVideos4Exporter(
    const std::string& eId,
    const std::vector<VideoInfo>& mixedVideos) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId));
  return exporterOf(eId)->selectMixedVideos(eId, mixedVideos);
}

// Null can mean that the room is not working, that the id is invalid or that the keeper has no
// mixer for it; only the first two are logged here.
vexo::nyx::IVideoMixer* StreamExporterImp::getVideoMixer(
    const std::string& eId) {
  if (isRoomWorking() != 0) {
    EXPORTER_LOG_FAILED("isRoomWorking()");
    return nullptr;
  }
  if (InputStringArgValid(eId) != 0) {
    EXPORTER_LOG_FAILED("InputStringArgValid(eId)");
    return nullptr;
  }
  return exporterOf(eId)->getVideoMixer(eId);
}

int StreamExporterImp::pauseResume(const std::string& eId, bool isResume) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId));
  return exporterOf(eId)->pauseResume(eId, isResume);
}

// Refused once the room no longer works, which is why the teardown uses stopExporterAll instead.
int StreamExporterImp::stopExporter(const std::string& eId) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId));
  return exporterOf(eId)->stopItem(eId);
}

// Has no check of the room's state, so UnInit can call it at any time. The counts are logged
// first, as stopping changes them. The answer is always 0: a single exporter that fails to stop is
// not reported.
int StreamExporterImp::stopExporterAll() {
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::stopExporterAll records local:"
                 << m_local.itemCount() << " serve:" << m_serve.itemCount();
  m_local.stopAll();
  m_serve.stopAll();
  return 0;
}

int StreamExporterImp::getExporterInfo(const std::string& eId) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId));
  return exporterOf(eId)->findItem(eId);
}

int StreamExporterImp::findExporterInfos(uint32_t& callId,
                                         uint32_t begindex,
                                         uint32_t ncount,
                                         const std::string& filter) {
  RETURN_IF_FAILED(isRoomWorking());
  RTLOG(LS_INFO) << "rtcimp::StreamExporterImp::findExporterInfos callId="
                 << callId << ",begindex=" << begindex << ",ncount=" << ncount
                 << ",filter=" << filter;
  return kNotImplemented;
}

int StreamExporterImp::deleteExporter(const std::string& eId) {
  RETURN_IF_FAILED(isRoomWorking());
  RETURN_IF_FAILED(InputStringArgValid(eId));
  return exporterOf(eId)->deleteItem(eId);
}

// Searches m_local alone and checks neither room nor id, so unlike getVideoMixer it does not lead
// to the mixer of a server exporter.
vexo::nyx::IVideoMixer* StreamExporterImp::getLocalVideoMixer(
    std::string eId) {
  return m_local.findById(eId);
}

}  // namespace rtcimp
