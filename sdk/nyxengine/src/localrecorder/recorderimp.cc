/*
 * Writes a room's mixed recording into one KVF file: the audio of all users as one stream, each
 * added video as another, and the layout as commands for whoever plays the file. It acts as the
 * sink of recorders that it creates through its owner, so control goes out to the owner and
 * encoded frames come back on media threads. The file must be opened first, and frames are written
 * only between start and pause or stop. One lock guards the writer, the lists and the first-frame
 * times; it is released before each call that creates, selects for or stops a recorder, because
 * the frame callbacks take it too.
 */
#include "src/localrecorder/recorderimp.h"

#include <algorithm>
#include <utility>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_video.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

// Returned when the writer cannot be created; the code below it is for opening a second file while
// one is open.
constexpr int kLogicFailed = 1001;
constexpr int kWrongStatus = 1015;
constexpr uint32_t kLateFirstFrameMs = 10000;
constexpr int kMinMixerSide = 100;
// 16-bit PCM, 16 kHz mono: the audio every session recorder delivers.
constexpr int kPcmCodec = 0;

#define MIX_LOG(sev, operation) \
  RTLOG(sev) << "rtcimp::MixRecorderImp::" << operation << ": "

// Hands |rv| back so that a check can log and return in one statement. AssertFailed does the same
// for steps that were tried and failed, as opposed to refused input.
int Failed(const char* operation, int line, const char* check, int rv) {
  RTLOG(LS_ERROR) << __FILE__ << ":" << line << ", rtcimp::MixRecorderImp::"
                  << operation << " Failed: " << check;
  return rv;
}

int AssertFailed(const char* operation, int line, int rv) {
  RTLOG(LS_ERROR) << __FILE__ << ":" << line << ", rtcimp::MixRecorderImp::"
                  << operation << " Assert failed: RT_SUCCEEDED(ret)";
  return rv;
}

// For m_videos the caller must hold m_lock, as the list changes while media threads search it.
bool Contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// The owner is kept as a bare pointer and must outlive any open file: closing one calls back into
// it to stop the recorders.
MixRecorderImp::MixRecorderImp(vexo::nyx::IMLocalRecord* owner)
    : m_owner(owner) {
  RTLOG(LS_INFO) << "rtcimp::MixRecorderImp::MixRecorderImp this=" << this;
}

MixRecorderImp::~MixRecorderImp() {
  RTLOG(LS_INFO) << "rtcimp::MixRecorderImp::~MixRecorderImp this=" << this;
  // A recorder left running would call a freed sink; an open file would
  // never be closed.
  stop();
}

// Gives a copy taken under the lock. The name survives stop() and is also set when creating the
// file failed, so it does not tell whether a file is open.
std::string MixRecorderImp::getFileName() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_fileName;
}

// Runs in three steps: open the writer under the lock, set up the audio recorder without it, then
// lock again to add the stream. The writer may have gone in between, so the last step looks at it
// anew.
int MixRecorderImp::initKvfFile(const std::string& fileName) {
  if (fileName.empty())
    return Failed("initKvfFile", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  MIX_LOG(LS_INFO, "initKvfFile") << "filename=" << fileName
                                  << " this=" << this;
  std::string audioId;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The open file would be lost, its recorders left running.
    if (m_writer)
      return Failed("initKvfFile", __LINE__, "(RT_FAILED(rv)) file is open",
                    kWrongStatus);
    m_fileName = fileName;
    m_writer = IKvfWriter::create(m_fileName, false);
    if (!m_writer) {
      RTLOG(LS_ERROR) << "rtcimp::MixRecorderImp::initKvfFile: "
                      << "IKvfWriter create failed. filename=" << fileName
                      << " this=" << this;
      return kLogicFailed;
    }
    // Set before the recorder exists, because onAudioData drops whatever does not carry this id.
    m_audioRecorderId = vexo::NYX_userId_allUser;
    audioId = m_audioRecorderId;
  }
  int ret = m_owner->createRecorder(this, audioId, true);
  if (ret == 0) {
    ret = m_owner->selectAllAudio4Recorder(audioId);
    // The recorder was made but has nothing selected, so it is taken back before the file is
    // closed.
    if (ret != 0)
      m_owner->stopRecorder(audioId);
  }
  std::lock_guard<std::mutex> hold(m_lock);
  if (ret != 0) {
    // Nothing stays open of a file that does not record.
    m_audioRecorderId.clear();
    closeWriterLocked();
    return AssertFailed("initKvfFile", __LINE__, ret);
  }
  if (!m_writer)  // stopped meanwhile
    return Failed("initKvfFile", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  return m_writer->addStream(audioId, 0, std::string());
}

// Only stores the value, so unlike setMixerSize and addMetaData it works without an open file.
int MixRecorderImp::setBackgroud(const std::string& background) {
  if (background.empty())
    return Failed("setBackgroud", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  MIX_LOG(LS_INFO, "setBackgroud") << "background=" << background
                                   << " this=" << this;
  std::lock_guard<std::mutex> hold(m_lock);
  m_background = background;
  return 0;
}

int MixRecorderImp::setMixerSize(int width, int height) {
  // Each side is checked by itself and 100 is the least allowed: 100x100 passes, 99x720 is
  // refused, without a log line.
  if (width < kMinMixerSide || height < kMinMixerSide)
    return kIllegalArgument;
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_writer)
    return Failed("setMixerSize", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  MIX_LOG(LS_INFO, "setMixerSize") << "width=" << width << ",height=" << height
                                   << " this=" << this;
  return m_writer->addCommand(
      "mergeview", IKvfFile::mergeview2string(static_cast<uint16_t>(width),
                                              static_cast<uint16_t>(height)));
}

int MixRecorderImp::addMetaData(const std::string& tag,
                                const std::string& value) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_writer)
    return Failed("addMetaData", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  MIX_LOG(LS_INFO, "addMetaData") << "mtag=" << tag << ",value=" << value
                                  << " this=" << this;
  // Written with the lock held, so that a stop() on another thread cannot destroy the writer
  // during the call.
  return m_writer->addMetaData(tag, value);
}

// Adds a video or moves one already there. Both write a "video-add" command with the new
// rectangle; only the first call for a device goes on to create a recorder.
int MixRecorderImp::addmodVideo(const std::string& deviceId,
                                int z,
                                float x,
                                float y,
                                float w,
                                float h) {
  // The layout is the caller's: values out of range are only logged.
  InputValueRange(w, 0.1f, 1.0f);
  InputValueRange(h, 0.1f, 1.0f);
  InputValueRange(x, 0.0f, 1.0f);
  InputValueRange(y, 0.0f, 1.0f);
  if (deviceId.empty())
    return Failed("addmodVideo", __LINE__, "(RT_FAILED(rv))",
                  kIllegalArgument);
  {
    // An early look that spares the codec query when no file is open. The lock is given up again
    // for that query, so the check is repeated afterwards.
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_writer)
      return Failed("addmodVideo", __LINE__, "(RT_FAILED(rv))",
                    kIllegalArgument);
  }
  MIX_LOG(LS_INFO, "addmodVideo")
      << "mid=" << deviceId << ",z=" << z << ", rect:" << x << "," << y << " "
      << w << "," << h << " this=" << this;
  // Read before the lock: it asks the room's video module.
  const vexo::nyx::VideoCodec codec = CodecOf(deviceId);
  bool known;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_writer)
      return Failed("addmodVideo", __LINE__, "(RT_FAILED(rv))",
                    kIllegalArgument);
    m_writer->addStream(deviceId, 0, std::string());
    const int ret = m_writer->addCommand(
        "video-add", IKvfFile::videoadd2string(
                         deviceId, static_cast<uint16_t>(z), x, y, w, h));
    if (ret != 0)
      return AssertFailed("addmodVideo", __LINE__, ret);
    // Looked up and, if new, listed within one hold of the lock, so two calls for the same device
    // cannot both go on to create its recorder.
    known = Contains(m_videos, deviceId);
    // Refreshed on repeated calls too, so frames written from now on carry the codec the camera
    // publishes at this moment.
    m_codecs[deviceId] = codec;
    // Listed before its recorder starts, so that its first (key) frame is
    // written.
    if (!known)
      m_videos.push_back(deviceId);
  }
  if (known)
    return 0;  // a repeated call only moves the video
  // The device id doubles as the recorder id; that is how onVideoData finds the frame's video in
  // m_videos.
  const int ret = m_owner->createRecorder(this, deviceId, true);
  if (ret != 0) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Off the list again, or a later call would take the video as known and never try to create
    // its recorder.
    m_videos.erase(std::remove(m_videos.begin(), m_videos.end(), deviceId),
                   m_videos.end());
    return AssertFailed("addmodVideo", __LINE__, ret);
  }
  // Its answer is returned; the video stays listed whatever it is.
  return m_owner->selectVideo4Recorder(deviceId, deviceId);
}

// The video leaves the list before its recorder is stopped, so frames that still arrive meanwhile
// are dropped by onVideoData. The stop itself comes after the lock is released.
void MixRecorderImp::removeVideo(const std::string& deviceId) {
  if (deviceId.empty()) {
    Failed("removeVideo", __LINE__, "(RT_FAILED(InputStringArgValid(mid)))",
           0);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_writer) {
      Failed("removeVideo", __LINE__,
             "(RT_FAILED(InputPointArgValid(kvfwriter_)))", 0);
      return;
    }
    MIX_LOG(LS_INFO, "removeVideo") << "mid=" << deviceId << " this=" << this;
    m_writer->addCommand("video-rmv", IKvfFile::videormv2string(deviceId));
    m_videos.erase(std::remove(m_videos.begin(), m_videos.end(), deviceId),
                   m_videos.end());
    m_codecs.erase(deviceId);
    m_firstFrames.erase(deviceId);
  }
  m_owner->stopRecorder(deviceId);
}

void MixRecorderImp::clearVideos() {
  MIX_LOG(LS_INFO, "clearVideos") << "this=" << this;
  stopMixRecorders();
}

int MixRecorderImp::start() {
  MIX_LOG(LS_INFO, "start") << "this=" << this;
  // The time is set before the flag, so that a frame accepted right away already has a start to be
  // measured from.
  m_startTime = CRtTimeValue::Time();
  m_started = true;
  return 0;
}

// Recorders keep running and the file stays open; the callbacks just drop the frames until start()
// is called again.
int MixRecorderImp::pause() {
  MIX_LOG(LS_INFO, "pause") << "this=" << this;
  m_started = false;
  return 0;
}

// Without an open file it does nothing, so it may be called repeatedly. The order matters: refuse
// frames, stop the recorders, and only then destroy the writer they deliver to. The first lock
// ends early because stopMixRecorders takes the same non-recursive mutex.
int MixRecorderImp::stop() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_writer)
      return 0;
  }
  MIX_LOG(LS_INFO, "stop") << "this=" << this;
  m_started = false;
  stopMixRecorders();
  std::lock_guard<std::mutex> hold(m_lock);
  closeWriterLocked();
  return 0;
}

// The caller holds m_lock. A null writer is accepted, so the second of two overlapping stops finds
// nothing left to close.
void MixRecorderImp::closeWriterLocked() {
  if (m_writer)
    IKvfWriter::destroy(m_writer);
  m_writer = nullptr;
}

// Swaps the ids into locals under the lock and stops the recorders after it. The members are left
// empty, so a second call has no recorder to stop twice.
void MixRecorderImp::stopMixRecorders() {
  std::string audioId;
  std::vector<std::string> videos;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // From here the sink drops what these recorders still deliver.
    audioId.swap(m_audioRecorderId);
    videos.swap(m_videos);
    for (const std::string& id : videos) {
      auto first = m_firstFrames.find(id);
      if (first == m_firstFrames.end()) {
        RTLOG(LS_INFO) << "mix recorder, video=" << id << " no key frame.";
        continue;
      }
      // With a start at 3000 and a first frame at 15000 the delay is 12000, above the limit of
      // 10000, and is logged; exactly 10000 is not.
      const uint32_t delay = first->second - m_startTime;
      if (delay > kLateFirstFrameMs)
        RTLOG(LS_INFO) << "mix recorder, video=" << id << " delay=" << delay;
    }
    m_firstFrames.clear();
    m_codecs.clear();
  }
  if (!audioId.empty())
    m_owner->stopRecorder(audioId);
  for (const std::string& id : videos)
    m_owner->stopRecorder(id);
}

// Falls back to H.264 at each gap: no video module, no camera interface, an unknown camera or one
// without a main stream. Calls into other modules, so m_lock must not be held.
vexo::nyx::VideoCodec MixRecorderImp::CodecOf(const std::string& deviceId) {
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(m_owner->getRoom());
  vexo::nyx::ICameraDevice* cameras = video ? video->getCameraDevice() : nullptr;
  if (!cameras)
    return vexo::nyx::codec_h264;
  const vexo::nyx::Camera camera = cameras->getCamera(deviceId);
  if (camera.id.empty() || !camera.publishOptions.hasMainStream())
    return vexo::nyx::codec_h264;
  return camera.publishOptions.getStreamCodec(vexo::nyx::stream_main);
}

void MixRecorderImp::onVideoData(const std::string& recorderId,
                                 int64_t timestamp,
                                 int width,
                                 int height,
                                 bool keyFrame,
                                 const uint8_t* data,
                                 int length) {
  (void)timestamp;
  // A cheap way out before the lock. The flag is read again under it, because a pause or stop may
  // come while this thread waits.
  if (!m_started || length < 0)
    return;
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_started || !m_writer || !Contains(m_videos, recorderId))
    return;
  // Only the first frame that gets this far sets the time, so frames dropped before start() do not
  // count as the video's first.
  if (!m_firstFrames.count(recorderId))
    m_firstFrames[recorderId] = CRtTimeValue::Time();
  auto codec = m_codecs.find(recorderId);
  m_writer->writeMedia(
      recorderId, 2, data, static_cast<uint32_t>(length),
      IKvfFile::videoparm2string(
          codec == m_codecs.end() ? vexo::nyx::codec_h264 : codec->second,
          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
          keyFrame));
}

void MixRecorderImp::onAudioData(const std::string& recorderId,
                                 int64_t timestamp,
                                 int sampleRate,
                                 int channels,
                                 const uint8_t* data,
                                 int length) {
  (void)timestamp;
  (void)sampleRate;
  (void)channels;
  if (!m_started || length < 0)
    return;
  std::lock_guard<std::mutex> hold(m_lock);
  // Once the recorders are being stopped m_audioRecorderId is empty, so late audio no longer
  // matches and is dropped even while the writer is still open.
  if (!m_started || !m_writer || recorderId != m_audioRecorderId)
    return;
  m_writer->writeMedia(recorderId, 1, data, static_cast<uint32_t>(length),
                       IKvfFile::audioparm2string(kPcmCodec));
}

}  // namespace rtcimp
