/*
 * Connects a recorder to a stream session and passes the selected media on to a file or an
 * application sink. A selection is first stored in a map and then attached, so it can wait for
 * media the session does not have yet; the attached maps hold what the session accepted. Encoded
 * video goes from the session straight into EncodedFrameCallback, while single audios pass through
 * participants of the recorder's own mixer and arrive in onAudioData. The session must be set
 * before a selection, and stopping clears it, after which attaching gives 1015. Subclasses stop
 * the base part first and only then take the media lock to drop their target.
 */
#include "src/nyxbase/peerconnection/mediarecorder.h"

#include <strings.h>

#include "recbox/mediafile.h"
#include "src/nyxbase/peerconnection/audiomixer.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr int kNotImplemented = 1004;
constexpr int kInvalidArgument = 1008;
// Has two uses: the session's answer for media that is not there yet, which SelectVideo and
// SelectAudio turn into 0, and the result of StartRecorder when no file could be opened.
constexpr int kNotFound = 1011;
constexpr int kWrongState = 1015;
constexpr char kNoSession[] = "m_streamSession is null";
constexpr char kInvalidId[] = "MediaId is not valid";
constexpr char kStopped[] = "Stream already stoped, m_streamSession is null";

// Recursive because the control methods nest: SelectVideo holds the lock while it calls
// DetachVideo and AttachVideo, which take it again.
typedef std::lock_guard<std::recursive_mutex> ControlScope;
// Not recursive: code that holds it must not call a method that takes it too. OpenFile and
// CloseFile therefore leave the locking to their callers.
typedef std::lock_guard<std::mutex> MediaScope;

std::string Describe(const MediaId& id, bool isLocal) {
  return toString(id) + ", isLocal = " + (isLocal ? "1" : "0");
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  // The size test comes first, as a shorter text would put the pointer before its start. For
  // "clip.MP4" and ".mp4" the sizes are 8 and 4, so the comparison starts at offset 4 and matches.
  return text.size() >= n &&
         strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

const MediaFileMaker kRecboxMaker = {&MediaFile::Create, &MediaFile::Destroy};
const MediaFileMaker* g_maker = &kRecboxMaker;

}  // namespace

// "Session is null" and 1015 when |session| is missing.
int SessionIsValid(const StreamSessionBase* session) {
  // Despite the name the result is a status, not a bool: 0 means the session is there, so callers
  // compare with != 0.
  if (session)
    return 0;
  RTLOG(LS_WARNING) << "Session is null";
  return kWrongState;
}

const vexo::nyx::AudioCodecInst& MediaRecorder::AudioFormat() {
  // Built once on first use and shared, so the returned reference stays valid for later calls. The
  // last value fits the format: 16000 samples a second of 16 bits on one channel make 256000 bits
  // a second.
  static const vexo::nyx::AudioCodecInst format(108, "L16", 16000, 320, 1,
                                                256000);
  return format;
}

MediaRecorder::MediaRecorder(const std::string& recorderId,
                             bool continueDecode)
    : recorderId_(recorderId), continueDecode_(continueDecode) {}

MediaRecorder::~MediaRecorder() {
  // Named with its class because a virtual call from a destructor would not reach a subclass
  // anyway. A repeated stop is harmless: nothing is attached any more and the session is already
  // null.
  MediaRecorder::StopRecorder();
  ControlScope hold(controlLock_);
  // AttachAudio creates the mixer before it knows whether the session accepts the audio, so a
  // mixer can be left here although nothing is attached.
  ReleaseOwnMixer();
  recorderId_.clear();
  streamSession_ = nullptr;
}

// Keeps a plain pointer without owning it. Selections made earlier are not attached by this call;
// they need an AttachVideo or AttachAudio of their own.
void MediaRecorder::setStreamSession(StreamSessionBase* session) {
  ControlScope hold(controlLock_);
  streamSession_ = session;
}

// The session is tested before the id, so a call that lacks both gets 1015, not 1008.
int MediaRecorder::CheckSessionAndId(const char* what, const MediaId& id) {
  if (!streamSession_) {
    RTLOG_THIS(LS_ERROR) << what << ": " << kNoSession;
    return kWrongState;
  }
  if (!id.isValid()) {
    RTLOG_THIS(LS_ERROR) << what << ": " << kInvalidId;
    return kInvalidArgument;
  }
  return 0;
}

int MediaRecorder::SelectVideo(const MediaId& id, bool isLocal) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_ << ", "
                      << Describe(id, isLocal);
  if (int refused = CheckSessionAndId("SelectVideo", id))
    return refused;
  if (selectedVideos_.count(id)) {
    RTLOG_THIS(LS_WARNING) << "MediaId is already selected, " << toString(id);
    return 0;
  }
  // One video a recorder.
  const Medias previous = selectedVideos_;
  // Walks a copy, since erasing from the map being iterated would invalidate the loop's iterator.
  // With A selected and B asked for, A is detached and forgotten before B is stored.
  for (const auto& entry : previous) {
    DetachVideo(entry.first, entry.second);
    selectedVideos_.erase(entry.first);
  }
  // Stored before attaching, so the selection survives a failed attach. If the session answers
  // 1011, the id is in selectedVideos_ but not in attachedVideos_, and the caller gets 0.
  selectedVideos_[id] = isLocal;
  const int result = AttachVideo(id, isLocal);
  // Not received yet: the manager's notification attaches it.
  return result == kNotFound ? 0 : result;
}

int MediaRecorder::SelectAudio(const MediaId& id, bool isLocal) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_ << ", "
                      << Describe(id, isLocal);
  if (selectAll_ || selectAllWithoutMe_) {
    RTLOG_THIS(LS_WARNING)
        << "already selected all audio for this Recoder file.";
    return 0;
  }
  if (int refused = CheckSessionAndId("SelectAudio", id))
    return refused;
  // Unlike video, audios add up: earlier selections stay, and each gets its own stream in the
  // shared mixer.
  selectedAudios_[id] = isLocal;
  const int result = AttachAudio(id, isLocal);
  return result == kNotFound ? 0 : result;
}

int MediaRecorder::SelectAllAudio() {
  return SelectAllAudio(true);
}

int MediaRecorder::selectAllAudioWithoutMe() {
  return SelectAllAudio(false);
}

int MediaRecorder::SelectAllAudio(bool withMine) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_
                      << ", withMine = " << withMine;
  (withMine ? selectAll_ : selectAllWithoutMe_) = true;
  // Single audios must go before the combined feed starts; otherwise the same sound would reach
  // onAudioData twice, from the own mixer and from the session.
  DetachSelectedAudios();
  if (SessionIsValid(streamSession_) != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    return kWrongState;
  }
  if (withMine) {
    // recorderId_ is the key of this registration; DetachAllMedias stops the feed with the same
    // value.
    return streamSession_->startMixerAudioFrameCallback(recorderId_, this,
                                                        AudioFormat());
  }
  return streamSession_->startRemoteAudioFrameCallback(MediaId(), recorderId_,
                                                       this, AudioFormat());
}

void MediaRecorder::DetachSelectedAudios() {
  if (selectedAudios_.empty())
    return;
  // A copy is needed because DetachAudio erases from attachedAudios_ while the loop runs.
  const Medias attached = attachedAudios_;
  for (const auto& entry : attached)
    DetachAudio(entry.first, entry.second);
  // DetachAudio keeps the mixer while a video is attached, so it is released here whatever the
  // video does.
  ReleaseOwnMixer();
  selectedAudios_.clear();
}

void MediaRecorder::ReleaseOwnMixer() {
  if (!ownMixer_)
    return;
  // No delivery runs once the taps are gone; the thread is stopped before
  // the last reference goes, so that it never runs into a mixer being
  // destroyed.
  ownMixer_->clearProxies();
  ownMixer_->uninit();
  // With the reference null, the next AttachAudio creates a new mixer.
  ownMixer_ = nullptr;
}

int MediaRecorder::AttachVideo(const MediaId& id, bool isLocal) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_ << ", "
                      << Describe(id, isLocal);
  if (int refused = CheckSessionAndId("AttachVideo", id))
    return refused;
  const int result =
      streamSession_->RegisterVideoEncodedCallback(id, this, continueDecode_);
  if (result != 0) {
    RTLOG_THIS(LS_ERROR) << "RegisterVideoEncodedCallback failed. ret="
                         << result;
    return result;
  }
  // Recorded only after the session accepted the callback. A failed attach leaves the map as it
  // was and hands the session's code to the caller, 1011 included.
  attachedVideos_[id] = isLocal;
  return 0;
}

void MediaRecorder::DetachVideo(const MediaId& id, bool isLocal) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_ << ", "
                      << Describe(id, isLocal);
  if (!id.isValid()) {
    RTLOG_THIS(LS_ERROR) << kInvalidId;
    return;
  }
  // Erased before the session test, so the map is right even when the recorder has already been
  // stopped.
  attachedVideos_.erase(id);
  if (!streamSession_) {
    RTLOG_THIS(LS_WARNING) << kStopped;
    return;
  }
  // A null callback takes this recorder off the id. It is sent even if the id was selected but
  // never attached, as DetachAllMedias goes through the selections.
  streamSession_->RegisterVideoEncodedCallback(id, nullptr, true);
  // The mixer goes with the last medium of either kind, so detaching a video can release it too.
  if (attachedVideos_.empty() && attachedAudios_.empty())
    ReleaseOwnMixer();
}

int MediaRecorder::AttachAudio(const MediaId& id, bool isLocal) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_ << ", "
                      << Describe(id, isLocal);
  if (int refused = CheckSessionAndId("AttachAudio", id))
    return refused;
  // Created with the first single audio and shared by the later ones; a recorder that takes all
  // audio from the session does not need it.
  if (!ownMixer_)
    ownMixer_ = AudioMixer::Create();
  // The recorder is the mixer's output, and the participant is the input for this one id. The
  // stream is named toString(id), and DetachAudio must use the same name to find it again.
  ownMixer_->addProxy(recorderId_, AudioFormat(), this);
  FakeMixerParticipant* participant =
      ownMixer_->OutStream(toString(id), AudioFormat());
  const int result =
      isLocal ? streamSession_->StartLocalWebrtcAudioFrameCallback(participant)
              : streamSession_->StartRemoteWebrtcAudioFrameCallback(
                    id, participant);
  if (result != 0) {
    RTLOG_THIS(LS_ERROR) << "Start WebrtcAudioFrameCallback failed. ret="
                         << result;
    return result;
  }
  attachedAudios_[id] = isLocal;
  return 0;
}

void MediaRecorder::DetachAudio(const MediaId& id, bool isLocal) {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_ << ", "
                      << Describe(id, isLocal);
  if (!id.isValid()) {
    RTLOG_THIS(LS_ERROR) << kInvalidId;
    return;
  }
  // An id that is not attached ends here, so detaching twice does not stop a callback twice.
  if (!attachedAudios_.erase(id))
    return;
  if (!streamSession_) {
    RTLOG_THIS(LS_ERROR) << kStopped;
    return;
  }
  const std::string name = toString(id);
  // Looked up before anything is torn down, because the session needs the same participant that
  // AttachAudio gave it.
  FakeMixerParticipant* participant =
      ownMixer_ ? ownMixer_->getStream(name) : nullptr;
  if (isLocal)
    streamSession_->StopLocalWebrtcAudioFrameCallback(participant);
  else
    streamSession_->StopRemoteWebrtcAudioFrameCallback(id, participant);
  // The session lets go of the participant first; only then does the mixer drop the stream, or the
  // whole mixer when no medium is left.
  if (attachedAudios_.empty() && attachedVideos_.empty())
    ReleaseOwnMixer();
  else if (ownMixer_)
    ownMixer_->removeStream(name);
}

bool MediaRecorder::isVideoSelected(const MediaId& id) {
  ControlScope hold(controlLock_);
  return selectedVideos_.count(id) != 0;
}

bool MediaRecorder::isAudioSelected(const MediaId& id) {
  ControlScope hold(controlLock_);
  if (selectAll_ || selectAllWithoutMe_)
    return false;
  return selectedAudios_.count(id) != 0;
}

// The base has nothing to start, since media flows from the moment it is attached. The file
// recorder overrides this to start its file.
int MediaRecorder::StartRecorder() {
  return 0;
}

int MediaRecorder::StopRecorder() {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_;
  // Cuts the delivery to this recorder before the streams are taken apart; the mixer itself stays
  // until the last detach.
  if (ownMixer_)
    ownMixer_->clearProxies();
  DetachAllMedias();
  // A selection or a notice that reached the recorder while it stopped
  // would attach its media again, and its mixer would go on feeding it
  // while it is deleted: a stopped recorder takes nothing more.
  streamSession_ = nullptr;
  return 0;
}

void MediaRecorder::DetachAllMedias() {
  ControlScope hold(controlLock_);
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId_;
  // Goes by the selections, not the attached maps: DetachAudio skips ids that are not attached,
  // and the selected maps are left unchanged.
  const Medias audios = selectedAudios_;
  for (const auto& entry : audios)
    DetachAudio(entry.first, entry.second);
  const Medias videos = selectedVideos_;
  for (const auto& entry : videos)
    DetachVideo(entry.first, entry.second);
  if (!streamSession_)
    return;
  // The two feeds are tested separately because both flags can be set. Neither flag is cleared
  // here.
  if (selectAll_)
    streamSession_->stopMixerAudioFrameCallback(recorderId_);
  if (selectAllWithoutMe_)
    streamSession_->stopRemoteAudioFrameCallback(MediaId(), recorderId_);
}

// Returns a copy made under the lock, as do the three getters below, so the caller can iterate
// without holding it.
MediaRecorder::Medias MediaRecorder::selectedVideos() {
  ControlScope hold(controlLock_);
  return selectedVideos_;
}

MediaRecorder::Medias MediaRecorder::attachedVideos() {
  ControlScope hold(controlLock_);
  return attachedVideos_;
}

MediaRecorder::Medias MediaRecorder::selectedAudios() {
  ControlScope hold(controlLock_);
  return selectedAudios_;
}

MediaRecorder::Medias MediaRecorder::attachedAudios() {
  ControlScope hold(controlLock_);
  return attachedAudios_;
}

bool MediaRecorder::hasOwnMixer() {
  ControlScope hold(controlLock_);
  return ownMixer_ != nullptr;
}

// --- File recorder ----------------------------------------------------------

void MediaRecorderFile::SetMediaFileMakerForTesting(
    const MediaFileMaker* maker) {
  g_maker = maker ? maker : &kRecboxMaker;
}

// Copies the maker in use at this moment, so a file is destroyed by the same maker that created it
// even if the global one changes later. "talk.MP4" gives format 2 with H.264; an unknown extension
// keeps the defaults, format 1 with VP8. The file is opened here but started only by
// StartRecorder.
MediaRecorderFile::MediaRecorderFile(const std::string& recorderId,
                                     bool continueDecode,
                                     const std::string& filePath)
    : MediaRecorder(recorderId, continueDecode),
      filePath_(filePath),
      maker_(*g_maker) {
  // By extension; the codec of the frames may change the kind later.
  if (EndsWithNoCase(filePath_, ".webm")) {
    format_ = 1;
    videoCodec_ = vexo::nyx::codec_vp8;
  } else if (EndsWithNoCase(filePath_, ".mp4")) {
    format_ = 2;
    videoCodec_ = vexo::nyx::codec_h264;
  }
  MediaScope hold(mediaLock());
  OpenFile();
}

MediaRecorderFile::~MediaRecorderFile() {
  // Detaches the media while this class still exists, so that no frame or audio block arrives for
  // a subclass that is already gone. The base destructor runs the same stop again without effect.
  MediaRecorder::StopRecorder();
  MediaScope hold(mediaLock());
  CloseFile();
}

void MediaRecorderFile::OpenFile() {
  mediaFile_ =
      maker_.create(filePath_.c_str(), format_, videoCodec_, mediaType_);
}

void MediaRecorderFile::CloseFile() {
  if (!mediaFile_)
    return;
  // Stopped before it is destroyed, then set to null, so StopRecorder followed by the destructor
  // closes the file only once.
  mediaFile_->Stop();
  maker_.destroy(mediaFile_);
  mediaFile_ = nullptr;
}

int32_t MediaRecorderFile::format() {
  MediaScope hold(mediaLock());
  return format_;
}

vexo::nyx::VideoCodec MediaRecorderFile::videoCodec() {
  MediaScope hold(mediaLock());
  return videoCodec_;
}

bool MediaRecorderFile::hasMediaFile() {
  MediaScope hold(mediaLock());
  return mediaFile_ != nullptr;
}

int MediaRecorderFile::StartRecorder() {
  MediaScope hold(mediaLock());
  return mediaFile_ ? mediaFile_->Start() : kNotFound;
}

int MediaRecorderFile::StopRecorder() {
  // Runs before the media lock is taken. Holding that lock here could deadlock: removing the
  // mixer's taps may wait for a delivery that itself waits for the media lock in onAudioData.
  MediaRecorder::StopRecorder();
  MediaScope hold(mediaLock());
  // Set under the same lock that closes the file, so a frame that was waiting for the lock sees it
  // and cannot open the file again.
  stopped_ = true;
  statusObserver_ = nullptr;
  CloseFile();
  // The application has no other way to hear that its file lacks the
  // video it selected.
  if (refusedVideo_) {
    // refusedVideo_ is not reset, so a second stop answers 1004 again.
    RTLOG_THIS(LS_WARNING) << "recorderId = " << recorderId()
                           << ": frames of its video were not recorded";
    return kNotImplemented;
  }
  return 0;
}

void MediaRecorderFile::SetStatusObserver(RecorderStatusObserver* observer) {
  MediaScope hold(mediaLock());
  // After the stop an observer is dropped rather than stored, so the recorder holds no pointer to
  // it.
  statusObserver_ = stopped_ ? nullptr : observer;
}

void MediaRecorderFile::EncodedFrameCallback(
    const webrtc::EncodedFrame& frame) {
  // filePath_ is const, so it can be read before the lock is taken.
  if (filePath_.empty())
    return;
  MediaScope hold(mediaLock());
  if (stopped_)
    return;
  int32_t format = format_;
  vexo::nyx::VideoCodec codec = videoCodec_;
  bool writable = true;
  switch (frame.codec_type_) {
    case webrtc::kVideoCodecVP8:
      // An MP4 holds VP8 too, as a "vp08" track: the file goes on, and its
      // writer moves to the next file when the codec of the key frames
      // changes.
      format = format_ == kMediaFormatMp4Pcm ? kMediaFormatMp4Pcm : 1;
      codec = vexo::nyx::codec_vp8;
      break;
    case webrtc::kVideoCodecH264:
      // Once format_ has this value, no frame leads back to 1: the VP8 case keeps it and this case
      // sets it again.
      format = kMediaFormatMp4Pcm;
      codec = vexo::nyx::codec_h264;
      break;
    default:
      // VP9, H.265, raw frames and the rest: no writer here holds them.
      writable = false;
      break;
  }
  if (!writable) {
    // Tells once per run of a codec. VP9, VP9, VP8, VP9 gives two notices: the VP8 frame resets
    // refusedCodecType_ to -1, so the last VP9 counts as new. refusedVideo_ stays true throughout.
    if (refusedCodecType_ != frame.codec_type_) {
      RTLOG_THIS(LS_WARNING) << "recorderId = " << recorderId()
                             << ": frames of codec type " << frame.codec_type_
                             << " are not recorded";
      refusedCodecType_ = frame.codec_type_;
      refusedVideo_ = true;
      if (statusObserver_) {
        statusObserver_->OnRecorderStatus(
            recorderId(), kNotImplemented,
            "frames of codec type " + std::to_string(frame.codec_type_) +
                " are not recorded");
      }
    }
    return;
  }
  refusedCodecType_ = -1;
  // Must be set before OpenFile, which passes it to the maker. If only the codec changes and the
  // format does not, the open file goes on.
  videoCodec_ = codec;
  if (format != format_) {
    RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId() << ": format "
                        << format_ << " -> " << format;
    format_ = format;
    // The file so far is closed whole; coming back opens the next name.
    CloseFile();
    OpenFile();
    // StartRecorder started only the earlier file, so the new one is started here. If the maker
    // gave none, frames are dropped until the format changes again.
    if (mediaFile_)
      mediaFile_->Start();
  }
  if (mediaFile_) {
    mediaFile_->IncomingVideoData(
        frame.data_, static_cast<uint32_t>(frame.length_),
        static_cast<int32_t>(frame.encoded_width_),
        static_cast<int32_t>(frame.encoded_height_),
        frame.frame_type_ == webrtc::kVideoFrameKey ? 1 : 0);
  }
}

int MediaRecorderFile::onAudioData(const std::string&,
                                   int64_t,
                                   const char* data,
                                   unsigned length) {
  MediaScope hold(mediaLock());
  // Needs no test of stopped_, because a stop leaves mediaFile_ null. The answer is 0 whether or
  // not anything was written.
  if (mediaFile_)
    mediaFile_->IncomingAudioData(reinterpret_cast<const uint8_t*>(data),
                                  length);
  return 0;
}

// --- Stream-out recorder ----------------------------------------------------

MediaRecorderStreamOut::MediaRecorderStreamOut(const std::string& recorderId,
                                               bool continueDecode,
                                               RecorderStreamOut* streamOut)
    : MediaRecorder(recorderId, continueDecode), streamOut_(streamOut) {}

MediaRecorderStreamOut::~MediaRecorderStreamOut() {
  // Stops while this class still exists, so the callbacks it implements are not needed after it is
  // gone.
  MediaRecorderStreamOut::StopRecorder();
}

int MediaRecorderStreamOut::StopRecorder() {
  MediaRecorder::StopRecorder();
  // Nothing reaches the sink after the stop.
  MediaScope hold(mediaLock());
  // Taking the media lock waits for a sink call in progress; later callbacks find null and return.
  streamOut_ = nullptr;
  return 0;
}

void MediaRecorderStreamOut::EncodedFrameCallback(
    const webrtc::EncodedFrame& frame) {
  MediaScope hold(mediaLock());
  if (!streamOut_)
    return;
  // Turns milliseconds into nanoseconds, the unit of the audio timestamps: 5 ms becomes 5000000
  // ns.
  streamOut_->onVideoFrame(recorderId(), frame.ntp_time_ms_ * 1000000,
                           static_cast<int32_t>(frame.encoded_width_),
                           static_cast<int32_t>(frame.encoded_height_),
                           frame.frame_type_ == webrtc::kVideoFrameKey,
                           frame.data_, static_cast<int32_t>(frame.length_));
}

int MediaRecorderStreamOut::onAudioData(const std::string&,
                                        int64_t timestampNs,
                                        const char* data,
                                        unsigned length) {
  MediaScope hold(mediaLock());
  if (!streamOut_)
    return 0;
  // Rate and channel count come from AudioFormat, the format requested from the mixers, so the
  // sink is told 16000 and 1.
  streamOut_->onAudioFrame(recorderId(), timestampNs, AudioFormat().plfreq,
                           AudioFormat().channels,
                           reinterpret_cast<const int16_t*>(data),
                           static_cast<int32_t>(length));
  return 0;
}

}  // namespace rtcimp
