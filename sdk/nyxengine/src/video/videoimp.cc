#include "src/video/videoimp.h"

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

const char kClass[] = "rtcimp::VideoImp::";

constexpr int kPointerIsNull = 1005;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;
constexpr int kNotSupportResolution = 1028;

constexpr uint32_t kHasCameraBit = 0x20000000u;
constexpr uint32_t kCameraPublishedBit = 0x10000000u;

template <typename T>
T EngineOption(vexo::nyx::EngineOption option, T fallback) {
  T value = fallback;
  if (NYXEngineImp* engine = NYXEngineImp::existing())
    engine->getOption(option, &value);
  return value;
}

std::string Pointer(const void* pointer) {
  std::ostringstream text;
  text << pointer;
  return text.str();
}

// The failure line of an entry check or argument check.
int Failed(const char* operation, int rv) {
  RTLOG(LS_ERROR) << kClass << operation << ": Failed: (RT_FAILED(rv)) rv="
                  << rv;
  return rv;
}

room_pdu::CameraType ProtocolCameraType(int32_t type) {
  if (type == vexo::nyx::ct_front)
    return room_pdu::front;
  if (type == vexo::nyx::ct_back)
    return room_pdu::back;
  return room_pdu::unknown;
}

}  // namespace

VideoImp::VideoImp()
    : m_isfrontback(EngineOption(vexo::nyx::eo_camera_front_back, false)) {
  ModuleCallLog::Record("VideoImp::VideoImp");
  RTLOG_F(LS_INFO) << " isfrontback:" << m_isfrontback;
}

VideoImp::~VideoImp() {
  ModuleCallLog::Record("VideoImp::~VideoImp");
  RTLOG_F(LS_INFO) << static_cast<const void*>(this);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  DropStreamSession();
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_publishInfos.clear();
}

// --- binding
// -----------------------------------------------------------------

void VideoImp::Init(RoomImp* room,
                    rtcbase::scoped_refptr<StreamSession> streamSession,
                    CameraDeviceImp* cameraDeviceImp,
                    rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("VideoImp::Init");
  m_cameraDeviceImp = cameraDeviceImp;
  HoldStreamSession(streamSession);
  initRoomModule(room, workThread, signalThread);
}

void VideoImp::UnInit() {
  ModuleCallLog::Record("VideoImp::UnInit");
  DropStreamSession();
  uninitRoomModule();
}

void VideoImp::DropStreamSession() {
  HoldStreamSession(nullptr);
}

rtcbase::scoped_refptr<StreamSession> VideoImp::Session() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_streamSession;
}

void VideoImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("VideoImp::SetStreamSession");
  HoldStreamSession(streamSession);
}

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

void VideoImp::DispatchData(int type,
                            int /*priority*/,
                            int /*srcNodeId*/,
                            int /*dstNodeId*/,
                            const std::string& /*body*/) {
  ModuleCallLog::Record("VideoImp::DispatchData " + std::to_string(type));
}


void VideoImp::OnLocalCameraPlugin(vexo::nyx::Camera camera) {
  ModuleCallLog::Record("VideoImp::OnLocalCameraPlugin " + camera.id);
}

void VideoImp::OnLocalCameraPlugout(vexo::nyx::Camera camera) {
  ModuleCallLog::Record("VideoImp::OnLocalCameraPlugout " + camera.id);
}

vexo::nyx::ICameraDevice* VideoImp::getCameraDevice() {
  return m_cameraDeviceImp;
}

// --- helpers
// -----------------------------------------------------------------

void VideoImp::Action(const char* operation,
                      const std::string& text,
                      int level) {
  if (m_room)
    m_room->RoomImp::createLogPduMsg(kClass + std::string(operation) + ":" +
                                         text,
                                     level, 0);
}

std::string VideoImp::FullOwnDeviceId(const std::string& deviceId) {
  if (RoomImp* room = m_room)
    return room->getFullDeviceId(deviceId);
  return getSelfUserId() + "_" + deviceId;
}

MediaId VideoImp::OwnMedia(const std::string& deviceId) {
  return MediaId(getSelfUserId(), deviceId, MediaId::kVideo);
}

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

bool VideoImp::GetPublishInfo(const std::string& deviceId, PublishInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  auto it = m_publishInfos.find(deviceId);
  if (it == m_publishInfos.end())
    return false;
  info = it->second;
  return true;
}

VideoQuality VideoImp::toVideoQuality(int level) {
  if (level > 3)
    return vexo::nyx::quality_high;
  if (level == 3)
    return vexo::nyx::quality_normal;
  return vexo::nyx::quality_low;
}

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
  m_listener = listener;
  m_lastResourceReq.clear();
  m_delayHandleTime = 0;
  return 0;
}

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
  if (session && (rv == 0 || rv == kWrongStatus)) {
    int32_t storedMin = 0;
    int32_t storedMax = 0;
    session->getVideoBitrate(deviceId, storedMin, storedMax);
    {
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
  return session->changeVideoQuality(OwnMedia(deviceId), vexo::nyx::stream_main,
                                     capability, true);
}

// --- default options and the capability check
// --------------------------------

VideoImp::DefaultVideoOptions VideoImp::ReadDefaultVideoOptions() {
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

PublishVideoOptions VideoImp::GetDefaultPublishOptions(
    const VideoDeviceOptions& deviceOptions) {
  return DefaultPublishOptions(deviceOptions, ReadDefaultVideoOptions());
}

PublishVideoOptions VideoImp::DefaultPublishOptions(
    const VideoDeviceOptions& deviceOptions,
    const DefaultVideoOptions& engine) {
  const auto codec = static_cast<vexo::nyx::VideoCodec>(engine.codec);
  PublishVideoOptions options;
  if (engine.capability.isValid()) {
    options.setStreamOptions(vexo::nyx::stream_main, engine.capability, codec);
    return options;
  }
  int32_t quality = engine.quality;
  if (!deviceOptions.hasQuality(static_cast<VideoQuality>(quality)))
    quality = quality == vexo::nyx::quality_high ? vexo::nyx::quality_normal
                                                 : vexo::nyx::quality_low;
  if (!deviceOptions.hasQuality(static_cast<VideoQuality>(quality)))
    quality = vexo::nyx::quality_low;
  options.setRatio(static_cast<vexo::nyx::VideoRatio>(engine.ratio));
  options.setStreamOptions(vexo::nyx::stream_main,
                           static_cast<VideoQuality>(quality), codec);
  if (engine.assist1 && (quality == vexo::nyx::quality_high ||
                         quality == vexo::nyx::quality_normal)) {
    options.setStreamOptions(vexo::nyx::stream_assist1, vexo::nyx::quality_low,
                             codec);
  }
  options.normalize(deviceOptions.getMask());
  return options;
}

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
  return session->previewMedia(media, options, render, capturer);
}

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
  if (m_isfrontback) {
    const Camera current = m_cameraDeviceImp->getDefaultCamera();
    if (type != current.type) {
      unpreviewLocalCamera();
      m_cameraDeviceImp->setDefaultCamera(deviceId);
    }
  }
  return previewLocalCamera(deviceId, render);
}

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
  camera.id = FullOwnDeviceId(camera.id);
  RTLOG_F(LS_INFO) << "fake device. id=" << camera.id
                   << ",capture=" << static_cast<void*>(capturer) << ","
                   << toString(camera.publishOptions);
  if (camera.deviceOptions.getMask() == 0)
    camera.deviceOptions.setCapabilities(vexo::nyx::getSupportedCapabilities());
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

int VideoImp::unpreviewLocalCamera() {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  RTLOG_F(LS_INFO) << "default camera";
  return UnpreviewLocalCameraInternal(
      m_cameraDeviceImp ? m_cameraDeviceImp->getDefaultCamera() : Camera());
}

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
  if (camera.id.empty()) {
    m_cameraDeviceImp->LoadCameraDevice(getSelfUserId());
    camera = m_cameraDeviceImp->GetDefaultCameraInternal();
  }
  return PublishLocalCameraInternal(camera);
}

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
  const std::string text = "camera.name=" + camera.name + ",camera.id=" +
                           camera.id;
  RTLOG_F(LS_INFO) << text;
  Action("publishLocalCamera", text, 2);
  return PublishLocalCameraInternal(camera);
}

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
  if (capturer->getFourFormat() == vexo::nyx::FOURCC_H264 &&
      camera.publishOptions.getMask() == 0) {
    // Pre-encoded input cannot be scaled into several streams.
    camera.publishOptions.setStreamOptions(vexo::nyx::stream_main,
                                           vexo::nyx::quality_high,
                                           vexo::nyx::codec_h264);
  }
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
  m_publishRequestTime = CRtTimeValue::Time();
  return session->publishMedia(OwnMedia(camera.id), camera.publishOptions,
                               capturer);
}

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
  if (m_isfrontback &&
      m_cameraDeviceImp->getDefaultCamera().id != camera.id) {
    unpublishLocalCamera();
    m_cameraDeviceImp->setDefaultCamera(camera.id);
  }
  Camera held = m_cameraDeviceImp->GetCameraInternal(camera.id);
  if (held.id.empty()) {
    RTLOG_F(LS_WARNING) << "Invalid Camera.";
    return kNotFound;
  }
  UpdateCameraDataInternal(held, camera.level, camera.description);
  PublishVideoOptions options = camera.publishOptions;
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
  return UnpublishLocalCameraInternal(m_cameraDeviceImp->getCamera(deviceId));
}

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
  const std::string owner = getOwnerId(deviceId);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  return MediaId(owner, ids ? ids->toCompatibleId(owner, deviceId) : deviceId,
                 MediaId::kVideo);
}

std::string VideoImp::FullDeviceId(const std::string& userId,
                                   const std::string& deviceId) {
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  if (ids)
    return ids->toFullDeviceId(userId, deviceId);
  if (deviceId.find('_') != std::string::npos)
    return deviceId;
  return userId + "_" + deviceId;
}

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
  rtcbase::RtThread* worker = workThread();
  if (worker && !worker->isCurrent()) {
    // The render manager binds renders on the work thread only.
    int result = kWrongStatus;
    auto run = [&] { result = attachRender(deviceId, render); };
    rtcbase::RtFunctorMessageHandler<void, decltype(run)> handler(run);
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
  if (!session || !render)
    return 0;
  return session->detachRender(render);
}

// --- the video mixer
// ---------------------------------------------------------

int VideoImp::setMixerDataListener(vexo::nyx::IVideoRender* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    RTLOG_F(LS_ERROR) << "m_streamSession is null. video listener="
                      << static_cast<void*>(listener);
    return kWrongStatus;
  }
  RTLOG_F(LS_INFO) << "video listener=" << static_cast<void*>(listener);
  return session->setMixerDataListener(listener);
}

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
  if (!isSelfDevice(deviceId) && !session->isMediaSubscribed(media)) {
    RTLOG_F(LS_ERROR) << "Video has not subscribed.";
    return kWrongStatus;
  }
  return session->setMixerMainVideo(media);
}

int VideoImp::setMixerVideoSize(int width, int height, int /*reserved*/) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "width=" << width << ",height=" << height;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->setMixerVideoSize(width, height);
}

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
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  const std::string line = "m_listener = " + Pointer(m_listener) + ", " + text;
  Note(operation, line);
  rtcbase::RtThread* events = signalThread();
  IListener* listener = m_listener;
  if (listener && events)
    m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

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
  if (result == 0 && cameras)
    cameras->UpdateLocalCameraStatus(deviceId, vexo::nyx::ds_published);
  CallBack_onPublishLocalResult(result, deviceId);
  if (result != 0 || !cameras)
    return;
  const Camera camera = cameras->getCamera(deviceId);
  PublishInfo info;
  info.capability =
      camera.publishOptions.getStreamCapability(vexo::nyx::stream_main);
  if (rtcbase::scoped_refptr<StreamSession> session = Session())
    session->getVideoBitrate(deviceId, info.minBitrateBps, info.maxBitrateBps);
  info.quality = vexo::nyx::quality_high;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_publishInfos[deviceId] = info;
  }
  char cap[64];
  snprintf(cap, sizeof(cap), "[ %d * %d, %d]", info.capability.width,
           info.capability.height, info.capability.maxFPS);
  Note(__func__, "id = " + deviceId + ", pubinfo: bitrate[" +
                     std::to_string(info.minBitrateBps) + " -" +
                     std::to_string(info.maxBitrateBps) + "] cap-" + cap +
                     " qua-" + std::to_string(info.quality));
  CallBack_onPublishCameraNotify(camera);
  CallBack_onCameraStatusNotify(vexo::nyx::ds_published, deviceId);
  UpdateUserCameraStatus(userId);
}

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
    if (camera.id.empty())
      camera = cameras->GetRemovedCamera(deviceId);
    CallBack_onUnpublishCameraNotify(camera);
    CallBack_onCameraStatusNotify(
        static_cast<vexo::nyx::DeviceStatus>(camera.status), deviceId);
    UpdateUserCameraStatus(userId);
  }
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_publishInfos.erase(deviceId);
}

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
    if (rtcbase::scoped_refptr<StreamSession> session = Session())
      session->unsubscribeMedia(MediaId(userId, deviceId, MediaId::kVideo));
    result = kWrongStatus;
  }
  CallBack_onSubscribeResult(result, fullId);
}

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
  if (camera.id.empty())
    camera = cameras->GetRemovedCamera(fullId);
  camera.publishOptions = PublishVideoOptions();
  CallBack_onUnpublishCameraNotify(camera);
  CallBack_onCameraStatusNotify(
      static_cast<vexo::nyx::DeviceStatus>(camera.status), fullId);
  UpdateUserCameraStatus(userId);
}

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
    if (getOwnerId(camera.id) == userId) {
      bits |= kCameraPublishedBit;
      break;
    }
  }
  vexo::nyx::UserStatus status;
  status.setValue(bits);
  m_userManager->UpdateUserCameraStatus(userId, status);
}

void VideoImp::CloseAllSubscriptionVideo(const std::string& userId) {
  ModuleCallLog::Record("VideoImp::CloseAllSubscriptionVideo " + userId);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  Note(__func__, "userId=" + userId + "m_streamSession = " +
                     Pointer(session.get()));
  CameraDeviceImp* cameras = m_cameraDeviceImp;
  std::vector<Camera> remote;
  if (cameras)
    cameras->getRemoteCameras(userId, remote);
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
    detachRender(id);
    session->unsubscribeMedia(media);
    removeMixerOverlayVideo(id);
    Camera camera = cameras ? cameras->getCamera(id) : Camera();
    camera.status = vexo::nyx::ds_none;
    CallBack_onUnpublishCameraNotify(camera);
    CallBack_onCameraStatusNotify(vexo::nyx::ds_none, id);
    for (auto it = remote.begin(); it != remote.end(); ++it) {
      if (it->id == id) {
        remote.erase(it);
        break;
      }
    }
  }
  for (const Camera& camera : remote)
    CallBack_onCameraStatusNotify(vexo::nyx::ds_none, camera.id);
  if (cameras)
    cameras->DeleteUserCamera(userId);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMVideo* IMVideo::getVideo(IRoom* room) {
  if (!room)
    return nullptr;
  return static_cast<rtcimp::RoomImp*>(room)->getVideoImp();
}

}  // namespace nyx
}  // namespace vexo
