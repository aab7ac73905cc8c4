/*
 * Carries out the video calls of a joined room: preview and publishing of own cameras,
 * subscription to other participants' cameras, renders, the mixer, and the room's quality
 * requests. A call of the application typically checks the room and its arguments, looks up the
 * camera record in the camera device, and passes a MediaId to the stream session. The session
 * answers later through the on...Result and on...Notify methods, which update the records and post
 * events to the listener on the signal thread. Messages of other participants enter through
 * DispatchData and end in the same records and events. The recursive m_lock guards the held
 * session, the listener, the publish records and the waiting quality request. Init has to come
 * first, as it supplies the camera device, the session, the room and the threads.
 */
#include "src/video/videoimp.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_fourcc.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxconvert.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"
#include "src/video/cameradeviceimp.h"

namespace rtcimp {

namespace {

using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;
using vexo::nyx::PublishVideoOptions;
using vexo::nyx::VideoDeviceOptions;
using vexo::nyx::VideoQuality;

// Prefix of log lines whose operation name is passed in, so that a shared helper logs under the
// name of the method that called it.
const char kClass[] = "rtcimp::VideoImp::";

// The code for a missing session differs by call: setVideoBitrate, the subscribe calls and the
// unpublish path give this one, while preview, publish, render and mixer calls give kWrongStatus.
// A caller that tests for a lost session has to know both.
constexpr int kPointerIsNull = 1005;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;
constexpr int kNotSupportResolution = 1028;
// The camera is at the asked quality step already.
constexpr int kAlreadyAtQuality = 1003;
// Quality requests are gathered for this long before the newest one is handled. Requests at 0, 300
// and 900 ms lead to one handling at about 1000 ms, with the body of the third.
constexpr int kModifyResourceDelayMs = 1000;

// The two bits that UpdateUserCameraStatus combines. They do not overlap: a participant with a
// camera on record and one published gets 0x30000000, one whose cameras are all idle gets
// 0x20000000.
constexpr uint32_t kHasCameraBit = 0x20000000u;
constexpr uint32_t kCameraPublishedBit = 0x10000000u;

// Reads one engine option. Without an engine the fallback comes back unchanged, and so it does
// when getOption leaves the value alone, since its result is not looked at. A T* is passed on, so
// T has to be the type getOption expects for that option.
template <typename T>
T EngineOption(vexo::nyx::EngineOption option, T fallback) {
  T value = fallback;
  if (NYXEngineImp* engine = NYXEngineImp::existing())
    engine->getOption(option, &value);
  return value;
}

// Gives an address as text for lines that are built as strings, because those also go to the
// room's log through Action and not only to the log stream.
std::string Pointer(const void* pointer) {
  std::ostringstream text;
  text << pointer;
  return text.str();
}

// The failure line of an entry check or argument check.
int Failed(const char* operation, int rv) {
  RTLOG(LS_ERROR) << kClass << operation << ": Failed: (RT_FAILED(rv)) rv="
                  << rv;
  // The code comes back unchanged, so an entry check can log and leave in one statement.
  return rv;
}

// Types other than front and back travel as unknown. Received records go the other way through
// toCameraType in RemoteCameraRecord.
room_pdu::CameraType ProtocolCameraType(int32_t type) {
  if (type == vexo::nyx::ct_front)
    return room_pdu::front;
  if (type == vexo::nyx::ct_back)
    return room_pdu::back;
  return room_pdu::unknown;
}

}  // namespace

// The front/back mode is read from the engine once, here, and only tested afterwards; changing the
// option later does not reach an existing object. In this mode the default camera is the one that
// is previewed and published, so choosing another one moves the default.
VideoImp::VideoImp()
    : m_isfrontback(EngineOption(vexo::nyx::eo_camera_front_back, false)) {
  ModuleCallLog::Record("VideoImp::VideoImp");
  RTLOG_F(LS_INFO) << " isfrontback:" << m_isfrontback;
}

// The listener goes first, so that a session report arriving during the teardown finds nobody to
// post to. The session then loses its sink, and only after that are the publish records cleared,
// as a late report could still write one.
VideoImp::~VideoImp() {
  ModuleCallLog::Record("VideoImp::~VideoImp");
  RTLOG_F(LS_INFO) << static_cast<const void*>(this);
  {
    // This scope ends before DropStreamSession, because the call into the session has to be made
    // without the module lock; HoldStreamSession tells why.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  DropStreamSession();
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_publishInfos.clear();
}

// --- binding
// -----------------------------------------------------------------

void VideoImp::Init(RoomModuleHost* room,
                    rtcbase::scoped_refptr<StreamSession> streamSession,
                    CameraDeviceImp* cameraDeviceImp,
                    rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("VideoImp::Init");
  // Set before the session gets this module as its sink: reports read the camera records, and one
  // that came earlier would find no camera device and be handled only in part. The pointer is kept
  // as it is and not deleted here.
  m_cameraDeviceImp = cameraDeviceImp;
  HoldStreamSession(streamSession);
  initRoomModule(room, workThread, signalThread);
}

// Undoes Init in reverse: the session stops reporting before the room and the threads are given
// up, since its reports use both.
void VideoImp::UnInit() {
  ModuleCallLog::Record("VideoImp::UnInit");
  DropStreamSession();
  uninitRoomModule();
}

// Takes the sink away from the held session and leaves none. A second call does nothing, as there
// is no previous session left; UnInit followed by the destructor relies on that.
void VideoImp::DropStreamSession() {
  HoldStreamSession(nullptr);
}

// Returns a counted reference taken under the lock. A caller can go on using it after the lock is
// released, even if HoldStreamSession swaps the session meanwhile. Take it once per operation,
// test it for null and keep that copy; a second call might give another session.
rtcbase::scoped_refptr<StreamSession> VideoImp::Session() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_streamSession;
}

// Changes the session of a module that is already bound; room, threads and camera device stay as
// Init set them.
void VideoImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("VideoImp::SetStreamSession");
  HoldStreamSession(streamSession);
}

// Swaps the held session and moves the sink with it. Null only detaches the old session; the
// session already held keeps its sink and is simply given it again. The local reference keeps the
// old session alive until its sink is removed, even when the module held the last one.
void VideoImp::HoldStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  rtcbase::scoped_refptr<StreamSession> previous;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    previous = m_streamSession;
    m_streamSession = streamSession;
  }
  // Outside the module lock: the session reports to the sink under its
  // own lock, and the sink takes the module lock. The session given up
  // must not report to this module any more, as it may outlive it.
  if (previous && previous != streamSession)
    previous->setVideoSink(nullptr);
  if (streamSession)
    streamSession->setVideoSink(this);
}

vexo::nyx::ICameraDevice* VideoImp::getCameraDevice() {
  return m_cameraDeviceImp;
}

// --- helpers
// -----------------------------------------------------------------

void VideoImp::Action(const char* operation,
                      const std::string& text,
                      int level) {
  // Without a room the text is dropped here; callers that also want it in the local log write it
  // there themselves. The levels used in the calls below are 2 for the normal course and 3 for a
  // refused or failed operation.
  if (m_room)
    m_room->createLogPduMsg(kClass + std::string(operation) + ":" + text, level,
                            0);
}

// Full id of an own device. The room builds it when there is one; otherwise the own user id is put
// in front, so user u1 and cam give u1_cam. Unlike FullDeviceId, this fallback does not look for a
// prefix that is already there.
std::string VideoImp::FullOwnDeviceId(const std::string& deviceId) {
  if (RoomModuleHost* room = m_room)
    return room->getFullDeviceId(deviceId);
  return getSelfUserId() + "_" + deviceId;
}

// Names an own camera to the session. The id goes in as given, without the step through
// toCompatibleId that MediaOfDevice takes, and the owner is the own user whatever the id says.
MediaId VideoImp::OwnMedia(const std::string& deviceId) {
  return MediaId(getSelfUserId(), deviceId, MediaId::kVideo);
}

// Builds the announcement of an own camera. The status is init whatever the record holds: the
// receiving side does not keep it either, but asks its own session in HandleAddCamera. The result
// is always true.
bool VideoImp::BuildAddWebcamMsg(const Camera& camera, std::string& body) {
  room_pdu::AddWebcamMsg message;
  message.set_node_id(getSelfNodeId());
  room_pdu::Webcam* webcam = message.mutable_webcam();
  webcam->set_id(camera.id);
  webcam->set_name(camera.name);
  webcam->set_status(room_pdu::init);
  webcam->set_type(room_pdu::Video);
  webcam->set_level(camera.level);
  webcam->set_description(camera.description);
  webcam->set_ctype(ProtocolCameraType(camera.type));
  body = room_pdu::SerializeBody(message);
  return true;
}

void VideoImp::SendAddWebcam(const Camera& camera) {
  std::string body;
  BuildAddWebcamMsg(camera, body);
  SendData(room_pdu::ADD_WEBCAM_MSG, 0, getSelfNodeId(), 0, body);
}

// Copies the record under the lock, so the caller works on a snapshot that later changes do not
// touch. Without a record, info keeps what it held, so callers can pass one already filled with
// defaults.
bool VideoImp::GetPublishInfo(const std::string& deviceId, PublishInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  auto it = m_publishInfos.find(deviceId);
  if (it == m_publishInfos.end())
    return false;
  info = it->second;
  return true;
}

// Turns a level of the room protocol into a quality step: 4 and above are high, 3 is normal, and 2
// or less, zero and negative values included, is low. For 2, 3 and 4 it undoes toVideoLevel.
VideoQuality VideoImp::toVideoQuality(int level) {
  if (level > 3)
    return vexo::nyx::quality_high;
  if (level == 3)
    return vexo::nyx::quality_normal;
  return vexo::nyx::quality_low;
}

// Gives 4 for high, 3 for normal and 2 for anything else, so a value outside the enumeration
// counts as low.
int VideoImp::toVideoLevel(VideoQuality quality) {
  if (quality == vexo::nyx::quality_high)
    return 4;
  if (quality == vexo::nyx::quality_normal)
    return 3;
  return 2;
}

// --- listener and bit rate
// ---------------------------------------------------

int VideoImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "video m_listener=" << static_cast<void*>(m_listener)
                   << ",listener=" << static_cast<void*>(listener);
  // Calls already posted keep the listener they were posted with; the new one gets the events
  // posted from now on.
  m_listener = listener;
  m_lastResourceReq.clear();
  m_delayHandleTime = 0;
  // A quality request still waiting is dropped with the change of listener, even if the same one
  // is set again. The delayed task cannot be called back, so it is made stale: it wakes up with
  // the old number and leaves. With m_delayHandleTime at 0 the next request schedules a task of
  // its own.
  ++m_resourceReqGeneration;
  return 0;
}

// Sets the bit rate range of a camera and records what the session reports afterwards, not what
// was asked. Negative values are refused and zero is let through. A maximum below the minimum is
// raised to it: 800000 and 500000 become 800000 to 800000.
int VideoImp::setVideoBitrate(const std::string& deviceId,
                              int minBitrateBps,
                              int maxBitrateBps) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  if (minBitrateBps < 0) {
    RTLOG_F(LS_ERROR) << "minBitramteBps < 0";
    return kIllegalArgument;
  }
  if (maxBitrateBps < 0) {
    RTLOG_F(LS_ERROR) << "maxBitrateBps < 0";
    return kIllegalArgument;
  }
  if (maxBitrateBps < minBitrateBps) {
    RTLOG_F(LS_WARNING) << "maxBitrateBps < minBitramteBps, min:"
                        << minBitrateBps << " max:" << maxBitrateBps;
    maxBitrateBps = minBitrateBps;
  }
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera();
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "Not found camera by id, deviceId = " << deviceId;
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  rv = session ? session->setVideoBitrate(OwnMedia(deviceId), minBitrateBps,
                                          maxBitrateBps, true)
               : kPointerIsNull;
  // kWrongStatus is treated like success as far as the record goes: the session is asked for the
  // values it holds and these are stored. The caller still gets kWrongStatus, so the code must not
  // be turned into 0 here.
  if (session && (rv == 0 || rv == kWrongStatus)) {
    int32_t storedMin = 0;
    int32_t storedMax = 0;
    session->getVideoBitrate(deviceId, storedMin, storedMax);
    {
      // The session was asked before the lock is taken, so the lock covers only the write to the
      // map.
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      PublishInfo& info = m_publishInfos[deviceId];
      info.minBitrateBps = storedMin;
      info.maxBitrateBps = storedMax;
    }
    RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",bps:" << storedMin << "--"
                     << storedMax;
  } else {
    RTLOG_F(LS_WARNING) << "deviceId=" << deviceId << ",bps:" << minBitrateBps
                        << "--" << maxBitrateBps << " failed. ret=" << rv;
  }
  return rv;
}

int VideoImp::updateCaptureCapability(const std::string& deviceId,
                                      CameraCapability capability) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera();
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "Not found camera by id, deviceId = " << deviceId;
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_ERROR) << "m_streamSession is invalid.";
    return kPointerIsNull;
  }
  // Only the main stream is changed. The last argument is true for calls of the application, here
  // and in setVideoBitrate, and false where HandleModifyResourceReq makes the same session calls
  // for the room.
  return session->changeVideoQuality(OwnMedia(deviceId), vexo::nyx::stream_main,
                                     capability, true);
}

// --- default options and the capability check
// --------------------------------

VideoImp::DefaultVideoOptions VideoImp::ReadDefaultVideoOptions() {
  // Each option falls back to the value a new DefaultVideoOptions holds, so without an engine the
  // result is exactly that default set.
  DefaultVideoOptions values;
  values.quality =
      EngineOption(vexo::nyx::eo_video_publish_quality, values.quality);
  values.assist1 = EngineOption(vexo::nyx::eo_video_dual_stream, values.assist1);
  values.codec = EngineOption(vexo::nyx::eo_video_codec, values.codec);
  values.ratio = EngineOption(vexo::nyx::eo_video_ratio, values.ratio);
  values.capability =
      EngineOption(vexo::nyx::eo_camera_capability_default, values.capability);
  return values;
}

// Joins two halves that are kept apart: reading the engine, and the choice itself, which
// DefaultPublishOptions makes from its arguments alone.
PublishVideoOptions VideoImp::GetDefaultPublishOptions(
    const VideoDeviceOptions& deviceOptions) {
  return DefaultPublishOptions(deviceOptions, ReadDefaultVideoOptions());
}

// Chooses the streams of a camera that came without publish options. The wanted quality is lowered
// until the device offers it. If the engine asks for high with dual streams and the device has
// normal and low, the main stream becomes normal and a low assist1 stream is added.
PublishVideoOptions VideoImp::DefaultPublishOptions(
    const VideoDeviceOptions& deviceOptions,
    const DefaultVideoOptions& engine) {
  const auto codec = static_cast<vexo::nyx::VideoCodec>(engine.codec);
  PublishVideoOptions options;
  // A valid default capability overrides quality, ratio and dual streams: the result is one main
  // stream of that size, returned without normalizing.
  if (engine.capability.isValid()) {
    options.setStreamOptions(vexo::nyx::stream_main, engine.capability, codec);
    return options;
  }
  int32_t quality = engine.quality;
  // First step down: high becomes normal, anything else becomes low.
  if (!deviceOptions.hasQuality(static_cast<VideoQuality>(quality)))
    quality = quality == vexo::nyx::quality_high ? vexo::nyx::quality_normal
                                                 : vexo::nyx::quality_low;
  // Catches the case of high where the device lacks normal as well. Low is taken without asking
  // the device, so the search ends here in any case.
  if (!deviceOptions.hasQuality(static_cast<VideoQuality>(quality)))
    quality = vexo::nyx::quality_low;
  options.setRatio(static_cast<vexo::nyx::VideoRatio>(engine.ratio));
  options.setStreamOptions(vexo::nyx::stream_main,
                           static_cast<VideoQuality>(quality), codec);
  // A main stream that is already low gets no assist stream, as that would be a second stream of
  // the same quality.
  if (engine.assist1 && (quality == vexo::nyx::quality_high ||
                         quality == vexo::nyx::quality_normal)) {
    options.setStreamOptions(vexo::nyx::stream_assist1, vexo::nyx::quality_low,
                             codec);
  }
  // Comes last, so that it sees the ratio and both streams before fitting them to the device's
  // mask.
  options.normalize(deviceOptions.getMask());
  return options;
}

// Tests each stream present in the options, whatever its size, and stops at the first capability
// that isSupportedCapability refuses. No camera takes part in the test, so passing it says nothing
// about a particular device. Options without any stream give 0.
int VideoImp::IsCameraHDQualitiySupport(const PublishVideoOptions& options) {
  struct Stream {
    bool present;
    vexo::nyx::StreamType type;
  } streams[] = {{options.hasMainStream(), vexo::nyx::stream_main},
                 {options.hasAssist1(), vexo::nyx::stream_assist1},
                 {options.hasAssist2(), vexo::nyx::stream_assist2}};
  for (const Stream& stream : streams) {
    if (!stream.present)
      continue;
    const CameraCapability cap = options.getStreamCapability(stream.type);
    if (!vexo::nyx::isSupportedCapability(cap)) {
      RTLOG_F(LS_ERROR) << "NotSupportResolution cap=" << toString(cap);
      return kNotSupportResolution;
    }
  }
  return 0;
}

// --- previews
// ----------------------------------------------------------------

int VideoImp::PreviewLocalCameraInternal(
    const Camera& camera,
    vexo::nyx::IVideoRender* render,
    vexo::nyx::FakeVideoCapturer* capturer) {
  // An empty id is how the lookups in the camera device say that nothing was found, so the callers
  // pass their result on untested and this check covers them.
  if (camera.id.empty()) {
    RTLOG_F(LS_WARNING) << "Invalid Camera." << toString(camera);
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_WARNING) << "Error status: connect is null." << toString(camera);
    return kWrongStatus;
  }
  const MediaId media = OwnMedia(camera.id);
  // A camera being unpublished may still count as published in the session; that state is let
  // through, so a preview can follow an unpublish call without waiting for its result.
  if (session->isMediaPublished(media) && !session->isMediaUnpublishing(media)) {
    RTLOG_F(LS_WARNING) << "Don't Preview a published camera. cam.id="
                        << camera.id;
    return kWrongStatus;
  }
  if (!m_cameraDeviceImp)
    return kNotFound;
  // The stored record takes the publish options so that a later publish
  // and the queries see what the preview runs with.
  Camera stored = m_cameraDeviceImp->GetCameraInternal(camera.id);
  if (stored.id.empty()) {
    RTLOG_F(LS_WARNING) << "Invalid Camera." << toString(camera);
    return kNotFound;
  }
  // The streams come from the record passed in, not from the stored one. Normalizing can empty the
  // mask when nothing asked for fits the device, and an empty mask means that the defaults are
  // taken.
  PublishVideoOptions options = camera.publishOptions;
  options.normalize(stored.deviceOptions.getMask());
  if (options.getMask() == 0)
    options = GetDefaultPublishOptions(camera.deviceOptions);
  m_cameraDeviceImp->UpdateLocalCameraPublishQuality(stored.id, options);
  const int rv = IsCameraHDQualitiySupport(options);
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "Camera:" << toString(stored)
                   << ",render=" << static_cast<void*>(render);
  // Without a capturer the session is given null, as in the previews of real cameras; only the
  // overload that takes a capturer goes to the session by itself.
  return session->previewMedia(media, options, render, capturer);
}

// Finds the own camera of a type and previews it by its id. If there is none, the call is refused
// with kIllegalArgument and the running preview is left alone.
int VideoImp::previewLocalCamera(vexo::nyx::CameraType type,
                                 vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputPointArgValid(render);
  if (rv != 0)
    return Failed(__func__, rv);
  const std::string deviceId =
      m_cameraDeviceImp ? m_cameraDeviceImp->getLocalCamera(type).id
                        : std::string();
  if (deviceId.empty())
    return Failed(__func__, kIllegalArgument);
  // The camera device needs no test in this block: a null one gave an empty id above and the call
  // has returned.
  if (m_isfrontback) {
    const Camera current = m_cameraDeviceImp->getDefaultCamera();
    if (type != current.type) {
      // The order matters: unpreviewLocalCamera without an argument works on the default camera,
      // so the running preview must be stopped before the default moves. Its result is not looked
      // at, since there may have been no preview to stop.
      unpreviewLocalCamera();
      m_cameraDeviceImp->setDefaultCamera(deviceId);
    }
  }
  return previewLocalCamera(deviceId, render);
}

// Here the caller's record decides the streams: the publishOptions set in it are used, while the
// overload by id takes those of the stored record. Only the id has to be known to the camera
// device.
int VideoImp::previewLocalCamera(const Camera& camera,
                                 vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = m_cameraDeviceImp ? m_cameraDeviceImp->HasCamera(camera.id)
                           : kNotFound;
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "deviceId=" << camera.id << ",pub qualities="
                   << camera.publishOptions.getMask();
  return PreviewLocalCameraInternal(camera, render, nullptr);
}

int VideoImp::previewLocalCamera(const std::string& deviceId,
                                 vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "deviceId = " << deviceId;
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera();
  return PreviewLocalCameraInternal(camera, render, nullptr);
}

// Previews frames that the application supplies through a capturer. The record is changed for the
// caller: its id becomes the full one, and empty device options are filled with the supported
// capabilities, so it can be used for the calls that follow.
int VideoImp::previewLocalCamera(Camera& camera,
                                 vexo::nyx::FakeVideoCapturer* capturer,
                                 vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(camera);
  if (rv == 0)
    rv = InputNoBraceArgValid(camera.id);
  if (rv == 0)
    rv = InputPointArgValid(capturer);
  if (rv != 0)
    return Failed(__func__, rv);
  // Done before the lookup and before the media is named, because the camera is recorded,
  // announced and previewed under the full id.
  camera.id = FullOwnDeviceId(camera.id);
  RTLOG_F(LS_INFO) << "fake device. id=" << camera.id
                   << ",capture=" << static_cast<void*>(capturer) << ","
                   << toString(camera.publishOptions);
  if (camera.deviceOptions.getMask() == 0)
    camera.deviceOptions.setCapabilities(vexo::nyx::getSupportedCapabilities());
  // The first use records the camera and announces it to the room. A later preview or publish
  // finds the record and skips both, so the other participants do not get the announcement twice.
  if (m_cameraDeviceImp &&
      m_cameraDeviceImp->GetCameraInternal(camera.id).id.empty()) {
    // A copy is handed over, so that nothing AddUserCamera may do to its argument reaches the
    // caller's record.
    Camera added = camera;
    m_cameraDeviceImp->AddUserCamera(getSelfUserId(), added);
    SendAddWebcam(camera);
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_WARNING) << "Error status: connect is null." << toString(camera);
    return kWrongStatus;
  }
  const MediaId media = OwnMedia(camera.id);
  if (session->isMediaPublished(media) && !session->isMediaUnpublishing(media)) {
    RTLOG_F(LS_WARNING) << "Don't Preview a published camera. cam.id="
                        << camera.id;
    return kWrongStatus;
  }
  return session->previewMedia(media, camera.publishOptions, render, capturer);
}

int VideoImp::previewLocalCamera(vexo::nyx::IVideoRender* render) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "render = " << static_cast<void*>(render);
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getDefaultCamera() : Camera();
  return PreviewLocalCameraInternal(camera, render, nullptr);
}

// Ends the preview of a camera that is not published. A published one is refused with
// kWrongStatus, as the same media is then in use for sending; one whose unpublication is under way
// is accepted.
int VideoImp::UnpreviewLocalCameraInternal(const Camera& camera) {
  if (camera.id.empty()) {
    RTLOG_F(LS_WARNING) << "Not found  camera device.";
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  const MediaId media = OwnMedia(camera.id);
  if (session->isMediaPublished(media) && !session->isMediaUnpublishing(media)) {
    RTLOG_F(LS_WARNING) << "Device has published,cann't unpreview deviceId="
                        << camera.id;
    return kWrongStatus;
  }
  const int rv = session->unpreviewMedia(media);
  // The preview had stored its options in the record. They are emptied whatever the session
  // answered, so that a later preview by id does not inherit them but starts from the engine's
  // defaults.
  if (m_cameraDeviceImp)
    m_cameraDeviceImp->UpdateLocalCameraPublishQuality(camera.id,
                                                       PublishVideoOptions());
  return rv;
}

int VideoImp::unpreviewLocalCamera(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "deviceId = " << deviceId;
  return UnpreviewLocalCameraInternal(
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera());
}

// Works on the camera that is the default at this moment, not on the one that was the default when
// the preview began. Code that moves the default has to call this first.
int VideoImp::unpreviewLocalCamera() {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "default camera";
  return UnpreviewLocalCameraInternal(
      m_cameraDeviceImp ? m_cameraDeviceImp->getDefaultCamera() : Camera());
}

// Asks the session with the same owner and compatible id that MediaOfDevice would build. There is
// no check of the room's state; without a session the answer is false.
bool VideoImp::isLocalCameraInPreview(const std::string& deviceId) {
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return false;
  const std::string owner = getOwnerId(deviceId);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  const std::string compatible =
      ids ? ids->toCompatibleId(owner, deviceId) : deviceId;
  return session->isMediaInPreview(MediaId(owner, compatible, MediaId::kVideo));
}

// --- publishing
// --------------------------------------------------------------

int VideoImp::publishLocalCamera() {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << " ";
  Action("publishLocalCamera", " ", 2);
  if (!m_cameraDeviceImp)
    return kNotFound;
  Camera camera = m_cameraDeviceImp->GetDefaultCameraInternal();
  // The cameras may not have been listed yet, so an empty default leads to one loading and a
  // second try. If that fails too, the empty record is refused with kNotFound in
  // PublishLocalCameraInternal.
  if (camera.id.empty()) {
    m_cameraDeviceImp->LoadCameraDevice(getSelfUserId());
    camera = m_cameraDeviceImp->GetDefaultCameraInternal();
  }
  return PublishLocalCameraInternal(camera);
}

// Publishes the own camera of a type and accepts a substitute when there is only one camera. Types
// other than front and back are refused before anything is looked up.
int VideoImp::publishLocalCamera(vexo::nyx::CameraType type) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  if (type != vexo::nyx::ct_front && type != vexo::nyx::ct_back)
    return Failed(__func__, kIllegalArgument);
  const std::string typeText = std::to_string(static_cast<int>(type));
  RTLOG_F(LS_INFO) << "type=" << typeText;
  Action("publishLocalCamera", "type=" + typeText, 2);
  if (!m_cameraDeviceImp)
    return kNotFound;
  Camera camera = m_cameraDeviceImp->getLocalCamera(type);
  // The list is loaded only if it is empty, then the type is asked for again. After that a sole
  // camera is taken whatever its type: a machine with one webcam publishes it for front as well as
  // for back. With two or more cameras and no match the call ends in kNotFound.
  if (camera.id.empty()) {
    std::vector<Camera> cameras;
    m_cameraDeviceImp->getLocalCameras(cameras);
    if (cameras.empty()) {
      m_cameraDeviceImp->LoadCameraDevice(getSelfUserId());
      m_cameraDeviceImp->getLocalCameras(cameras);
      camera = m_cameraDeviceImp->getLocalCamera(type);
    }
    if (camera.id.empty() && cameras.size() == 1)
      camera = cameras[0];
    const std::string text = "cann't find type=" + typeText +
                             " camera, then publish the camera type=" +
                             std::to_string(camera.type);
    RTLOG_F(LS_INFO) << text;
    Action("publishLocalCamera", text, 2);
  }
  if (!camera.id.empty())
    return PublishLocalCameraInternal(camera);
  const std::string text =
      "cann't find type=" + typeText + " camera, publish failed.";
  RTLOG_F(LS_ERROR) << text;
  Action("publishLocalCamera", text, 3);
  return kNotFound;
}

int VideoImp::publishLocalCamera(const Camera& camera) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  // Only name and id go to the logs; the options are settled later in PublishLocalCameraInternal.
  const std::string text = "camera.name=" + camera.name + ",camera.id=" +
                           camera.id;
  RTLOG_F(LS_INFO) << text;
  Action("publishLocalCamera", text, 2);
  return PublishLocalCameraInternal(camera);
}

// Publishes frames supplied by the application. As in the preview with a capturer, the caller's
// record gets the full id and the filled-in options. It goes to the session directly, without the
// front/back handling and the support check of PublishLocalCameraInternal.
int VideoImp::publishLocalCamera(Camera& camera,
                                 vexo::nyx::FakeVideoCapturer* capturer) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(camera);
  if (rv == 0)
    rv = InputNoBraceArgValid(camera.id);
  if (rv == 0)
    rv = InputPointArgValid(capturer);
  if (rv != 0)
    return Failed(__func__, rv);
  camera.id = FullOwnDeviceId(camera.id);
  const std::string text = "fake device. id=" + camera.id + ",capture=" +
                           Pointer(capturer) + "," +
                           toString(camera.publishOptions);
  RTLOG_F(LS_INFO) << text;
  Action("publishLocalCamera", text, 2);
  // Options set by the caller are kept for H264 input too; the single stream is only chosen when
  // there are none. This has to happen before the general defaults below, which would otherwise
  // fill the mask and could add a second stream.
  if (capturer->getFourFormat() == vexo::nyx::FOURCC_H264 &&
      camera.publishOptions.getMask() == 0) {
    // Pre-encoded input cannot be scaled into several streams.
    camera.publishOptions.setStreamOptions(vexo::nyx::stream_main,
                                           vexo::nyx::quality_high,
                                           vexo::nyx::codec_h264);
  }
  // Filled before the publish options, because GetDefaultPublishOptions looks at the device
  // options to see which qualities are on offer.
  if (camera.deviceOptions.getMask() == 0)
    camera.deviceOptions.setCapabilities(vexo::nyx::getSupportedCapabilities());
  if (camera.publishOptions.getMask() == 0)
    camera.publishOptions = GetDefaultPublishOptions(camera.deviceOptions);
  if (m_cameraDeviceImp &&
      m_cameraDeviceImp->GetCameraInternal(camera.id).id.empty()) {
    Camera added = camera;
    m_cameraDeviceImp->AddUserCamera(getSelfUserId(), added);
    SendAddWebcam(camera);
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_WARNING) << "Error status: connect is null." << toString(camera);
    return kWrongStatus;
  }
  // Start of the time that CallBack_onPublishLocalResult logs. One field serves every camera, so
  // with two publications under way both results are measured from the later request.
  m_publishRequestTime = CRtTimeValue::Time();
  return session->publishMedia(OwnMedia(camera.id), camera.publishOptions,
                               capturer);
}

// Common path of the publish calls without a capturer. The caller's record supplies the id, level,
// description and options; everything else is taken from the record the camera device holds. A
// return of 0 means the session accepted the request, and the outcome follows in
// onPublishVideoResult.
int VideoImp::PublishLocalCameraInternal(const Camera& camera) {
  if (camera.id.empty()) {
    RTLOG_F(LS_WARNING) << "Invalid Camera.";
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_WARNING) << "Error status: connect is null.";
    return kWrongStatus;
  }
  if (!m_cameraDeviceImp)
    return kNotFound;
  // In this mode publishing another camera replaces the current one. The old one is unpublished
  // while it is still the default, as unpublishLocalCamera without an argument acts on the
  // default; only then does the default move.
  if (m_isfrontback &&
      m_cameraDeviceImp->getDefaultCamera().id != camera.id) {
    unpublishLocalCamera();
    m_cameraDeviceImp->setDefaultCamera(camera.id);
  }
  // Read after the default camera has been settled. The copy is changed in the next step, which
  // also brings the stored record and the room up to date.
  Camera held = m_cameraDeviceImp->GetCameraInternal(camera.id);
  if (held.id.empty()) {
    RTLOG_F(LS_WARNING) << "Invalid Camera.";
    return kNotFound;
  }
  // Tells the room about a new level or description before the stream starts; nothing is sent when
  // both are unchanged.
  UpdateCameraDataInternal(held, camera.level, camera.description);
  PublishVideoOptions options = camera.publishOptions;
  // With this option switched off, the streams go to the session just as the caller gave them. An
  // empty mask still leads to the defaults.
  if (EngineOption<bool>(vexo::nyx::eo_video_swap_wh, true))
    options.normalize(held.deviceOptions.getMask());
  if (options.getMask() == 0)
    options = GetDefaultPublishOptions(camera.deviceOptions);
  m_cameraDeviceImp->UpdateLocalCameraPublishQuality(held.id, options);
  const int rv = IsCameraHDQualitiySupport(options);
  if (rv != 0)
    return rv;
  Note(__func__, "stats time pub begin... Camera:" + toString(held));
  m_publishRequestTime = CRtTimeValue::Time();
  return session->publishMedia(OwnMedia(held.id), options);
}

// Brings the caller's record, the camera device and the room in line with a new level and
// description. When neither differs it returns false and sends nothing, so publishing again with
// the same data stays silent.
bool VideoImp::UpdateCameraDataInternal(Camera& camera,
                                        int level,
                                        const std::string& description) {
  bool changed = false;
  if (camera.description != description) {
    camera.description = description;
    changed = true;
  }
  if (camera.level != level) {
    camera.level = level;
    changed = true;
  }
  if (!changed)
    return false;
  if (m_cameraDeviceImp)
    m_cameraDeviceImp->UpdateUserCamera(getOwnerId(camera.id), camera);
  // The local record was updated under its own id; the message carries the compatible one, which
  // receivers turn back into a full id with FullDeviceId.
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  const std::string owner = getOwnerId(camera.id);
  const std::string compatible =
      ids ? ids->toCompatibleId(owner, camera.id) : camera.id;
  room_pdu::UpdateWebcamMsg message;
  message.set_node_id(getNodeId(owner));
  message.set_resource_id(compatible);
  room_pdu::Webcam* webcam = message.mutable_webcam();
  webcam->set_id(compatible);
  webcam->set_name(camera.name);
  // Only published and muted have a counterpart here; every other status is sent as init.
  webcam->set_status(camera.status == vexo::nyx::ds_published
                         ? room_pdu::published
                         : camera.status == vexo::nyx::ds_muted
                               ? room_pdu::muted
                               : room_pdu::init);
  webcam->set_type(room_pdu::Video);
  webcam->set_level(camera.level);
  webcam->set_description(camera.description);
  webcam->set_ctype(ProtocolCameraType(camera.type));
  SendData(room_pdu::UPDATE_WEBCAM_MSG, 0, getSelfNodeId(), 0,
           room_pdu::SerializeBody(message));
  return true;
}

// Neither this call nor the one by id checks the room's state, so an unpublication can still be
// asked for when the room no longer works. What it needs is a camera device and, further down, a
// session.
int VideoImp::unpublishLocalCamera() {
  if (!m_cameraDeviceImp) {
    RTLOG_F(LS_ERROR) << "m_cameraDevice is invalid.";
    Action("unpublishLocalCamera", "m_cameraDevice is invalid.", 3);
    return kWrongStatus;
  }
  RTLOG_F(LS_INFO) << "default camera";
  Action("unpublishLocalCamera", "", 2);
  return UnpublishLocalCameraInternal(m_cameraDeviceImp->getDefaultCamera());
}

int VideoImp::unpublishLocalCamera(const std::string& deviceId) {
  const int rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  if (!m_cameraDeviceImp) {
    const std::string text = "m_cameraDevice is invalid. deviceId=" + deviceId;
    RTLOG_F(LS_ERROR) << text;
    Action("unpublishLocalCamera", text, 3);
    return kWrongStatus;
  }
  RTLOG_F(LS_INFO) << "deviceId = " << deviceId;
  Action("unpublishLocalCamera", "deviceId = " + deviceId, 2);
  if (m_isfrontback) {
    // Only the default camera is ever published in this mode; an id that
    // is not an own camera is refused rather than taken for it.
    if (m_cameraDeviceImp->GetLocalCameraInternal(deviceId).id.empty())
      return kIllegalArgument;
    return unpublishLocalCamera();
  }
  // Outside the front/back mode the id may belong to any own camera, and an unknown one is refused
  // by the empty record.
  return UnpublishLocalCameraInternal(m_cameraDeviceImp->getCamera(deviceId));
}

// Hands the request to the session. The record, the publish options and the listener are dealt
// with in onUnpublishVideoResult, so the camera still counts as published when this returns.
int VideoImp::UnpublishLocalCameraInternal(const Camera& camera) {
  if (camera.id.empty()) {
    RTLOG_F(LS_WARNING) << "Not found  camera device.";
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_WARNING) << "m_streamSession is invalid.";
    return kPointerIsNull;
  }
  return session->unpublishMedia(OwnMedia(camera.id));
}

// --- renders
// ----------------------------------------------------------------

MediaId VideoImp::MediaOfDevice(const std::string& deviceId) {
  // Names the camera of any participant to the session: the owner is read from the full id and the
  // id manager supplies the compatible form. Without a manager the id is used as it is. Compare
  // OwnMedia, which takes the own user as the owner.
  const std::string owner = getOwnerId(deviceId);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  return MediaId(owner, ids ? ids->toCompatibleId(owner, deviceId) : deviceId,
                 MediaId::kVideo);
}

// Turns an id as the session or a room message gives it into the full one used for records and
// listener events. Without a manager an underscore anywhere in the id marks it as full: for user
// u1, cam becomes u1_cam and u1_cam stays as it is.
std::string VideoImp::FullDeviceId(const std::string& userId,
                                   const std::string& deviceId) {
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  if (ids)
    return ids->toFullDeviceId(userId, deviceId);
  if (deviceId.find('_') != std::string::npos)
    return deviceId;
  return userId + "_" + deviceId;
}

// Writes a line both to the local log and to the room's log, at level 2. Outside a room only the
// local line remains.
void VideoImp::Note(const char* operation, const std::string& text) {
  RTLOG(LS_INFO) << kClass << operation << ": " << text;
  Action(operation, text, 2);
}

int VideoImp::attachRender(const std::string& deviceId,
                           vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv == 0)
    rv = InputPointArgValid(render);
  if (rv != 0)
    return Failed(__func__, rv);
  // On another thread the method sends itself to the work thread and hands back that result.
  // Without a work thread it goes on in the calling one.
  rtcbase::RtThread* worker = workThread();
  if (worker && !worker->isCurrent()) {
    // The render manager binds renders on the work thread only.
    int result = kWrongStatus;
    // The second entry repeats the checks, as the room may have stopped working by then. If the
    // call is never run, the result stays kWrongStatus.
    auto run = [&] { result = attachRender(deviceId, render); };
    rtcbase::RtFunctorMessageHandler<void, decltype(run)> handler(run);
    // The handler and the captured references live on this stack frame, so it has to be Send,
    // which returns after the handler has run; a posted message would use them after they are
    // gone.
    worker->Send(&handler);
    return result;
  }
  Note(__func__, "deviceId = " + deviceId + ",render = " + Pointer(render));
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_WARNING) << "m_streamSession is null";
    return kWrongStatus;
  }
  return session->attachRender(MediaOfDevice(deviceId), render);
}

// With nothing to detach, that is without a session or with an empty id, the result is 0. The
// room's state is not checked either, so renders can be released during the teardown of a
// participant or a room.
int VideoImp::detachRender(const std::string& deviceId) {
  Note(__func__, "deviceId = " + deviceId);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session || deviceId.empty())
    return 0;
  return session->detachRender(MediaOfDevice(deviceId));
}

int VideoImp::detachRender(vexo::nyx::IVideoRender* render) {
  Note(__func__, "render = " + Pointer(render));
  rtcbase::scoped_refptr<StreamSession> session = Session();
  // A null render is no error here, unlike in attachRender: there is nothing to release, so the
  // result is 0.
  if (!session || !render)
    return 0;
  return session->detachRender(render);
}

// --- the video mixer
// ---------------------------------------------------------

int VideoImp::setMixerDataListener(vexo::nyx::IVideoRender* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // Session takes m_lock a second time here, which works because the mutex is recursive. The mixer
  // calls below depend on that as well.
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_ERROR) << "m_streamSession is null. video listener="
                      << static_cast<void*>(listener);
    return kWrongStatus;
  }
  RTLOG_F(LS_INFO) << "video listener=" << static_cast<void*>(listener);
  return session->setMixerDataListener(listener);
}

// Shared start of the mixer calls: logs, refuses an id from which no owner can be read, and fills
// media. On refusal media is not touched. The zOrder is only logged; calls without one pass 0.
int VideoImp::MixerDevice(const char* operation,
                          const std::string& deviceId,
                          int zOrder,
                          MediaId& media) {
  RTLOG(LS_INFO) << kClass << operation << ": deviceId=" << deviceId
                 << ",zOrder=" << zOrder;
  if (getOwnerId(deviceId).empty()) {
    RTLOG(LS_ERROR) << kClass << operation
                    << ": Device id is invalide.has no user's info.";
    return kIllegalArgument;
  }
  media = MediaOfDevice(deviceId);
  return 0;
}

// Makes one camera the main picture of the mix. The lock is held from the lookup to the session
// call, so the session cannot be swapped between the checks and their use.
int VideoImp::setMixerMainVideo(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  MediaId media;
  rv = MixerDevice(__func__, deviceId, 0, media);
  if (rv != 0)
    return rv;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  // An own camera needs no subscription. Another participant's camera must be subscribed first, so
  // the call is refused with kWrongStatus if made before that.
  if (!isSelfDevice(deviceId) && !session->isMediaSubscribed(media)) {
    RTLOG_F(LS_ERROR) << "Video has not subscribed.";
    return kWrongStatus;
  }
  return session->setMixerMainVideo(media);
}

// Width, height and background pass to the session without a range check in this method.
int VideoImp::setMixerVideoSize(int width, int height, int background) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "width=" << width << ",height=" << height
                   << ",background=" << background;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->setMixerVideoSize(width, height, background);
}

// Argument checks of the four overlay calls, under the caller's name. The first failure stays in
// rv and the remaining checks are skipped. zOrder is held to the range 0 to 10 and each relative
// value to -1.0 to 1.0. The pixel calls pass an empty list, so their coordinates are not tested
// here.
int VideoImp::OverlayEntry(const char* operation,
                           const std::string& deviceId,
                           int zOrder,
                           std::initializer_list<float> relative) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv == 0)
    rv = InputValueRange(zOrder, 0, 10);
  // x, y, width and height, in this order.
  for (float value : relative) {
    if (rv == 0)
      rv = InputValueRange(value, -1.0f, 1.0f);
  }
  return rv != 0 ? Failed(operation, rv) : 0;
}

// Published (or a local preview), and for add also subscribed when it is
// another participant's.
#define NYX_MIXER_OVERLAY(op, sessionCall, needSubscribed, ...)              \
  do {                                                                      \
    std::lock_guard<std::recursive_mutex> lock(*m_lock);                    \
    MediaId media;                                                          \
    rv = MixerDevice(op, deviceId, zOrder, media);                          \
    if (rv != 0)                                                            \
      return rv;                                                            \
    rtcbase::scoped_refptr<StreamSession> session = Session();        \
    if (!session)                                                           \
      return kWrongStatus;                                                  \
    if (!session->isMediaPublished(media) &&                                \
        !session->isMediaInPreview(media)) {                                \
      RTLOG(LS_ERROR) << kClass << op << ": Video has not published.";      \
      return kWrongStatus;                                                  \
    }                                                                       \
    if (needSubscribed && !isSelfDevice(deviceId) &&                        \
        !session->isMediaSubscribed(media)) {                               \
      RTLOG(LS_ERROR) << kClass << op << ": Video has not subscribed.";     \
      return kWrongStatus;                                                  \
    }                                                                       \
    return session->sessionCall(media, zOrder, __VA_ARGS__);                \
  } while (0)

int VideoImp::addMixerOverlayVideo(const std::string& deviceId,
                                   int zOrder,
                                   float x,
                                   float y,
                                   float width,
                                   float height) {
  int rv = OverlayEntry(__func__, deviceId, zOrder, {x, y, width, height});
  if (rv != 0)
    return rv;
  // The macro returns on every path, so nothing may follow it. It uses rv, deviceId, zOrder and
  // m_lock of the method by name, and holds the lock until the session call is done. True asks for
  // a subscription when the camera is another participant's.
  NYX_MIXER_OVERLAY(__func__, addOverlayVideo, true, x, y, width, height);
}

int VideoImp::addMixerOverlayVideoPixel(const std::string& deviceId,
                                        int zOrder,
                                        int x,
                                        int y,
                                        int width,
                                        int height) {
  int rv = OverlayEntry(__func__, deviceId, zOrder, {});
  if (rv != 0)
    return rv;
  // The session method has the same name as in the relative call; only the int type of the four
  // values tells pixels from fractions. Changing the parameter types would change their meaning.
  NYX_MIXER_OVERLAY(__func__, addOverlayVideo, true, x, y, width, height);
}

int VideoImp::updateMixerOverlayVideo(const std::string& deviceId,
                                      int zOrder,
                                      float x,
                                      float y,
                                      float width,
                                      float height) {
  int rv = OverlayEntry(__func__, deviceId, zOrder, {x, y, width, height});
  if (rv != 0)
    return rv;
  // False: an update only needs the video to be published or in preview and does not ask for the
  // subscription again.
  NYX_MIXER_OVERLAY(__func__, updateOverlayVideo, false, x, y, width, height);
}

int VideoImp::updateMixerOverlayVideoPixel(const std::string& deviceId,
                                           int zOrder,
                                           int x,
                                           int y,
                                           int width,
                                           int height) {
  int rv = OverlayEntry(__func__, deviceId, zOrder, {});
  if (rv != 0)
    return rv;
  NYX_MIXER_OVERLAY(__func__, updateOverlayVideo, false, x, y, width, height);
}

#undef NYX_MIXER_OVERLAY

// Asks for neither a publication nor a subscription, so an overlay can be taken out after its
// video has ended. CloseAllSubscriptionVideo depends on this, as it calls here after
// unsubscribing.
int VideoImp::removeMixerOverlayVideo(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  MediaId media;
  rv = MixerDevice(__func__, deviceId, 0, media);
  if (rv != 0)
    return rv;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->removeOverlayVideo(media);
}

// Removes the overlays through the session in one call; the main video and the size have their own
// calls and are not passed here.
int VideoImp::clearMixerVideos() {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "clear";
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->clearOverlayVideo();
}

// --- listener events
// ---------------------------------------------------------

void VideoImp::PostToListener(const char* operation,
                              const std::string& text,
                              const std::function<void(IListener*)>& call) {
  // Hands one event to the signal thread, so that the application's code runs neither under m_lock
  // nor inside a report of the session. The listener is picked now, so a later setListener affects
  // only later events. Without a listener or a signal thread the event is logged and dropped.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  const std::string line = "m_listener = " + Pointer(m_listener) + ", " + text;
  Note(operation, line);
  rtcbase::RtThread* events = signalThread();
  IListener* listener = m_listener;
  if (listener && events)
    m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

// This and the following CallBack_ methods take and capture their values by copy, because the task
// runs after the method has returned and the caller's strings may be gone.
void VideoImp::CallBack_onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                                             std::string deviceId) {
  PostToListener(__func__,
                 "deviceId = " + deviceId + ", status = " + toString(status),
                 [status, deviceId](IListener* listener) {
                   listener->onCameraStatusNotify(status, deviceId);
                 });
}

void VideoImp::CallBack_onCameraDataNotify(int level,
                                           std::string description,
                                           std::string deviceId) {
  PostToListener(__func__,
                 "deviceId = " + deviceId + ", level = " + std::to_string(level),
                 [level, description, deviceId](IListener* listener) {
                   listener->onCameraDataNotify(level, description, deviceId);
                 });
}

void VideoImp::CallBack_onPublishCameraNotify(Camera camera) {
  PostToListener(__func__, "camera = " + toString(camera),
                 [camera](IListener* listener) {
                   listener->onPublishCameraNotify(camera);
                 });
}

void VideoImp::CallBack_onUnpublishCameraNotify(Camera camera) {
  PostToListener(__func__, "camera = " + toString(camera),
                 [camera](IListener* listener) {
                   listener->onUnpublishCameraNotify(camera);
                 });
}

void VideoImp::CallBack_onSubscribeResult(int result, std::string deviceId) {
  // Unsigned 32-bit difference, so it survives a wrap of the clock: a request at 4294967290 and a
  // result at 10 give 16. It goes into the log only, and is measured from the latest subscribe
  // request of any camera.
  const uint32_t elapsed = CRtTimeValue::Time() - m_subscribeRequestTime;
  PostToListener(__func__,
                 "result = " + std::to_string(result) + ", deviceId =" +
                     deviceId + ", stats time: " + std::to_string(elapsed),
                 [result, deviceId](IListener* listener) {
                   listener->onSubscribeResult(result, deviceId);
                 });
}

void VideoImp::CallBack_onUnsubscribeResult(int result, std::string deviceId) {
  PostToListener(__func__,
                 "result = " + std::to_string(result) + ", deviceId =" +
                     deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onUnsubscribeResult(result, deviceId);
                 });
}

// The result is posted for failures as well as successes; the publish notice and the status event
// follow only for a success, from onPublishVideoResult.
void VideoImp::CallBack_onPublishLocalResult(int result, std::string deviceId) {
  const uint32_t elapsed = CRtTimeValue::Time() - m_publishRequestTime;
  PostToListener(__func__,
                 "result = " + std::to_string(result) + ", deviceId =" +
                     deviceId + ", stats time: " + std::to_string(elapsed),
                 [result, deviceId](IListener* listener) {
                   listener->onPublishLocalResult(result, deviceId);
                 });
}

void VideoImp::CallBack_onUnpublishLocalResult(int result,
                                               std::string deviceId) {
  PostToListener(__func__,
                 "result = " + std::to_string(result) + ", deviceId =" +
                     deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onUnpublishLocalResult(result, deviceId);
                 });
}

// --- stream session reports
// --------------------------------------------------

void VideoImp::onPublishVideoResult(int32_t result,
                                    const std::string& userId,
                                    const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  // Set before any event is posted, so that a listener asking for the camera from its callback
  // finds it published, and so that the copy read below carries the new status.
  if (result == 0 && cameras)
    cameras->UpdateLocalCameraStatus(deviceId, vexo::nyx::ds_published);
  CallBack_onPublishLocalResult(result, deviceId);
  // A failed publication ends here: the listener has its result, and neither a publish record nor
  // a status event is made.
  if (result != 0 || !cameras)
    return;
  const Camera camera = cameras->getCamera(deviceId);
  // Records what the main stream runs with now: its capability from the publish options, its bit
  // rates from the session. This is the base for later quality requests.
  PublishInfo info;
  info.capability =
      camera.publishOptions.getStreamCapability(vexo::nyx::stream_main);
  if (rtcbase::scoped_refptr<StreamSession> session = Session())
    session->getVideoBitrate(deviceId, info.minBitrateBps, info.maxBitrateBps);
  // High stands for the stream as published, whatever its size. DeriveQuality computes the lower
  // steps from this record, so its capability and rates must remain those of the full stream.
  info.quality = vexo::nyx::quality_high;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_publishInfos[deviceId] = info;
  }
  // Room for three ints of up to 11 characters each, 8 characters of fixed text and the
  // terminator: 42 of the 64 bytes.
  char cap[64];
  snprintf(cap, sizeof(cap), "[ %d * %d, %d]", info.capability.width,
           info.capability.height, info.capability.maxFPS);
  Note(__func__, "id = " + deviceId + ", pubinfo: bitrate[" +
                     std::to_string(info.minBitrateBps) + " -" +
                     std::to_string(info.maxBitrateBps) + "] cap-" + cap +
                     " qua-" + std::to_string(info.quality));
  // The listener gets the result first, then the publish notice, then the status. The
  // participant's status bits are worked out last, from records that are up to date by then.
  CallBack_onPublishCameraNotify(camera);
  CallBack_onCameraStatusNotify(vexo::nyx::ds_published, deviceId);
  UpdateUserCameraStatus(userId);
}

// Closes a publication. On success the record goes back to ready with no publish options before
// the listener hears anything; on failure the listener gets only the result and the record keeps
// its state.
void VideoImp::onUnpublishVideoResult(int32_t result,
                                      const std::string& userId,
                                      const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  if (result == 0 && cameras) {
    cameras->UpdateLocalCameraStatus(deviceId, vexo::nyx::ds_ready);
    cameras->UpdateLocalCameraPublishQuality(deviceId, PublishVideoOptions());
  }
  CallBack_onUnpublishLocalResult(result, deviceId);
  if (result == 0 && cameras) {
    Camera camera = cameras->getCamera(deviceId);
    // A camera that was unplugged while published has left the list by now. The camera device is
    // then asked for its removed record, so that the notice can still describe the camera.
    if (camera.id.empty())
      camera = cameras->GetRemovedCamera(deviceId);
    CallBack_onUnpublishCameraNotify(camera);
    // The status is taken from the record rather than set to ready, because a removed camera's
    // record may say something else.
    CallBack_onCameraStatusNotify(
        static_cast<vexo::nyx::DeviceStatus>(camera.status), deviceId);
    UpdateUserCameraStatus(userId);
  }
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_publishInfos.erase(deviceId);
}

// Passes the answer to a subscription on to the listener, under the full id. A success for someone
// who is no longer in the room is turned into a failure.
void VideoImp::onSubscriptionVideoResult(int32_t result,
                                         const std::string& userId,
                                         const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << fullId;
  if (result == 0 && !(m_userManager && m_userManager->hasUser(userId))) {
    RTLOG_F(LS_WARNING)
        << "no such user. change result, and unsubscribeMedia deviceId = "
        << fullId << ",userId=" << userId;
    // The participant left while the request was on its way, and the teardown of their
    // subscriptions may have run before this one existed. It is given back here, as nothing else
    // would end it.
    if (rtcbase::scoped_refptr<StreamSession> session = Session())
      session->unsubscribeMedia(MediaId(userId, deviceId, MediaId::kVideo));
    result = kWrongStatus;
  }
  CallBack_onSubscribeResult(result, fullId);
}

// The listener hears of the end of a subscription only while the participant is in the room. After
// that the result is just logged, since CloseAllSubscriptionVideo has its own events for those
// cameras.
void VideoImp::onUnSubscriptionVideoResult(int32_t result,
                                           const std::string& userId,
                                           const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (m_userManager && m_userManager->hasUser(userId)) {
    CallBack_onUnsubscribeResult(result, fullId);
    return;
  }
  RTLOG_F(LS_INFO) << "Don't call back,after user leave. deviceId = " << fullId
                   << ",userId=" << userId;
}

// Another participant's camera went on air. Status and options are written first and the record is
// read back, so the notice shows the listener the streams it can subscribe to.
void VideoImp::onPublishVideoNotify(const std::string& userId,
                                    const std::string& deviceId,
                                    const PublishVideoOptions& options) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  if (!cameras)
    return;
  cameras->UpdateRemoteCameraStatus(userId, fullId, vexo::nyx::ds_published,
                                    true);
  cameras->UpdateRemoteCameraPublishQuality(userId, fullId, options, false);
  const Camera camera = cameras->getCamera(fullId);
  CallBack_onPublishCameraNotify(camera);
  CallBack_onCameraStatusNotify(
      static_cast<vexo::nyx::DeviceStatus>(camera.status), fullId);
  UpdateUserCameraStatus(userId);
}

// Another participant's camera went off air. The steps mirror onPublishVideoNotify, with the
// addition that the camera itself may be gone already.
void VideoImp::onUnpublishVideoNotify(const std::string& userId,
                                      const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  if (!cameras)
    return;
  cameras->UpdateRemoteCameraStatus(userId, fullId, vexo::nyx::ds_ready, false);
  cameras->UpdateRemoteCameraPublishQuality(userId, fullId,
                                            PublishVideoOptions(), false);
  Camera camera = cameras->getCamera(fullId);
  // The owner may have removed the camera before the end of its publication came in;
  // HandleDeleteCamera leaves the reporting to this method in that case.
  if (camera.id.empty())
    camera = cameras->GetRemovedCamera(fullId);
  // A removed record may still carry the streams it was published with; the notice must show none.
  camera.publishOptions = PublishVideoOptions();
  CallBack_onUnpublishCameraNotify(camera);
  CallBack_onCameraStatusNotify(
      static_cast<vexo::nyx::DeviceStatus>(camera.status), fullId);
  UpdateUserCameraStatus(userId);
}

// Works out the camera bits of one participant from the current records and hands them over as a
// whole. Call it after the records have changed, not before, or the old state is reported again.
void VideoImp::UpdateUserCameraStatus(const std::string& userId) {
  if (!m_userManager) {
    RTLOG_F(LS_WARNING) << "UserManger is null.";
    return;
  }
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  if (!cameras) {
    RTLOG_F(LS_WARNING) << "CameraDevice is null.";
    return;
  }
  uint32_t bits = 0;
  if (cameras->GetRemoteCameraCount(userId) > 0)
    bits |= kHasCameraBit;
  std::vector<Camera> published;
  cameras->GetPublishedCameras(published);
  for (const Camera& camera : published) {
    // One published camera is enough for the bit, so the search stops at the first.
    if (getOwnerId(camera.id) == userId) {
      bits |= kCameraPublishedBit;
      break;
    }
  }
  vexo::nyx::UserStatus status;
  status.setValue(bits);
  m_userManager->UpdateUserCameraStatus(userId, status);
}

// Ends all video of one participant: marks their cameras as unpublished in the session, closes
// each subscription with its render and overlay, tells the listener and finally deletes the
// records. The camera list is copied at the start, as it decides later which cameras still need an
// event.
void VideoImp::CloseAllSubscriptionVideo(const std::string& userId) {
  ModuleCallLog::Record("VideoImp::CloseAllSubscriptionVideo " + userId);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  Note(__func__, "userId=" + userId + "m_streamSession = " +
                     Pointer(session.get()));
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  std::vector<Camera> remote;
  if (cameras)
    cameras->getRemoteCameras(userId, remote);
  // Applies to every camera on record, subscribed or not.
  for (size_t i = 0; i < remote.size(); ++i) {
    RTLOG_F(LS_INFO) << "remoteCameras[" << i << "]=" << remote[i].id;
    if (session)
      session->setRemoteUnpubed(MediaId(userId, remote[i].id, MediaId::kVideo));
  }
  // The participant's subscribed cameras, as the session keeps them.
  std::vector<MediaId> subscribed;
  if (session && isRoomWorking() == 0)
    session->getSubscribedMedias(subscribed, "video");
  for (const MediaId& media : subscribed) {
    if (media.userId != userId)
      continue;
    const std::string id = FullDeviceId(media.userId, media.deviceId);
    // The render is let go first, then the subscription, then the overlay; these calls accept a
    // camera that has no render or overlay.
    detachRender(id);
    session->unsubscribeMedia(media);
    removeMixerOverlayVideo(id);
    Camera camera = cameras ? cameras->getCamera(id) : Camera();
    // Changes only this copy, for the notice; the stored record is deleted at the end.
    camera.status = vexo::nyx::ds_none;
    CallBack_onUnpublishCameraNotify(camera);
    CallBack_onCameraStatusNotify(vexo::nyx::ds_none, id);
    // A camera reported here leaves the list, so that it is not reported again below. With cameras
    // a and b and only a subscribed, a gets an unpublish notice and ds_none, and b gets ds_none
    // alone.
    for (auto it = remote.begin(); it != remote.end(); ++it) {
      if (it->id == id) {
        remote.erase(it);
        break;
      }
    }
  }
  for (const Camera& camera : remote)
    CallBack_onCameraStatusNotify(vexo::nyx::ds_none, camera.id);
  // Has to be last: getCamera in the loop above still reads these records.
  if (cameras)
    cameras->DeleteUserCamera(userId);
}

// --- the room's camera messages
// ------------------------------------------------------

void VideoImp::DispatchData(int type,
                            int /*priority*/,
                            int srcNodeId,
                            int /*dstNodeId*/,
                            const std::string& body) {
  // Entry of the room's messages for this module. The sender's node is passed on with the camera
  // messages and commands, since their handlers check it before they act; types without a case are
  // ignored.
  ModuleCallLog::Record("VideoImp::DispatchData " + std::to_string(type));
  switch (type) {
    case room_pdu::ADD_WEBCAM_MSG:
      HandleAddCamera(body, srcNodeId);
      break;
    case room_pdu::REMOVE_WEBCAM_MSG:
      HandleDeleteCamera(body, srcNodeId);
      break;
    case room_pdu::UPDATE_WEBCAM_MSG:
      HandleUpdateCamera(body, srcNodeId);
      break;
    case room_pdu::VIDEO_INDICTION:
      HandleVideoIndiction(body, srcNodeId);
      break;
    case room_pdu::MODIFY_RESOURCE_REQ:
      // Not handled at once: requests may come in quick succession and only the newest matters.
      QueueModifyResourceReq(body);
      break;
    case room_pdu::MODIFY_RESOURCE_REP: {
      room_pdu::ModifyResourceRep reply;
      // ParsePartialFromString does not insist on required fields; one that is absent reads as its
      // default.
      reply.ParsePartialFromString(body);
      RTLOG_F(LS_INFO) << "modify resource reply id=" << reply.id()
                       << ",result=" << reply.result();
      break;
    }
    case room_pdu::PUB_VIDEO_REQ:
    default:
      break;
  }
}

// A node may speak only for its own cameras. Source 0 passes for any node. A message about node 7
// is taken from 7 or 0; from node 8 it is logged and dropped.
bool VideoImp::FromOwner(const char* operation, int nodeId, int srcNodeId) {
  if (srcNodeId == 0 || srcNodeId == nodeId)
    return true;
  RTLOG(LS_WARNING) << kClass << operation << ": node " << srcNodeId
                    << " sent cameras of node " << nodeId << "; ignored.";
  return false;
}

// Builds a record from an announcement, under the full id given and not under the one in the
// message. Device and publish options stay empty here; the streams come with the publication
// notice.
Camera VideoImp::RemoteCameraRecord(const std::string& fullId,
                                    const room_pdu::Webcam& webcam) {
  Camera camera;
  camera.id = fullId;
  camera.name = webcam.name();
  camera.level = webcam.level();
  camera.description = webcam.description();
  camera.type = toCameraType(webcam.ctype());
  camera.status = toDeviceStatus(webcam.status());
  return camera;
}

// Takes a camera announced by another participant into the records. The announcement and the
// publication can reach this side in either order, so the status is found out here and not
// assumed.
void VideoImp::HandleAddCamera(const std::string& body, int srcNodeId) {
  room_pdu::AddWebcamMsg message;
  message.ParsePartialFromString(body);
  if (!FromOwner(__func__, message.node_id(), srcNodeId))
    return;
  const std::string userId = getUserId(message.node_id());
  const std::string fullId = FullDeviceId(userId, message.webcam().id());
  Camera camera = RemoteCameraRecord(fullId, message.webcam());
  Note(__func__, " id = " + fullId);
  // What the owner announced is not kept: the session knows whether the
  // stream runs already, under the id the owner announced.
  rtcbase::scoped_refptr<StreamSession> session = Session();
  const bool published =
      session && session->isMediaPublished(MediaOfDevice(fullId));
  // Replaces the status that RemoteCameraRecord took from the message, before the record is
  // stored.
  camera.status = published ? vexo::nyx::ds_published : vexo::nyx::ds_ready;
  if (m_cameraDeviceImp)
    m_cameraDeviceImp->AddUserCamera(userId, camera);
  // A published camera is reported by the publication notice.
  if (!published)
    CallBack_onCameraStatusNotify(
        static_cast<vexo::nyx::DeviceStatus>(camera.status), fullId);
  UpdateUserCameraStatus(userId);
}

// Takes a camera out of the records. If its stream still runs, neither the status event nor the
// participant's bits are sent here; both follow from onUnpublishVideoNotify, which can read the
// removed record.
void VideoImp::HandleDeleteCamera(const std::string& body, int srcNodeId) {
  room_pdu::RemoveWebcamMsg message;
  message.ParsePartialFromString(body);
  if (!FromOwner(__func__, message.node_id(), srcNodeId))
    return;
  const std::string userId = getUserId(message.node_id());
  const std::string fullId = FullDeviceId(userId, message.resource_id());
  Note(__func__, " id = " + fullId);
  if (m_cameraDeviceImp)
    m_cameraDeviceImp->DeleteUserCamera(userId, fullId);
  // A camera still published is reported by its unpublication.
  if (isCameraPublished(fullId))
    return;
  CallBack_onCameraStatusNotify(vexo::nyx::ds_none, fullId);
  UpdateUserCameraStatus(userId);
}

// The whole record goes to the camera device, but the listener is told only the level and the
// description.
void VideoImp::HandleUpdateCamera(const std::string& body, int srcNodeId) {
  room_pdu::UpdateWebcamMsg message;
  message.ParsePartialFromString(body);
  if (!FromOwner(__func__, message.node_id(), srcNodeId))
    return;
  const std::string userId = getUserId(message.node_id());
  const std::string fullId = FullDeviceId(userId, message.webcam().id());
  const Camera camera = RemoteCameraRecord(fullId, message.webcam());
  RTLOG_F(LS_INFO) << " id = " << fullId;
  if (m_cameraDeviceImp)
    m_cameraDeviceImp->UpdateUserCamera(userId, camera);
  CallBack_onCameraDataNotify(camera.level, camera.description, fullId);
}

// Carries out a command that another node sent with SendCameraCommand. Publishing and unpublishing
// concern own cameras; the other options work on the media of the owner named in the command.
void VideoImp::HandleVideoIndiction(const std::string& body, int srcNodeId) {
  room_pdu::ResourceIndiction command;
  command.ParsePartialFromString(body);
  RTLOG_F(LS_INFO) << "opt:" << command.opt()
                   << ",operator_id:" << command.operator_id()
                   << ",owner_id:" << command.owner_id()
                   << ",resource_id:" << command.resource_id()
                   << ",src:" << srcNodeId;
  // Only the server, or the host in its own name, may switch cameras of
  // this participant.
  if (!m_userManager ||
      !m_userManager->IsCommandGranted(srcNodeId, command.operator_id())) {
    RTLOG_F(LS_WARNING) << "a camera command not granted to node "
                        << srcNodeId << " is ignored.";
    return;
  }
  // The command names the owner by node number, while media are keyed by user id.
  const std::string userId = getUserId(command.owner_id());
  const MediaId media(userId, command.resource_id(), MediaId::kVideo);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  switch (command.opt()) {
    case room_pdu::pub:
      HandlePubResourceIdc(command.resource_id());
      break;
    case room_pdu::unpub:
      unpublishLocalCamera(command.resource_id());
      break;
    case room_pdu::sub:
      // subscribe looks the camera up in the records, so it needs the full id, whereas the session
      // calls below take the id as the command carries it.
      subscribe(FullDeviceId(userId, command.resource_id()));
      break;
    case room_pdu::unsub:
      if (session)
        session->unsubscribeMedia(media);
      break;
    // One branch serves both options: the comparison gives true for mute and false for unmute.
    case room_pdu::mute:
    case room_pdu::unmute:
      if (session)
        session->muteMedia(media, command.opt() == room_pdu::mute);
      break;
    default:
      break;
  }
}

void VideoImp::HandlePubResourceIdc(const std::string& resourceId) {
  // Only an own camera can be published here; another participant's
  // record gives the empty one, which publishing refuses.
  Camera camera = m_cameraDeviceImp
                      ? m_cameraDeviceImp->GetLocalCameraInternal(resourceId)
                      : Camera();
  if (camera.id.empty())
    RTLOG_F(LS_ERROR) << "Not found camera, when deal with pub idc.";
  // The engine's defaults replace whatever the record holds, so a publication asked for from
  // outside does not run with the options of an earlier preview.
  camera.publishOptions = GetDefaultPublishOptions(camera.deviceOptions);
  // The cast selects the overload for a const record, which includes the room check and the
  // refusal of an empty id.
  publishLocalCamera(static_cast<const Camera&>(camera));
}

bool VideoImp::BuildRemoveWebcamMsg(const Camera& camera, std::string& body) {
  room_pdu::RemoveWebcamMsg message;
  message.set_node_id(getSelfNodeId());
  message.set_resource_id(camera.id);
  body = room_pdu::SerializeBody(message);
  return true;
}

// A camera was connected to this machine. Without a session it is not announced to the room, but
// the listener still learns that it is ready.
void VideoImp::OnLocalCameraPlugin(vexo::nyx::Camera camera) {
  ModuleCallLog::Record("VideoImp::OnLocalCameraPlugin " + camera.id);
  if (Session())
    SendAddWebcam(camera);
  CallBack_onCameraStatusNotify(vexo::nyx::ds_ready, camera.id);
  UpdateUserCameraStatus(getSelfUserId());
}

// A camera was disconnected. If it was published, it is unpublished first and the events come with
// that result; otherwise they are posted at once. The room is told in both cases, provided there
// is a work thread.
void VideoImp::OnLocalCameraPlugout(vexo::nyx::Camera camera) {
  ModuleCallLog::Record("VideoImp::OnLocalCameraPlugout " + camera.id);
  if (isCameraPublished(camera.id)) {
    // The unpublication result reports the status.
    UnpublishLocalCameraInternal(camera);
  } else {
    CallBack_onCameraStatusNotify(vexo::nyx::ds_none, camera.id);
    UpdateUserCameraStatus(getSelfUserId());
  }
  // Announced from the work thread, after the unpublication was queued.
  rtcbase::RtThread* worker = workThread();
  if (!worker)
    return;
  // The record is captured by copy for the later run. The session is tested again inside the task,
  // as it may have been dropped while the task was waiting.
  m_invoker->InvokeAsync(worker, [this, camera] {
    if (!Session())
      return;
    std::string body;
    BuildRemoveWebcamMsg(camera, body);
    SendData(room_pdu::REMOVE_WEBCAM_MSG, 0, getSelfNodeId(), 0, body);
  });
}

// --- subscription
// ------------------------------------------------------------

int VideoImp::working_getremotecamera(const std::string& deviceId) {
  // Entry check of the subscribe calls. It gives 0 only if the room works, the id is valid, the
  // camera belongs to someone else and is on record, and there is a session. The id is checked
  // before the owner is read from it.
  int rv = isRoomWorking();
  if (rv != 0)
    return rv;
  rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return rv;
  // An own camera cannot be subscribed to and is reported as not found.
  if (isSelfDevice(deviceId)) {
    RTLOG_F(LS_INFO)
        << "Not found camera device in remote camers list, it's my camera.";
    return kNotFound;
  }
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera();
  if (!camera.id.empty())
    return Session() ? 0 : kPointerIsNull;
  RTLOG_F(LS_ERROR) << "Not found  camera by deviceId =" << deviceId;
  return kNotFound;
}

// Picks the published stream that best matches a wanted quality; the choice itself is made by the
// camera's publish options. With useGiven false the quality comes from the engine, 1 if there is
// none, and the given one is ignored. An unknown camera gives the main stream.
vexo::nyx::StreamType VideoImp::GetDefaultSubscibeStream(
    const std::string& deviceId,
    bool useGiven,
    VideoQuality given) {
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera();
  if (!!camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "!cam.isValid()";
    return vexo::nyx::stream_main;
  }
  int32_t wanted = given;
  if (!useGiven)
    wanted = EngineOption<int32_t>(vexo::nyx::eo_video_subscribe_quality, 1);
  return camera.publishOptions.getPrioritySubscribeStream(
      static_cast<VideoQuality>(wanted), useGiven);
}

// Sends a subscription for a camera that has passed working_getremotecamera. The stream asked for
// is checked against what the camera publishes, so a caller may name one without knowing whether
// it exists.
int VideoImp::subscribeInternal(const std::string& deviceId,
                                vexo::nyx::StreamType stream,
                                VideoQuality quality) {
  const Camera camera =
      m_cameraDeviceImp ? m_cameraDeviceImp->getCamera(deviceId) : Camera();
  const PublishVideoOptions& options = camera.publishOptions;
  // True only if the very stream asked for is among those published. Asking for assist2 of a
  // camera that sends just its main stream is not an error: the default choice replaces it.
  const bool sent = !camera.id.empty() &&
                    ((stream == vexo::nyx::stream_main && options.hasMainStream()) ||
                     (stream == vexo::nyx::stream_assist1 && options.hasAssist1()) ||
                     (stream == vexo::nyx::stream_assist2 && options.hasAssist2()));
  if (!sent)
    stream = GetDefaultSubscibeStream(deviceId, false, vexo::nyx::quality_low);
  const MediaId media = MediaOfDevice(deviceId);
  Note(__func__, "stats time sub begin... deviceId=" + deviceId + ",stream=" +
                     std::to_string(stream) + ",quality=" +
                     std::to_string(quality));
  m_subscribeRequestTime = CRtTimeValue::Time();
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  // The quality goes over as its level in a VideoQuality argument: high is passed as 4, normal as
  // 3 and low as 2. changeSubscribedVideoQuality does the same, so the two have to stay alike.
  return session->subscribeMedia(
      media, stream, static_cast<VideoQuality>(toVideoLevel(quality)));
}

// Leaves the stream to the engine's settings. A return of 0 says that the request was accepted;
// the outcome reaches the listener through onSubscriptionVideoResult.
int VideoImp::subscribe(const std::string& deviceId) {
  Note(__func__, "deviceId=" + deviceId);
  const int rv = working_getremotecamera(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  const vexo::nyx::StreamType stream =
      GetDefaultSubscibeStream(deviceId, false, vexo::nyx::quality_low);
  return subscribeInternal(deviceId, stream, vexo::nyx::quality_high);
}

int VideoImp::subscribe(const std::string& deviceId,
                        vexo::nyx::StreamType stream) {
  Note(__func__, "deviceId=" + deviceId + ",stream=" + std::to_string(stream));
  const int rv = working_getremotecamera(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  return subscribeInternal(deviceId, stream, vexo::nyx::quality_high);
}

// Asks for the main stream at the given quality. If the camera does not send a main stream,
// subscribeInternal falls back to the default choice.
int VideoImp::subscribe(const std::string& deviceId, VideoQuality quality) {
  const int rv = working_getremotecamera(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  return subscribeInternal(deviceId, vexo::nyx::stream_main, quality);
}

int VideoImp::changeSubscribedVideoQuality(const std::string& deviceId,
                                           VideoQuality quality) {
  if (deviceId.empty())
    return kIllegalArgument;
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  // There is no subscription to an own camera, so there is nothing to change and the call counts
  // as done.
  if (isSelfDevice(deviceId))
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",quality=" << quality;
  return session->changeSubscribedVideoQuality(
      MediaOfDevice(deviceId),
      static_cast<VideoQuality>(toVideoLevel(quality)));
}

// The room's state is not checked. The refusals go through Refused, so they also appear in the
// room's log.
int VideoImp::unsubscribe(const std::string& deviceId) {
  const int rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  Note(__func__, "deviceId = " + deviceId);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!m_cameraDeviceImp)
    return Refused(__func__, "m_cameraDevice is null.", kPointerIsNull);
  if (m_cameraDeviceImp->getCamera(deviceId).id.empty())
    return Refused(__func__, "Not found  camera device.", kNotFound);
  if (!session)
    return Refused(__func__, "m_streamSession is null.", kPointerIsNull);
  return session->unsubscribeMedia(MediaOfDevice(deviceId));
}

// --- switching, muting and queries
// -------------------------------------------------------

namespace {

// Each switch report takes the next number, process-wide.
std::atomic<int32_t> g_switchCounter{0};

// Text of the switch report. Any other type gives an empty string, and the report is sent with
// that.
const char* SwitchEvents(int32_t type) {
  if (type == vexo::nyx::ct_front)
    return "{\"camera_switch\":\"front\"}";
  if (type == vexo::nyx::ct_back)
    return "{\"camera_switch\":\"back\"}";
  return "";
}

}  // namespace

// Replaces one own camera by another in the session and then moves everything kept for the first
// to the second. The session acts first: if it refuses, records, default camera and publish
// records stay as they were.
int VideoImp::switchLocalCamera(const std::string& fromId,
                                const std::string& toId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(fromId);
  if (rv == 0)
    rv = InputStringArgValid(toId);
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "fromId =" << fromId << ", toID =" << toId;
  if (fromId == toId) {
    RTLOG_F(LS_WARNING) << "The fromId must be different from toId.";
    return kIllegalArgument;
  }
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  // Copies taken before anything changes. The statuses are exchanged from them further down, which
  // would not work on records read after the first update.
  const Camera from = cameras ? cameras->getCamera(fromId) : Camera();
  const Camera to = cameras ? cameras->getCamera(toId) : Camera();
  for (const Camera* camera : {&from, &to}) {
    if (!!camera->id.empty()) {
      RTLOG_F(LS_INFO) << "Not found camera by deviceId ="
                       << (camera == &from ? fromId : toId);
      return kNotFound;
    }
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  rv = session->switchLocalMedia(OwnMedia(fromId), OwnMedia(toId));
  if (rv != 0)
    return rv;
  // The two cameras trade their status: if the old one was published and the new one ready, the
  // old one is ready afterwards and the new one published.
  cameras->UpdateLocalCameraStatus(
      fromId, static_cast<vexo::nyx::DeviceStatus>(to.status));
  cameras->UpdateLocalCameraStatus(
      toId, static_cast<vexo::nyx::DeviceStatus>(from.status));
  cameras->setDefaultCamera(toId);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // The publish record goes along with the stream, so that later quality requests find the bit
    // rates and the quality step under the new id.
    auto it = m_publishInfos.find(fromId);
    PublishInfo moved = it == m_publishInfos.end() ? PublishInfo() : it->second;
    if (it != m_publishInfos.end())
      m_publishInfos.erase(it);
    m_publishInfos[toId] = moved;
  }
  room_pdu::UserActionEventsReq report;
  // Incremented before use, so the first report of the process has the id 1, and reports from
  // several threads get different numbers.
  const int32_t id = ++g_switchCounter;
  report.set_id(id);
  report.set_room_id(m_room ? m_room->getRoomId() : std::string());
  report.set_user_id(getSelfUserId());
  report.set_events(SwitchEvents(to.type));
  RTLOG_F(LS_INFO) << "switchevent1 eventstr =" << report.events()
                   << ",type =" << to.type << ",id=" << id;
  SendData(room_pdu::USER_ACTION_EVENTS_REQ, 0, getNodeId(getOwnerId(toId)), 0,
           room_pdu::SerializeBody(report));
  return 0;
}

// Switches from the default camera to the own camera of a type. If that camera is the default
// already, both ids are equal and switchLocalCamera refuses the call with kIllegalArgument.
int VideoImp::switchToLocalCamera(vexo::nyx::CameraType type) {
  int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  const std::string fromId =
      cameras ? cameras->getDefaultCamera().id : std::string();
  const std::string toId =
      cameras ? cameras->getLocalCamera(type).id : std::string();
  rv = InputStringArgValid(fromId);
  if (rv == 0)
    rv = InputStringArgValid(toId);
  if (rv != 0)
    return Failed(__func__, rv);
  // The default moves only with a switch that took place (the camera
  // device keeps the old one otherwise), whatever the mode.
  return switchLocalCamera(fromId, toId);
}

// Tells the type of the default camera, whether or not it is previewed or published.
vexo::nyx::CameraType VideoImp::getCurrentCameraType() {
  if (isRoomWorking() != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(isRoomWorking()))";
    return vexo::nyx::ct_unknow;
  }
  if (!m_cameraDeviceImp)
    return vexo::nyx::ct_unknow;
  return static_cast<vexo::nyx::CameraType>(
      m_cameraDeviceImp->getDefaultCamera().type);
}

// Asks the session what the camera captures now, which can differ from what was asked for. If the
// room, the camera or the session is missing, the result is a capability as newly constructed.
CameraCapability VideoImp::getRealCaptureCapability(
    const std::string& deviceId) {
  CameraCapability capability;
  if (isRoomWorking() != 0)
    return capability;
  const Camera camera = m_cameraDeviceImp
                            ? m_cameraDeviceImp->GetCameraInternal(deviceId)
                            : Camera();
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "Not found camera device. deviceId=" << deviceId;
    return capability;
  }
  if (rtcbase::scoped_refptr<StreamSession> session = Session())
    session->getCapturedCapability(MediaOfDevice(camera.id), capability);
  return capability;
}

// Changes the level and description of a camera on record. Data equal to what is stored also gives
// 0, but then nothing is sent to the room.
int VideoImp::updateCameraData(const std::string& deviceId,
                               int level,
                               const std::string& description) {
  int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(deviceId)))";
    return kIllegalArgument;
  }
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",level=" << level
                   << ",description=" << description;
  Camera camera = m_cameraDeviceImp
                      ? m_cameraDeviceImp->GetCameraInternal(deviceId)
                      : Camera();
  if (camera.id.empty()) {
    RTLOG_F(LS_ERROR) << "Not found camera device. deviceId=" << deviceId;
    return kNotFound;
  }
  UpdateCameraDataInternal(camera, level, description);
  return 0;
}

// Shared by mute and unmute, which pass their names for the log. The room's state is not checked;
// a missing session gives kWrongStatus.
int VideoImp::MuteOwnCamera(const char* operation,
                            const std::string& deviceId,
                            bool mute) {
  const int rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(operation, rv);
  RTLOG(LS_INFO) << kClass << operation << ": deviceId=" << deviceId;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG(LS_ERROR) << kClass << operation
                    << ": video stream session is null. deviceId=" << deviceId;
    return kWrongStatus;
  }
  return session->muteMedia(MediaOfDevice(deviceId), mute);
}

int VideoImp::muteLocalCamera(const std::string& deviceId) {
  return MuteOwnCamera(__func__, deviceId, true);
}

int VideoImp::unmuteLocalCamera(const std::string& deviceId) {
  return MuteOwnCamera(__func__, deviceId, false);
}

// Session for the yes or no queries. Null stands for a room that does not work, an invalid id or a
// missing session, and the callers turn each of these into false.
rtcbase::scoped_refptr<StreamSession> VideoImp::QuerySession(
    const std::string& deviceId) {
  if (isRoomWorking() != 0)
    return nullptr;
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(InputStringArgValid(fromId)))";
    return nullptr;
  }
  return Session();
}

bool VideoImp::isCameraPublished(const std::string& deviceId) {
  rtcbase::scoped_refptr<StreamSession> session = QuerySession(deviceId);
  return session && session->isMediaPublished(MediaOfDevice(deviceId));
}

bool VideoImp::isCameraSubscribed(const std::string& deviceId) {
  rtcbase::scoped_refptr<StreamSession> session = QuerySession(deviceId);
  return session && session->isMediaSubscribed(MediaOfDevice(deviceId));
}

bool VideoImp::isCameraOngoing(const std::string& deviceId,
                               const std::string& kind) const {
  // Session and MediaOfDevice are not const methods, hence the cast. This query and the next one
  // do not go through QuerySession, so they also answer while the room is not working.
  VideoImp* self = const_cast<VideoImp*>(this);
  rtcbase::scoped_refptr<StreamSession> session = self->Session();
  return session && session->isCameraOngoing(self->MediaOfDevice(deviceId), kind);
}

bool VideoImp::isCameraWait(const std::string& deviceId,
                            const std::string& kind) const {
  VideoImp* self = const_cast<VideoImp*>(this);
  rtcbase::scoped_refptr<StreamSession> session = self->Session();
  return session && session->isCameraWait(self->MediaOfDevice(deviceId), kind);
}

int VideoImp::getPublishedCameras(std::vector<Camera>& cameras) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  if (m_cameraDeviceImp)
    m_cameraDeviceImp->GetPublishedCameras(cameras);
  return 0;
}

// The session's subscriptions decide which cameras are listed, and the records supply the details.
// A subscription whose camera has no record is left out. The result is appended, so a vector that
// already holds cameras keeps them.
int VideoImp::getSubscribedCameras(std::vector<Camera>& cameras) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  std::vector<MediaId> medias;
  if (session)
    session->getSubscribedMedias(medias, "video");
  for (const MediaId& media : medias) {
    const Camera camera =
        m_cameraDeviceImp
            ? m_cameraDeviceImp->getCamera(
                  FullDeviceId(media.userId, media.deviceId))
            : Camera();
    if (!camera.id.empty())
      cameras.push_back(camera);
  }
  return 0;
}

// --- commands to another participant's camera
// -------------------------------------------------------

int VideoImp::SendCameraCommand(const std::string& deviceId, int opt) {
  // Sends a request to the owner's node, where HandleVideoIndiction deals with it. The result
  // tells only whether sending worked, not whether the owner complied.
  const std::string owner = getOwnerId(deviceId);
  const int32_t ownerNode = getNodeId(owner);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  room_pdu::ResourceIndiction command;
  command.set_resource_id(ids ? ids->toCompatibleId(owner, deviceId)
                              : deviceId);
  command.set_opt(static_cast<room_pdu::ResourceOpt>(opt));
  command.set_owner_id(ownerNode);
  // The operator is the sending node itself, as the receiver checks this number together with the
  // node the message came from.
  command.set_operator_id(getSelfNodeId());
  return SendData(room_pdu::VIDEO_INDICTION, 0, getSelfNodeId(), ownerNode,
                  room_pdu::SerializeBody(command));
}

// Like Failed, it returns the code for use in one statement, but it also takes a text and writes
// it to the room's log at level 3.
int VideoImp::Refused(const char* operation, const std::string& text, int code) {
  RTLOG(LS_ERROR) << kClass << operation << ": " << text;
  Action(operation, text, 3);
  return code;
}

// Asks another participant to publish a camera. Only the id travels: the publish options in the
// record are not sent, and the owner's side uses its own defaults in HandlePubResourceIdc.
int VideoImp::remotecmdPublishCamera(const Camera& camera) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(camera);
  if (rv != 0)
    return Failed(__func__, rv);
  if (!m_cameraDeviceImp || m_cameraDeviceImp->getCamera(camera.id).id.empty())
    return Refused(__func__, "Not found camera device.deviceId=" + camera.id,
                   kNotFound);
  Note(__func__, "camera" + toString(camera));
  return SendCameraCommand(camera.id, room_pdu::pub);
}

int VideoImp::remotecmdUnpublishCamera(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  if (!m_cameraDeviceImp || m_cameraDeviceImp->getCamera(deviceId).id.empty())
    return Refused(__func__, "Not found camera device.deviceId=" + deviceId,
                   kNotFound);
  // Tested here although the session is not used: the command itself goes through the room.
  if (!Session())
    return Refused(__func__, "streamSession is null.deviceId=" + deviceId,
                   kWrongStatus);
  Note(__func__, "deviceId =" + deviceId);
  return SendCameraCommand(deviceId, room_pdu::unpub);
}

// --- quality requests of the room
// ---------------------------------------------------------

void VideoImp::QueueModifyResourceReq(const std::string& body) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // The newest request replaces the one waiting, which gets no handling of its own.
  m_lastResourceReq = body;
  RTLOG_F(LS_INFO) << "Delay Do HandleModifyResourceReq";
  if (m_delayHandleTime != 0)
    return;  // The scheduled handling takes this latest body.
  rtcbase::RtThread* worker = workThread();
  // Nothing is scheduled without a work thread. m_delayHandleTime is still 0 then, so the next
  // request tries again.
  if (!worker)
    return;
  // 0 means none is pending, so a clock reading of 0 is taken as 1.
  m_delayHandleTime = std::max<uint32_t>(CRtTimeValue::Time(), 1);
  // Copied into the task, which compares it on waking with the number current by then; setListener
  // raises that number to cancel the task.
  const uint32_t generation = m_resourceReqGeneration;
  m_invoker->InvokeAsyncDelay(kModifyResourceDelayMs, worker,
                              [this, generation] {
                                DelayDoHandleModifyResourceReq(generation);
                              });
}

void VideoImp::DelayDoHandleModifyResourceReq(uint32_t generation) {
  std::string body;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // A listener set meanwhile dropped the request this was scheduled for.
    if (generation != m_resourceReqGeneration)
      return;
    // The mark is cleared and the body taken under the same lock. A request that arrives
    // afterwards sees 0 and schedules a new task, so none falls between the two.
    m_delayHandleTime = 0;
    body.swap(m_lastResourceReq);
  }
  if (body.empty()) {
    RTLOG_F(LS_WARNING) << "m_lastResourceReq is empty.";
    return;
  }
  // Called after the lock is released, as the handling goes into the session and sends a reply.
  HandleModifyResourceReq(body);
}

namespace {

std::string CapabilityText(const CameraCapability& cap) {
  char text[64];
  snprintf(text, sizeof(text), "[ %d * %d, %d]", cap.width, cap.height,
           cap.maxFPS);
  return text;
}

}  // namespace

// Computes a quality step from a record that describes the high step, so a record already lowered
// must not be passed as the base. With 1280 * 720 at 30 frames and 900000 bps, normal starts from
// 640 * 360, 300000 bps and 24 frames; low from 320 * 180, 112500 bps and 24 frames. High returns
// the record as it is.
VideoImp::PublishInfo VideoImp::DeriveQuality(const PublishInfo& record,
                                              VideoQuality quality) {
  PublishInfo out = record;
  if (quality == vexo::nyx::quality_high)
    return out;
  const int divisor = quality == vexo::nyx::quality_low ? 4 : 2;
  const int rateDivisor = quality == vexo::nyx::quality_low ? 8 : 3;
  CameraCapability smaller = record.capability;
  smaller.width = record.capability.width / divisor;
  smaller.height = record.capability.height / divisor;
  // The divided size need not be a supported one, so the nearest choice of the supported list
  // takes its place.
  out.capability = vexo::nyx::getBestCapabilityInSupported(smaller, true);
  out.minBitrateBps = record.minBitrateBps / rateDivisor;
  out.maxBitrateBps = record.maxBitrateBps / rateDivisor;
  // Set after the lookup, which replaces the whole capability including its frame rate. The
  // fraction is cut off: 24 frames give 19.
  out.capability.maxFPS = static_cast<int32_t>(record.capability.maxFPS * 0.8);
  out.quality = quality;
  return out;
}

// Prepares a change of quality without making it. The result is 0 with out filled,
// kAlreadyAtQuality when the camera is at that step, or kWrongStatus without a usable record; in
// the last two cases out is not touched.
int VideoImp::ComputeQualityCapability(const std::string& deviceId,
                                       VideoQuality quality,
                                       PublishInfo& out) {
  // A camera without a record is not given one here: an empty record
  // would later stand for a published camera in the substitution of
  // HandleModifyResourceReq.
  PublishInfo record;
  if (!GetPublishInfo(deviceId, record) || record.capability.width == 0 ||
      record.capability.height == 0)
    return kWrongStatus;
  // Steps are compared, not levels: levels 4 and 5 are both high, so going from one to the other
  // changes nothing.
  if (record.quality == quality)
    return kAlreadyAtQuality;
  out = DeriveQuality(record, quality);
  return 0;
}

// Handles a request of the room to raise or lower the quality of an own camera. It finds the
// camera, computes the target from the publish record, applies it in the session and sends a reply
// with the request's id. Once the check of the participants is passed, each path ends in that
// reply.
void VideoImp::HandleModifyResourceReq(const std::string& body) {
  // The one case without a reply: with nobody to count, the request is dropped.
  if (!m_userManager || m_userManager->getParticipantsCount() < 1) {
    RTLOG_F(LS_WARNING) << "only one user in room. do not modify.";
    return;
  }
  room_pdu::ModifyResourceReq request;
  request.ParsePartialFromString(body);
  std::string deviceId = request.info().resource_id();
  const int level = request.video_level();
  int result = 0;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  if (!session || !cameras)
    result = kWrongStatus;
  else if (deviceId.empty() || cameras->getCamera(deviceId).id.empty())
    result = kIllegalArgument;
  // In this mode the default camera is the one published, so it takes the place of whichever
  // camera was named.
  if (result == 0 && m_isfrontback)
    deviceId = cameras->getDefaultCamera().id;
  // A camera that is not published is replaced by the first one that has a publish record. After
  // an error above this only changes the id in the log, as the result is kept.
  if (!isCameraPublished(deviceId)) {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    if (!m_publishInfos.empty())
      deviceId = m_publishInfos.begin()->first;
  }
  const std::string ids = ",id = " + request.id() + ", deviceId = " +
                          deviceId + ", level = " + std::to_string(level);
  if (result != 0) {
    Note(__func__, " ret=" + std::to_string(result) + ids);
  } else {
    const VideoQuality quality = toVideoQuality(level);
    PublishInfo target;
    const int computed = ComputeQualityCapability(deviceId, quality, target);
    // The result stays 0, so the room is told that the request is fulfilled although nothing had
    // to change.
    if (computed == kAlreadyAtQuality) {
      Note(__func__, "now is the requ quality. id=" + request.id() +
                         ", deviceId = " + deviceId +
                         ", level = " + std::to_string(level));
    } else if (computed != 0) {
      result = kWrongStatus;
      PublishInfo stored;
      GetPublishInfo(deviceId, stored);
      Note(__func__, "no suitable cap. id=" + request.id() + ", deviceId = " +
                         deviceId + ", level = " + std::to_string(level) +
                         ", " + CapabilityText(stored.capability) +
                         ",capture:" + CapabilityText(target.capability));
    } else {
      const MediaId media = OwnMedia(deviceId);
      // The rates are set before the size. If the change of size fails, they have to be taken
      // back, which happens further down.
      session->setVideoBitrate(media, target.minBitrateBps,
                               target.maxBitrateBps, false);
      result = session->changeVideoQuality(media, vexo::nyx::stream_main,
                                           target.capability, false);
      PublishInfo stored = target;
      {
        std::lock_guard<std::recursive_mutex> lock(*m_lock);
        // Looked up anew, as the lock was free during the session calls and the camera may have
        // been unpublished meanwhile. find is used so that no record is created for it.
        auto it = m_publishInfos.find(deviceId);
        if (it != m_publishInfos.end()) {
          // Only the step is noted. Capability and bit rates keep the values of the high step,
          // from which the next request is computed again.
          if (result == 0)
            it->second.quality = quality;
          stored = it->second;
        }
      }
      if (result != 0) {
        // The stream stays at its step: so do its bit rates.
        const PublishInfo current = DeriveQuality(stored, stored.quality);
        // For a camera that stays at normal and has a recorded maximum of 900000, this sets 300000
        // again.
        session->setVideoBitrate(media, current.minBitrateBps,
                                 current.maxBitrateBps, false);
      }
      Note(__func__, "id=" + request.id() + ", deviceId = " + deviceId +
                         ", level = " + std::to_string(level) +
                         ",ret=" + std::to_string(result) + ", " +
                         CapabilityText(target.capability) + ",bps:" +
                         std::to_string(target.minBitrateBps) + "--" +
                         std::to_string(target.maxBitrateBps));
    }
  }
  // The result is 0, one of the codes set above, or what the session answered to the change of
  // size.
  room_pdu::ModifyResourceRep reply;
  reply.set_id(request.id());
  reply.set_result(result);
  SendData(room_pdu::MODIFY_RESOURCE_REP, 0, getSelfNodeId(), 0,
           room_pdu::SerializeBody(reply));
}

}  // namespace rtcimp
