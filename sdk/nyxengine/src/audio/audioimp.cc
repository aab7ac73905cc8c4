/*
 * Runs the audio side of a room between the application, the device module and the stream session.
 * An application call checks that the room works, takes the microphone's id from the device module
 * and passes the request to the session; the outcome comes back through the session's reports,
 * which update the device and user records and then queue events for the listener on the signal
 * thread. Init must bind room, session and devices first, and UnInit lets go of the session again.
 * m_lock guards the listener, the session and the raw audio adapter, while the pending lists and
 * the active speaker have locks of their own.
 */
#include "src/audio/audioimp.h"

#include <string.h>

#include <algorithm>
#include <sstream>

#include "room_cmd_2.1.0.pb.h"
#include "src/audio/audiodeviceimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxconvert.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

using vexo::nyx::DeviceStatus;

// Record also writes the local log at this level only. Refusals use the other level, because
// Refuse has already logged them as errors.
constexpr int kLogInfo = 2;
constexpr int kLogRefusal = 3;

// Answers a remote command that would change nothing: opening a published microphone or closing an
// unpublished one.
constexpr int kDone = 1021;
// Covers a missing user as well as a missing microphone.
constexpr int kNotFound = 1011;
// Also the answer when no stream session is held, not only when a microphone is in the wrong
// status.
constexpr int kWrongStatus = 1015;

}  // namespace

AudioImp::AudioImp() {
  RTLOG_F(LS_INFO) << "rtcimp::AudioImp::AudioImp";
  ModuleCallLog::Record("AudioImp::AudioImp");
}

// Raising the generation along with clearing the listener makes an event that is already queued
// drop itself when it is checked in PostToListener.
AudioImp::~AudioImp() {
  RTLOG_F(LS_INFO) << "rtcimp::AudioImp::~AudioImp";
  ModuleCallLog::Record("AudioImp::~AudioImp");
  rtcbase::scoped_refptr<StreamSession> session;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
    ++m_listenerGeneration;
    // The adapter goes before the session is cleared: stopping the mixer callback needs
    // m_streamSession. In the other order the stop would find no session, and the session would
    // keep a pointer to a deleted adapter.
    ReleaseMixerDataAdapter();
    session = m_streamSession;
    m_streamSession = nullptr;
  }
  m_room = nullptr;
  // Called once the lock is released, so the session can take its own locks here without this
  // thread holding m_lock.
  if (session)
    session->setAudioSink(nullptr);
}

// --- binding
// ------------------------------------------------------------------

void AudioImp::Init(RoomModuleHost* room,
                    rtcbase::scoped_refptr<StreamSession> streamSession,
                    AudioDeviceImp* audioDeviceImp,
                    rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AudioImp::Init");
  // May be null. The methods below test it, or rely on a microphone id that only a device module
  // can have supplied.
  m_audioDevice = audioDeviceImp;
  // A new join contests the floor afresh (Init runs at every join's start).
  ResetActiveSpeaker();
  HoldStreamSession(streamSession);
  initRoomModule(room, workThread, signalThread);
}

// Undoes Init with the same order as the destructor: adapter, session, then the sink outside the
// lock. m_listener is left alone, so the application need not register again for the next join.
void AudioImp::UnInit() {
  ModuleCallLog::Record("AudioImp::UnInit");
  rtcbase::scoped_refptr<StreamSession> session;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    ReleaseMixerDataAdapter();
    session = m_streamSession;
    m_streamSession = nullptr;
  }
  if (session)
    session->setAudioSink(nullptr);
  uninitRoomModule();
}

// Swaps the session without the rest of Init: the room, the threads and the active speaker stay as
// they are.
void AudioImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("AudioImp::SetStreamSession");
  HoldStreamSession(streamSession);
}

void AudioImp::HoldStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  {
    // Only the pointer is stored under the lock. A null session is accepted and just empties the
    // member, with no sink to set.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_streamSession = streamSession;
  }
  // The previous session keeps the sink: it may still report what it had
  // queued, and the module outlives every session of its room.
  if (streamSession)
    streamSession->setAudioSink(this);
}

// Returns a counted reference, so a caller's session stays alive even if another thread replaces
// or clears the member meanwhile. Callers fetch it once and use that copy throughout, so their
// null check covers the later calls.
rtcbase::scoped_refptr<StreamSession> AudioImp::streamSession() const {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_streamSession;
}

// Decides only whether a finished subscription or unsubscription also raises a status event; the
// records are updated either way.
void AudioImp::setAutoSubscribe(bool autoSubscribe) {
  m_autoSubscribe = autoSubscribe;
}

// Null is allowed and stops the events. The generation rises on every call, even with the same
// pointer, so events queued under the earlier registration are dropped.
int AudioImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "audio m_listener=" << static_cast<void*>(m_listener)
                   << ",listener=" << static_cast<void*>(listener);
  m_listener = listener;
  ++m_listenerGeneration;
  return 0;
}

// --- operation log
// ------------------------------------------------------------

void AudioImp::Record(const char* operation,
                      const std::string& detail,
                      int level) {
  if (level == kLogInfo && !detail.empty())
    RTLOG_F(LS_INFO) << detail;
  // Read once into a local, so the test and the call use the same pointer.
  RoomModuleHost* room = m_room;
  if (room) {
    // Not through the virtual table: see Relay.
    room->createLogPduMsg(
        std::string("rtcimp::AudioImp::") + operation + ":" + detail, level, 0);
  }
}

// Logs an error, records it for the room and hands the code back unchanged, so a caller can refuse
// in a single return statement.
int AudioImp::Refuse(const char* operation,
                     const std::string& detail,
                     int code) {
  RTLOG_F(LS_ERROR) << detail;
  Record(operation, detail, kLogRefusal);
  return code;
}

// Uses the resource id as the device module gives it, whereas RemoteMicrophoneId converts the id
// to its compatible form.
MediaId AudioImp::OwnMicrophoneId(const vexo::nyx::Microphone& resource) {
  return MediaId(getSelfUserId(), resource.id, MediaId::kAudio);
}

// Both conditions are needed: the resource can keep its id after the last microphone is gone, so
// the id alone does not show that a device is present.
bool AudioImp::HasLocalMicrophone(const vexo::nyx::Microphone& resource) {
  return !resource.id.empty() && m_audioDevice &&
         m_audioDevice->GetLocalMicrophoneCount() != 0;
}

// --- the own microphone
// -------------------------------------------------------

int AudioImp::openMicrophone() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record("openMicrophone", "", kLogInfo);
  if (!m_audioDevice)
    return Refuse("openMicrophone", "Not found any microphone device.",
                  kNotFound);
  vexo::nyx::Microphone resource = m_audioDevice->GetLocalMicrophoneResource();
  // The devices may not have been read yet, or the last one may have gone. They are loaded once
  // more before the call gives up, and the resource is fetched again because loading can change
  // its id.
  if (!HasLocalMicrophone(resource)) {
    m_audioDevice->LoadAudioDevice(getSelfUserId());
    resource = m_audioDevice->GetLocalMicrophoneResource();
  }
  if (resource.id.empty())
    return Refuse("openMicrophone", "Not found any microphone device.",
                  kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("openMicrophone", "Stream session is null.", kWrongStatus);
  // Whether it is published already is the session's to judge: it refuses
  // a medium it publishes.
  return session->publishMedia(OwnMicrophoneId(resource));
}

// Unlike openMicrophone this does not ask whether the room is working, so a microphone can still
// be closed when it is not.
int AudioImp::closeMicrophone() {
  Record("closeMicrophone", "", kLogInfo);
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  if (!HasLocalMicrophone(resource))
    return Refuse("closeMicrophone", "Microphone id is empty", kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("closeMicrophone", "Stream session is null.", kWrongStatus);
  const MediaId id = OwnMicrophoneId(resource);
  // A muted microphone is unmuted first. If that succeeds the status goes back to published, and
  // onUnpublishAudio later sets it to ready.
  if (resource.status == vexo::nyx::ds_muted) {
    Record("closeMicrophone", "unmute mic before close.", kLogInfo);
    // A failed unmute does not stop the close.
    if (session->muteMedia(id, false) == 0)
      m_audioDevice->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_published);
  }
  Record("closeMicrophone", "unpublishMedia before", kLogInfo);
  return session->unpublishMedia(id);
}

DeviceStatus AudioImp::getMicrophoneStatus() {
  if (!m_audioDevice) {
    RTLOG_F(LS_ERROR) << "Audio device is null.";
    return vexo::nyx::ds_none;
  }
  return m_audioDevice->GetLocalMicrophoneResource().status;
}

// The common path of muting and unmuting. The checks run in a fixed order: room, microphone,
// status, session. For instance, muteMicrophone needs ds_published and leaves ds_muted, so calling
// it twice in a row gives 1015 the second time.
int AudioImp::SetMicrophoneMute(const char* operation,
                                bool mute,
                                DeviceStatus needed,
                                const char* wrongStatus,
                                DeviceStatus then) {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record(operation, "", kLogInfo);
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  if (resource.id.empty())
    return Refuse(operation, "Not found microphone device.", kNotFound);
  if (resource.status != needed)
    return Refuse(operation, wrongStatus, kWrongStatus);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse(operation, "Stream session is null.", kWrongStatus);
  const int result = session->muteMedia(OwnMicrophoneId(resource), mute);
  // The status changes only once the session has accepted. m_audioDevice cannot be null here,
  // since the resource id was found not to be empty.
  if (result == 0)
    m_audioDevice->SetLocalMicrophoneResourceStatus(then);
  return result;
}

int AudioImp::muteMicrophone() {
  return SetMicrophoneMute("muteMicrophone", true, vexo::nyx::ds_published,
                           "Microhpone is not published.", vexo::nyx::ds_muted);
}

// The mirror of muteMicrophone: it starts from ds_muted and returns to ds_published.
int AudioImp::unmuteMicrophone() {
  return SetMicrophoneMute("unmuteMicrophone", false, vexo::nyx::ds_muted,
                           "Microhpone is not muted.", vexo::nyx::ds_published);
}

// A room that is not working answers false, but a missing microphone answers true: without a
// device no sound can leave.
bool AudioImp::ismuteMicrophone() {
  if (isRoomWorking() != 0)
    return false;
  Record("ismuteMicrophone", "", kLogInfo);
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  if (!HasLocalMicrophone(resource)) {
    Refuse("ismuteMicrophone", "Microphone id is empty", kNotFound);
    return true;
  }
  return resource.status == vexo::nyx::ds_muted;
}

// --- the speaker
// --------------------------------------------------------------

int AudioImp::muteSpeaker() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  // Already muted: answers 0 without asking for the session, so repeated calls cost nothing.
  if (m_speakerMuted)
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_ERROR) << "Stream session is null.";
    return kWrongStatus;
  }
  // Its answer does not matter: the session applies the setting again
  // after every renegotiation.
  session->muteRemoteAudio(true);
  // The flag does more than answer ismuteSpeaker: onSubscriptionAudio reads it to mute audio that
  // is subscribed later.
  m_speakerMuted = true;
  return 0;
}

int AudioImp::unmuteSpeaker() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record("unmuteSpeaker", "", kLogInfo);
  if (!m_speakerMuted)
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_ERROR) << "Stream session is null.";
    return kWrongStatus;
  }
  session->muteRemoteAudio(false);
  // From here on new subscriptions are no longer muted on arrival.
  m_speakerMuted = false;
  return 0;
}

// Answers false while the room is not working, whatever the flag holds.
bool AudioImp::ismuteSpeaker() {
  if (isRoomWorking() != 0)
    return false;
  return m_speakerMuted;
}

// --- accessors
// ----------------------------------------------------------------

DeviceStatus AudioImp::getRemoteMicrophoneStatus(const std::string& userId) {
  if (!m_audioDevice)
    return vexo::nyx::ds_none;
  return static_cast<DeviceStatus>(
      m_audioDevice->GetRemoteMicrophoneStatus(userId));
}

vexo::nyx::IAudioDevice* AudioImp::getAudioDevice() {
  return m_audioDevice;
}

// --- raw audio: the ring and the adapter
// -------------------------------------------------------

PcmRingBuffer::PcmRingBuffer(unsigned capacity)
    : m_capacity(capacity), m_storage(capacity) {}

// Copies in at most two pieces, up to the end of the storage and then from its start. With a
// capacity of 8, m_write at 6 and 4 bytes to write, 2 bytes go to 6 and 7, 2 go to 0 and 1, and
// m_write becomes 2. What does not fit is cut off, and the return value tells how much was taken.
unsigned PcmRingBuffer::Write(const char* source, unsigned length) {
  if (length == 0)
    return 0;
  if (length > space())
    length = space();
  const unsigned first = std::min(length, m_capacity - m_write);
  memcpy(m_storage.data() + m_write, source, first);
  memcpy(m_storage.data(), source + first, length - first);
  m_write = (m_write + length) % m_capacity;
  // The count is kept apart from the two positions, because these are equal both when the ring is
  // empty and when it is full.
  m_count += length;
  return length;
}

// The mirror of Write: takes no more than is held, wraps at the end of the storage and returns the
// number of bytes copied.
unsigned PcmRingBuffer::Read(char* destination, unsigned length) {
  if (length == 0)
    return 0;
  if (length > m_count)
    length = m_count;
  const unsigned first = std::min(length, m_capacity - m_read);
  memcpy(destination, m_storage.data() + m_read, first);
  memcpy(destination + first, m_storage.data(), length - first);
  m_read = (m_read + length) % m_capacity;
  m_count -= length;
  return length;
}

// The frame size is in bytes: kFrameSamples samples of two bytes for each channel. The listener is
// held as a bare pointer and is not deleted here, so it has to outlive the adapter.
DataCb2Listener::DataCb2Listener(vexo::nyx::IAudioRender* listener,
                                 bool cbBuffered,
                                 const vexo::nyx::AudioCodecInst& format)
    : m_listener(listener),
      m_cbBuffered(cbBuffered),
      m_format(format),
      m_frameSize(kFrameSamples * 2 * static_cast<unsigned>(format.channels)) {
  if (m_cbBuffered) {
    // Two frames: the one that stays behind in onAudioData and space for another. Without
    // buffering there is no ring at all, so that path must return before touching it.
    m_ring.reset(new PcmRingBuffer(2 * m_frameSize));
    m_frame.resize(m_frameSize);
  }
}

// The time of the running sample count, counted from m_baseNs. At 44100 Hz, 66150 samples are 1
// whole second plus 22050 samples, so 1000000000 + 500000000 ns are added. The rate must not be
// zero; the formats from ChoosePcmFormat meet that.
int64_t DataCb2Listener::Stamp() const {
  // Split so that the product cannot overflow in a long meeting.
  const uint64_t rate = static_cast<uint64_t>(m_format.plfreq);
  // Only the remainder, which is below the rate, is multiplied before the division. Multiplying
  // the whole count by 1000000000 would overflow 64 bits after some 18.4 billion samples.
  const uint64_t ns = (m_samples / rate) * 1000000000ull +
                      (m_samples % rate) * 1000000000ull / rate;
  return m_baseNs + static_cast<int64_t>(ns);
}

// Passes sound on as it comes, or through the ring in frames of one fixed size with evenly running
// time stamps. A call hands out at most one frame.
int DataCb2Listener::onAudioData(const std::string& /*userId*/,
                                 int64_t timestampNs,
                                 const char* data,
                                 unsigned length) {
  if (!m_listener)
    return 0;
  // The format is announced once, ahead of the first data, so the listener knows how to read what
  // follows. The time base starts from the local clock and gives way to the incoming time if the
  // two lie too far apart.
  if (!m_started) {
    m_started = true;
    m_baseNs = static_cast<int64_t>(CRtTimeValue::TimeNanos());
    m_listener->onAudioFormat(m_format.plfreq, m_format.channels);
  }
  if (!m_cbBuffered) {
    m_listener->onAudioData(timestampNs, data, length);
    return 0;
  }
  // Cutting the block instead would lose part of it and could split a sample, shifting everything
  // behind it.
  if (m_ring->space() < length)
    return 0;  // does not fit: dropped whole
  const unsigned written = m_ring->Write(data, length);
  if (written < length)
    RTLOG_F(LS_WARNING) << "len=" << length << ",ret=" << written;
  // One frame always stays behind.
  if (m_ring->count() <= m_frameSize)
    return 0;
  m_ring->Read(m_frame.data(), m_frameSize);
  // The expected time of this frame, taken before the count moves on, so that it can be compared
  // with the time the data brought.
  const int64_t running = Stamp();
  const int64_t diff = running - timestampNs;
  // Small differences are ignored and the stamps advance by exactly one frame, which hides jitter
  // in the arrival. The test is symmetric, so a jump in either direction leads to a reset.
  if (diff <= kResetNs && diff >= -kResetNs) {
    m_samples += kFrameSamples;
  } else {
    RTLOG_F(LS_INFO) << "reset audio timestamp_ns, diff=" << diff
                     << ",timestamp_ns=" << timestampNs;
    // Starting again from the incoming time with no samples counted makes the stamp below equal
    // timestampNs.
    m_baseNs = timestampNs;
    m_samples = 0;
  }
  // Stamp is asked again because the base or the count has just changed. In the normal case it now
  // lies one frame after the value compared above.
  m_listener->onAudioData(Stamp(), m_frame.data(), m_frameSize);
  return 0;
}

// Only the listed sample rates are accepted, and *format is left untouched for others. Exactly 2
// channels means stereo; any other count gets the mono format. The sizes 320, 882 and 960 are each
// a fiftieth of their rate.
bool ChoosePcmFormat(int sampleRate,
                     int channels,
                     vexo::nyx::AudioCodecInst* format) {
  const bool stereo = channels == 2;
  switch (sampleRate) {
    case 16000:
      *format = stereo ? vexo::nyx::AudioCodecInst(112, "L16", 16000, 320, 2,
                                                   256000)
                       : vexo::nyx::AudioCodecInst(108, "L16", 16000, 320, 1,
                                                   256000);
      return true;
    case 44100:
      *format = stereo ? vexo::nyx::AudioCodecInst(135, "L16", 44100, 882, 2,
                                                   512000)
                       : vexo::nyx::AudioCodecInst(130, "L16", 44100, 882, 1,
                                                   512000);
      return true;
    case 48000:
      *format = stereo ? vexo::nyx::AudioCodecInst(136, "L16", 48000, 960, 2,
                                                   512000)
                       : vexo::nyx::AudioCodecInst(131, "L16", 48000, 960, 1,
                                                   512000);
      return true;
    default:
      return false;
  }
}

// --- levels
// -------------------------------------------------------------------

int AudioImp::monitorAudioLevel() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record("monitorAudioLevel", "", kLogInfo);
  // Already on: a second request to the session is not needed.
  if (m_levelMonitor)
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_ERROR) << "Stream session is null.";
    return kWrongStatus;
  }
  // Only an accepted request counts: a refused one may be tried again.
  const int result = session->monitorAudioLevel(true);
  if (result == 0)
    m_levelMonitor = true;
  return result;
}

// The session's answer is not looked at here, so the flag is cleared once a session was there to
// ask. Without a session the call fails and the flag stays set.
int AudioImp::unmonitorAudioLevel() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record("unmonitorAudioLevel", "", kLogInfo);
  if (!m_levelMonitor)
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_ERROR) << "Stream session is null.";
    return kWrongStatus;
  }
  session->monitorAudioLevel(false);
  m_levelMonitor = false;
  return 0;
}

bool AudioImp::ismonitorAudioLevel() {
  if (isRoomWorking() != 0)
    return false;
  return m_levelMonitor;
}

// --- raw audio: the module's side
// ----------------------------------------------

DataCb2Listener* AudioImp::mixerDataAdapter() const {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // The adapter stays owned by the module, and the lock ends with this call. The pointer is
  // therefore good for logging, but not for use while another thread may replace the adapter.
  return m_mixerDataAdapter.get();
}

int AudioImp::setMixerDataListener(vexo::nyx::IAudioRender* listener,
                                   int sampleRate,
                                   int channels) {
  // Without a room, buffering is on; otherwise the room's option decides.
  bool cbBuffered = true;
  if (RoomModuleHost* room = m_room)
    cbBuffered = RoomOptions::flag(room->options().ro_mixer_buffering);
  RTLOG_F(LS_INFO) << "adapter=" << static_cast<void*>(mixerDataAdapter())
                   << ",listener=" << static_cast<void*>(listener)
                   << ",cbBuffered=" << cbBuffered
                   << ",sampleRate=" << sampleRate
                   << ",channels=" << channels;
  vexo::nyx::AudioCodecInst format;
  // Checked before the listener is looked at, so even taking a listener away needs a supported
  // sample rate. The short overload passes 44100 and 1 for that reason as well.
  if (!ChoosePcmFormat(sampleRate, channels, &format)) {
    RTLOG_F(LS_ERROR) << "invallid supported sampleRate. sampleRate="
                      << sampleRate << ",channels=" << channels;
    return kIllegalArgument;
  }
  // Held across the stop, the replacement and the start, so two callers cannot mix their adapters.
  // The mutex has to be recursive, since subscribeAudioData and streamSession take it again on
  // this thread.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // A null listener ends the raw audio. The session is stopped before the adapter is deleted, and
  // the adapter goes whatever the stop answers.
  if (!listener) {
    const int result = unsubscribeAudioData(vexo::NYX_userId_allUser);
    m_mixerDataAdapter.reset();
    return result;
  }
  // The old adapter is stopped while it still exists; replacing it directly would delete an object
  // the session still calls.
  if (m_mixerDataAdapter)
    ReleaseMixerDataAdapter();
  m_mixerDataAdapter.reset(new DataCb2Listener(listener, cbBuffered, format));
  // The adapter stays when the start fails; the next call replaces it.
  return subscribeAudioData(vexo::NYX_userId_allUser, format);
}

int AudioImp::setMixerDataListener(vexo::nyx::IAudioRender* listener) {
  return setMixerDataListener(listener, 44100, 1);
}

// Stops the session's callback and only then deletes the adapter it writes to. Callers hold m_lock
// and must still have m_streamSession set, or there is nothing to send the stop to.
void AudioImp::ReleaseMixerDataAdapter() {
  if (!m_mixerDataAdapter)
    return;
  unsubscribeAudioData(vexo::NYX_userId_allUser);
  m_mixerDataAdapter.reset();
}

// Names the user's first microphone in the form the stream session knows, as when "u2_mic1" of u2
// becomes "mic1". Without a microphone the device id stays empty, and callers test for that.
MediaId AudioImp::RemoteMicrophoneId(const std::string& userId) {
  const vexo::nyx::Microphone microphone =
      m_audioDevice ? m_audioDevice->GetRemoteMicrophone(userId, 0)
                    : vexo::nyx::Microphone();
  std::string deviceId = microphone.id;
  DeviceIdCompatibilityManager* compatibility =
      getDeviceIdCompatibilityManager();
  if (compatibility && !deviceId.empty())
    deviceId = compatibility->toCompatibleId(userId, deviceId);
  return MediaId(userId, deviceId, MediaId::kAudio);
}

int AudioImp::subscribeAudioData(const std::string& userId,
                                 const vexo::nyx::AudioCodecInst& codec) {
  // The checks form a chain in which the first non-zero code is kept and the later ones are
  // skipped.
  int result = InputStringArgValid(userId);
  if (result == 0)
    result = InputCodecArgValid(codec);
  if (result == 0)
    result = isRoomWorking();
  // Taken before the adapter is checked and held to the end, so the adapter cannot be deleted
  // between the check and its hand-over to the session.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (result == 0)
    result = InputPointArgValid(m_mixerDataAdapter.get());
  if (result != 0)
    return result;
  const std::string detail = "userId=" + userId + ",codec=" +
                             std::to_string(codec.pltype) + ": " +
                             std::to_string(codec.plfreq);
  RTLOG_F(LS_INFO) << detail;
  Record("subscribeAudioData", detail, kLogInfo);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("subscribeAudioData", "Stream session is null.",
                  kWrongStatus);
  // The user id picks one of four sources: the mix of everybody, all others without the own voice,
  // the own microphone, or one participant. All of them feed the same adapter.
  DataCb2Listener* adapter = m_mixerDataAdapter.get();
  if (userId == vexo::NYX_userId_allUser)
    return session->startMixerAudioFrameCallback(userId, adapter, codec);
  // An empty MediaId goes along with the user id here, since no single microphone is meant.
  if (userId == vexo::NYX_userId_allUserWithoutMe)
    return session->startRemoteAudioFrameCallback(MediaId(), userId, adapter,
                                                  codec);
  if (isSelfUser(userId)) {
    const vexo::nyx::Microphone resource =
        m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                      : vexo::nyx::Microphone();
    return session->startLocalAudioFrameCallback(
        OwnMicrophoneId(resource), userId, adapter, codec);
  }
  const MediaId id = RemoteMicrophoneId(userId);
  if (id.deviceId.empty())
    return Refuse("subscribeAudioData", "Not found microphone device.",
                  kNotFound);
  // A single participant can be recorded only while publishing; the general sources above have no
  // such condition.
  if (!session->isMediaPublished(id)) {
    return Refuse("subscribeAudioData",
                  "Don't recoding a unpublish audio stream,because a user "
                  "|userid = " +
                      userId + "| has't open his microphone.",
                  kWrongStatus);
  }
  return session->startRemoteAudioFrameCallback(id, userId, adapter, codec);
}

// Takes the same four ways as subscribeAudioData, so a stop must name the user id its start was
// given. It does not ask whether the room works, which lets UnInit and the destructor stop the
// callback at any time.
int AudioImp::unsubscribeAudioData(const std::string& userId) {
  const int valid = InputStringArgValid(userId);
  if (valid != 0)
    return valid;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // Recorded as information rather than as a refusal, since the clean-up paths may come here with
  // no session held.
  if (!session) {
    Record("unsubscribeAudioData", "m_streamSession is null. userId=" + userId,
           kLogInfo);
    return kWrongStatus;
  }
  RTLOG_F(LS_INFO) << "userId=" << userId;
  Record("unsubscribeAudioData", "userId=" + userId, kLogInfo);
  if (userId == vexo::NYX_userId_allUser)
    return session->stopMixerAudioFrameCallback(userId);
  if (userId == vexo::NYX_userId_allUserWithoutMe)
    return session->stopRemoteAudioFrameCallback(MediaId(), userId);
  if (isSelfUser(userId))
    return session->stopLocalAudioFrameCallback(userId);
  return session->stopRemoteAudioFrameCallback(RemoteMicrophoneId(userId),
                                               userId);
}

// --- remote microphone commands
// ------------------------------------------------

int AudioImp::SendRemoteCommand(const char* operation,
                                const std::string& userId,
                                bool open) {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record(operation, "userId" + userId, kLogInfo);
  if (!m_userManager || !m_userManager->hasUser(userId)) {
    const std::string detail = "Not found user. userId = " + userId;
    // An unknown user is recorded for the room only when opening; a close merely logs it locally.
    // The code is the same.
    if (open)
      return Refuse(operation, detail, kNotFound);
    RTLOG_F(LS_ERROR) << detail;
    return kNotFound;
  }
  if (!m_audioDevice || m_audioDevice->GetRemoteMicrophoneCount(userId) == 0)
    return Refuse(operation, "Not found microphone device.", kNotFound);
  const MediaId id = RemoteMicrophoneId(userId);
  if (!open && id.deviceId.empty())
    return Refuse(operation, "Microphone id is empty", kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse(operation, "Stream session is null.", kWrongStatus);
  const bool published = session->isMediaPublished(id);
  // Nothing is sent when the microphone is already in the wanted state. The caller gets 1021 and
  // can tell this from a real failure.
  if (open && published) {
    RTLOG_F(LS_WARNING) << "remote microphone allready published, mediaId = "
                        << toString(id);
    return Refuse(operation, "audio is pubed, no need pub.", kDone);
  }
  if (!open && !published)
    return Refuse(operation, "audio is unpubed, no need unpub.", kDone);
  // Names the microphone, its owner and the participant giving the order. The receiver checks all
  // three in HandleResourceIdc before it acts.
  room_pdu::ResourceIndiction command;
  command.set_resource_id(id.deviceId);
  command.set_opt(open ? room_pdu::pub : room_pdu::unpub);
  command.set_owner_id(getNodeId(userId));
  command.set_operator_id(getSelfNodeId());
  // Sent to the owner's node alone. Nothing waits for the other side here; a change shows later
  // through the publication notices.
  return SendData(room_pdu::AUDIO_INDICTION, 0, getSelfNodeId(),
                  getNodeId(userId), room_pdu::SerializeBody(command));
}

int AudioImp::remotecmdOpenMicrophone(const std::string& userId) {
  return SendRemoteCommand("remotecmdOpenMicrophone", userId, true);
}

int AudioImp::remotecmdCloseMicrophone(const std::string& userId) {
  return SendRemoteCommand("remotecmdCloseMicrophone", userId, false);
}

// --- subscription
// -------------------------------------------------------------

void AudioImp::AddPending(std::vector<std::string>* list,
                          const std::string& userId) {
  // The lists have their own lock, because application calls add to them while session reports
  // take from them.
  std::lock_guard<std::mutex> lock(m_pendingLock);
  list->push_back(userId);
}

// Removes every entry of the user and tells whether there was one. Taking u2 from u2, u3, u2
// leaves u3 and answers true, so several requests for one user are answered by a single event.
bool AudioImp::TakePending(std::vector<std::string>* list,
                           const std::string& userId) {
  std::lock_guard<std::mutex> lock(m_pendingLock);
  const auto end = std::remove(list->begin(), list->end(), userId);
  const bool held = end != list->end();
  list->erase(end, list->end());
  return held;
}

int AudioImp::subscribe(const std::string& userId) {
  const int working = isRoomWorking();
  if (working != 0) {
    RTLOG_F(LS_ERROR) << "room is not working: " << working;
    return working;
  }
  RTLOG_F(LS_INFO) << "userId=" << userId;
  Record("subscribe", "userId" + userId, kLogInfo);
  if (!m_userManager || !m_userManager->hasUser(userId)) {
    RTLOG_F(LS_ERROR) << "Not found user. userId = " << userId;
    return kNotFound;
  }
  if (!m_audioDevice || m_audioDevice->GetRemoteMicrophoneCount(userId) == 0)
    return Refuse("subscribe", "Not found microphone device.", kNotFound);
  const MediaId id = RemoteMicrophoneId(userId);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("subscribe", "Stream session is null.", kWrongStatus);
  // Only a published microphone can be subscribed; otherwise the call fails as if there were none.
  if (!session->isMediaPublished(id))
    return Refuse("subscribe", "audio not Pubed", kNotFound);
  const int result = session->subscribeMedia(id);
  // Only an accepted request is remembered. Subscriptions that did not start here find no entry in
  // onSubscriptionAudio and so raise no result event.
  if (result == 0)
    AddPending(&m_pendingSubscriptions, userId);
  return result;
}

int AudioImp::unsubscribe(const std::string& userId) {
  const int working = isRoomWorking();
  if (working != 0) {
    RTLOG_F(LS_ERROR) << "room is not working: " << working;
    return working;
  }
  RTLOG_F(LS_INFO) << "userId=" << userId;
  Record("unsubscribe", "userId" + userId, kLogInfo);
  // A subscription still on its way is no longer answered.
  TakePending(&m_pendingSubscriptions, userId);
  if (!m_userManager || !m_userManager->hasUser(userId)) {
    RTLOG_F(LS_ERROR) << "Not found user. userId = " << userId;
    return kNotFound;
  }
  if (!m_audioDevice || m_audioDevice->GetRemoteMicrophoneCount(userId) == 0)
    return Refuse("unsubscribe", "Not found microphone device.", kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("unsubscribe", "Stream session is null.", kWrongStatus);
  const int result = session->unsubscribeMedia(RemoteMicrophoneId(userId));
  // Kept apart from the pending subscriptions, so the report of one kind cannot use up the entry
  // of the other.
  if (result == 0)
    AddPending(&m_pendingUnsubscriptions, userId);
  return result;
}

// Appends to the caller's list without clearing it, one entry for each published audio medium. A
// user with two of them appears twice.
int AudioImp::getPubAudioUsers(std::vector<std::string>& userIds) {
  const int working = isRoomWorking();
  if (working != 0) {
    RTLOG_F(LS_ERROR) << "room is not working: " << working;
    return working;
  }
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return kWrongStatus;
  std::vector<MediaId> medias;
  session->getPublishedMedias(medias, "audio");
  for (const MediaId& id : medias) {
    RTLOG_F(LS_INFO) << "get pub user id " << id.userId;
    userIds.push_back(id.userId);
  }
  return 0;
}

// Like getPubAudioUsers, except that a room that is not working gives 0 and an unchanged list
// instead of the error code.
int AudioImp::getSubAudioUsers(std::vector<std::string>& userIds) {
  const int working = isRoomWorking();
  if (working != 0) {
    RTLOG_F(LS_ERROR) << "room is not working: " << working;
    return 0;
  }
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return kWrongStatus;
  std::vector<MediaId> medias;
  session->getSubscribedMedias(medias, "audio");
  for (const MediaId& id : medias) {
    RTLOG_F(LS_INFO) << "get sub user id " << id.userId;
    userIds.push_back(id.userId);
  }
  return 0;
}

bool AudioImp::isAudioPublished(const std::string& userId) {
  if (isRoomWorking() != 0)
    return false;
  if (userId.empty()) {
    RTLOG_F(LS_ERROR) << "userId is empty.";
    return false;
  }
  MediaId id;
  // The own microphone is not in the remote records, so its id comes from the local resource and
  // is brought to the compatible form here; RemoteMicrophoneId does that itself for others.
  if (userId == getSelfUserId()) {
    id = OwnMicrophoneId(m_audioDevice
                             ? m_audioDevice->GetLocalMicrophoneResource()
                             : vexo::nyx::Microphone());
    DeviceIdCompatibilityManager* compatibility =
        getDeviceIdCompatibilityManager();
    if (compatibility && !id.deviceId.empty())
      id.deviceId = compatibility->toCompatibleId(userId, id.deviceId);
  } else {
    id = RemoteMicrophoneId(userId);
  }
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // An empty device id means no microphone is known, and the session is not asked about it.
  if (id.deviceId.empty() || !session)
    return false;
  return session->isMediaPublished(id);
}

// Looks only in the remote records, unlike isAudioPublished, which treats the own user separately.
bool AudioImp::isAudioSubscribed(const std::string& userId) {
  if (isRoomWorking() != 0)
    return false;
  if (userId.empty()) {
    RTLOG_F(LS_ERROR) << "userId is empty.";
    return false;
  }
  const MediaId id = RemoteMicrophoneId(userId);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (id.deviceId.empty() || !session)
    return false;
  return session->isMediaSubscribed(id);
}

// Ends all audio held from one user: each subscription is cancelled and reported as ds_none, then
// the microphone records are dropped.
void AudioImp::CloseAllSubscriptionAudio(const std::string& userId) {
  ModuleCallLog::Record("AudioImp::CloseAllSubscriptionAudio " + userId);
  RTLOG_F(LS_INFO) << "userId=" << userId;
  Record("CloseAllSubscriptionAudio", "userId=" + userId, kLogInfo);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // Stays empty without a session, so the loop that uses the session is not entered in that case.
  std::vector<MediaId> medias;
  if (session)
    session->getSubscribedMedias(medias, "audio");
  for (const MediaId& id : medias) {
    // The owner is worked out from the device id, not read from the userId of the medium.
    if (getOwnerId(id.deviceId) != userId)
      continue;
    session->unsubscribeMedia(id);
    CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_none, userId);
  }
  // The records go even when no session was there to unsubscribe from.
  if (m_audioDevice)
    m_audioDevice->RemoveRemoteMicrophones(userId);
}

// --- the stream session's reports
// ----------------------------------------------

void AudioImp::UpdateUserMicrophoneStatus(const std::string& userId) {
  if (!m_userManager || !m_audioDevice)
    return;
  // Built anew from the device records on each call, so those must be updated first. A published
  // microphone sets both bits, while a muted or merely ready one sets only the first.
  uint32_t bits = 0;
  if (m_audioDevice->GetMicrophoneCount(userId) != 0)
    bits |= UserManagerImp::kMicrophoneBit;
  if (m_audioDevice->GetMicrophoneStatus(userId) == vexo::nyx::ds_published)
    bits |= UserManagerImp::kMicrophoneOnBit;
  m_userManager->UpdateUserMicrophoneStatus(userId,
                                            vexo::nyx::UserStatus(bits));
}

// Logs the device id just as the session reported it, before any conversion to the full form.
void AudioImp::RecordReport(const char* operation,
                            int32_t result,
                            const std::string& deviceId) {
  const std::string detail =
      "result=" + std::to_string(result) + ",id=" + deviceId;
  RTLOG_F(LS_INFO) << operation << " " << detail;
  Record(operation, detail, kLogInfo);
}

// The way back from the session's short ids to those in the device records. Without a
// compatibility manager the id passes through unchanged.
std::string AudioImp::FullDeviceId(const std::string& userId,
                                   const std::string& deviceId) {
  DeviceIdCompatibilityManager* compatibility =
      getDeviceIdCompatibilityManager();
  return compatibility ? compatibility->toFullDeviceId(userId, deviceId)
                       : deviceId;
}

// The outcome of openMicrophone. The user id is ignored, since only the own microphone is
// published from here.
void AudioImp::onPublishAudio(int32_t result,
                              const std::string& /*userId*/,
                              const std::string& deviceId) {
  RecordReport("onPublishAudio", result, deviceId);
  const std::string self = getSelfUserId();
  // The records change before any event is queued, so an application that asks on hearing the
  // result already gets the new status.
  if (result == 0 && m_audioDevice) {
    m_audioDevice->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_published);
    UpdateUserMicrophoneStatus(self);
  }
  // Sent for success and failure alike; the status event follows only after a success.
  CallBack_onOpenMicrophoneResult(result);
  if (result == 0)
    CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_published, self);
}

// The outcome of closeMicrophone, or of an unpublication asked for by a room command or a removed
// device. On failure the listener hears the result and the status stays as it was.
void AudioImp::onUnpublishAudio(int32_t result,
                                const std::string& /*userId*/,
                                const std::string& deviceId) {
  RecordReport("onUnpublishAudio", result, deviceId);
  CallBack_onCloseMicrophoneResult(result);
  if (result != 0)
    return;
  const std::string self = getSelfUserId();
  // The status first, as for a publication: an application asking for it
  // on hearing the event gets the new one.
  if (m_audioDevice) {
    m_audioDevice->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_ready);
    UpdateUserMicrophoneStatus(self);
  }
  CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_ready, self);
}

void AudioImp::onSubscriptionAudio(int32_t result,
                                   const std::string& userId,
                                   const std::string& deviceId) {
  RecordReport("onSubscriptionAudio", result, deviceId);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // New audio follows the muted speaker.
  if (m_speakerMuted && session)
    session->muteMedia(MediaId(userId, deviceId, MediaId::kAudio), true);
  // The session works with short ids and the device records with full ones. The mute above needs
  // the first, the update below the second.
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (result == 0) {
    if (m_audioDevice) {
      // The last argument adds a microphone that is not recorded yet, so a subscription that
      // overtakes its announcement is not lost.
      m_audioDevice->UpdateRemoteMicrophoneStatus(
          userId, fullId, vexo::nyx::ds_published, true);
    }
    if (m_autoSubscribe)
      CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_published, userId);
    UpdateUserMicrophoneStatus(userId);
  }
  // Taken off the list on failure too, so the application gets exactly one answer and a later
  // report does not answer again.
  if (TakePending(&m_pendingSubscriptions, userId))
    CallBack_onSubscribeMicrophoneResult(result, userId);
}

void AudioImp::onUnSubscriptionAudio(int32_t result,
                                     const std::string& userId,
                                     const std::string& deviceId) {
  RecordReport("onUnSubscriptionAudio", result, deviceId);
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (result == 0) {
    // The user may have left before the report came; the records must not be filled again for
    // somebody who is gone.
    if (m_userManager && m_userManager->hasUser(userId)) {
      if (m_audioDevice) {
        // With false as the last argument, a microphone already removed is not brought back by the
        // end of its subscription.
        m_audioDevice->UpdateRemoteMicrophoneStatus(
            userId, fullId, vexo::nyx::ds_ready, false);
      }
      if (m_autoSubscribe)
        CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_ready, userId);
    }
    UpdateUserMicrophoneStatus(userId);
  }
  if (TakePending(&m_pendingUnsubscriptions, userId))
    CallBack_onUnsubscribeMicrophoneResult(result, userId);
}

// --- listener events
// -----------------------------------------------------------

void AudioImp::PostToListener(const std::function<void(IListener*)>& call) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  // With no listener or no signal thread the event is dropped. It is not kept for a listener set
  // later.
  if (!m_listener || !events)
    return;
  // Both are copied at posting time, so the queued task can tell whether the registration it was
  // meant for still stands.
  IListener* listener = m_listener;
  const uint64_t generation = m_listenerGeneration;
  m_invoker->InvokeAsync(events, [this, listener, generation, call] {
    {
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      // Any setListener call since the posting has raised the number. The former listener may
      // already be destroyed, so it must not be called.
      if (generation != m_listenerGeneration)
        return;
    }
    // Made after the lock is released, so application code can take its time or call back into the
    // module without holding up other threads.
    call(listener);
  });
}

void AudioImp::Relay(const char* name,
                     const std::string& pieces,
                     const std::function<void(IListener*)>& call) {
  // Held over logging and posting, so the listener named in the log is the one the event is queued
  // for. PostToListener takes the same recursive lock again.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  std::ostringstream text;
  text << "rtcimp::AudioImp::" << name
       << ":m_listener = " << static_cast<void*>(m_listener) << pieces;
  RTLOG(LS_INFO) << static_cast<const void*>(this) << ": " << text.str();
  // Device events may still arrive while the room's destructor runs (it
  // stops them first thing): the call is made without reading the room's
  // virtual table, which the destructor rewrites.
  if (RoomModuleHost* room = m_room)
    room->createLogPduMsg(text.str(), kLogInfo, 0);
  // A null call means the event has no counterpart in the listener and ends with the log entry.
  if (call)
    PostToListener(call);
}

// Shows the pattern of the methods below: __func__ puts the method's name into the log, and the
// values are captured by copy because the call runs later on another thread.
void AudioImp::CallBack_onMicrophoneStatusNotify(DeviceStatus status,
                                                 const std::string& userId) {
  Relay(__func__,
        "status = " + vexo::nyx::toString(status) + ", fromId = " + userId,
        [status, userId](IListener* l) {
          l->onMicrophoneStatusNotify(status, userId);
        });
}

void AudioImp::CallBack_onOpenMicrophoneResult(int result) {
  Relay(__func__, "result = " + std::to_string(result),
        [result](IListener* l) { l->onOpenMicrophoneResult(result); });
}

void AudioImp::CallBack_onCloseMicrophoneResult(int result) {
  Relay(__func__, "result = " + std::to_string(result),
        [result](IListener* l) { l->onCloseMicrophoneResult(result); });
}

// The application's listener has no event for the outcome of a command to
// another participant: these are logged and recorded only.
void AudioImp::CallBack_onOpenRemoteMicrophoneResult(
    int result,
    const std::string& userId) {
  Relay(__func__, "result = " + std::to_string(result) + "fromId = " + userId,
        nullptr);
}

void AudioImp::CallBack_onCloseRemoteMicrophoneResult(
    int result,
    const std::string& userId) {
  Relay(__func__, "result = " + std::to_string(result) + "fromId = " + userId,
        nullptr);
}

void AudioImp::CallBack_onSubscribeMicrophoneResult(int result,
                                                    const std::string& userId) {
  Relay(__func__, "result = " + std::to_string(result),
        [result, userId](IListener* l) {
          l->onSubscribeMicrophoneResult(result, userId);
        });
}

void AudioImp::CallBack_onUnsubscribeMicrophoneResult(
    int result,
    const std::string& userId) {
  Relay(__func__, "result = " + std::to_string(result),
        [result, userId](IListener* l) {
          l->onUnsubscribeMicrophoneResult(result, userId);
        });
}

// --- room messages and the device module's hand-overs
// ---------------------------------------------------------------------

void AudioImp::DispatchData(int type,
                            int /*priority*/,
                            int srcNodeId,
                            int /*dstNodeId*/,
                            const std::string& body) {
  // Recorded before the type is looked at, so types that are ignored below still show up in the
  // call log.
  ModuleCallLog::Record("AudioImp::DispatchData " + std::to_string(type));
  switch (type) {
    case room_pdu::ADD_SPEAKER_MSG:
      HandleAddMicphone(body);
      break;
    case room_pdu::REMOVE_SPEAKER_MSG:
      HandleRemoveMicphone(body);
      break;
    // Only this message needs the sending node: it can switch the own microphone, so the sender
    // has to be checked.
    case room_pdu::AUDIO_INDICTION:
      HandleResourceIdc(body, srcNodeId);
      break;
    default:
      break;
  }
}

// Records a microphone announced by another participant. The owner comes from the node id in the
// message, and the device id is completed before it is stored.
void AudioImp::HandleAddMicphone(const std::string& body) {
  room_pdu::AddSpeakerMsg message;
  // Partial parsing accepts a message whose required fields are missing. These then read as their
  // defaults, such as an empty id.
  message.ParsePartialFromString(body);
  const std::string owner = getUserId(message.node_id());
  vexo::nyx::Microphone microphone;
  microphone.id = FullDeviceId(owner, message.speaker().id());
  microphone.name = message.speaker().name();
  microphone.status = toDeviceStatus(message.speaker().status());
  if (m_audioDevice)
    m_audioDevice->AddRemoteMicrophone(owner, microphone);
  RoomModuleHost* room = m_room;
  // Announcements made while joining only fill the records.
  if (room && room->isJoinComplete())
    CallBack_onMicrophoneStatusNotify(microphone.status, owner);
  // Done during the join as well, so the user records are complete by the time the events start.
  UpdateUserMicrophoneStatus(owner);
}

// Takes a participant's microphone out of the records and reports ds_none, unless the session is
// going to report the end of the subscription itself.
void AudioImp::HandleRemoveMicphone(const std::string& body) {
  room_pdu::RemoveSpeakerMsg message;
  message.ParsePartialFromString(body);
  const std::string owner = getUserId(message.node_id());
  const std::string deviceId = FullDeviceId(owner, message.resource_id());
  // A node without a known user, or a message without an id, names nothing that could be removed.
  if (owner.empty() || deviceId.empty()) {
    RTLOG_F(LS_WARNING) << "Receive a invalid remove microphone msg.";
    return;
  }
  if (m_audioDevice)
    m_audioDevice->RemoveRemoteMicrophone(owner, deviceId);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // A subscribed microphone is reported by the unsubscription that follows.
  const bool subscribed =
      session &&
      session->isMediaSubscribed(MediaId(owner, deviceId, MediaId::kAudio));
  // The event is left out only if both hold: the setting is on and the microphone was subscribed.
  // Otherwise no unsubscription can be counted on, and the listener must hear of the removal here.
  if (!(m_unpublishOnRemoval && subscribed))
    CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_none, owner);
  UpdateUserMicrophoneStatus(owner);
}

void AudioImp::HandleResourceIdc(const std::string& body, int srcNodeId) {
  room_pdu::ResourceIndiction command;
  command.ParsePartialFromString(body);
  RTLOG_F(LS_INFO) << "opt:" << command.opt()
                   << ",operator_id:" << command.operator_id()
                   << ",owner_id:" << command.owner_id()
                   << ",resource_id:" << command.resource_id();
  // Values outside the range from pub to unforbid are dropped at once. Of those inside, only pub,
  // unpub and sub are acted on below.
  const int opt = command.opt();
  if (opt < room_pdu::pub || opt > room_pdu::unforbid)
    return;
  // Only the server, or the host in its own name, may switch the own
  // microphone.
  if (!m_userManager ||
      !m_userManager->IsCommandGranted(srcNodeId, command.operator_id())) {
    RTLOG_F(LS_WARNING) << "a microphone command not granted to node "
                        << srcNodeId << " is ignored.";
    return;
  }
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_WARNING) << "Stream session is null.";
    return;
  }
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  const MediaId local = OwnMicrophoneId(resource);
  // The command must fit both the own microphone's id and the own user. An id left over from
  // before a reload no longer matches and is therefore not obeyed.
  const bool named = command.resource_id() == resource.id &&
                     getUserId(command.owner_id()) == getSelfUserId();
  // Publishing needs a microphone that is not yet published and a command that names it. Each
  // reason for not acting has its own log line, and no answer goes back to the sender.
  if (opt == room_pdu::pub) {
    if (resource.id.empty()) {
      RTLOG_F(LS_WARNING) << "receive pub microphone IDC, but no device.";
    } else if (session->isMediaPublished(local)) {
      RTLOG_F(LS_WARNING)
          << "receive pub microphone IDC, but  device allready published.";
    } else if (named) {
      session->publishMedia(local);
    } else {
      RTLOG_F(LS_WARNING) << ", cmd dst error," << toString(local)
                          << "resouceIdc owerId = " << command.owner_id()
                          << " resourceId = " << command.resource_id();
    }
  } else if (opt == room_pdu::unpub) {
    // An unpublished microphone is tested for last, so the warnings about a missing device or a
    // wrong target appear only when there was something to close.
    const bool published = session->isMediaPublished(local);
    if (resource.id.empty() && published) {
      RTLOG_F(LS_WARNING) << "receive unpub microphone IDC, but no device.";
    } else if (published && named) {
      session->unpublishMedia(local);
    } else if (published) {
      RTLOG_F(LS_WARNING) << ", cmd dst error," << toString(local)
                          << "resouceIdc owerId = " << command.owner_id()
                          << " resourceId = " << command.resource_id();
    } else {
      RTLOG_F(LS_WARNING)
          << "receive unpub microphone IDC, but  device not published.";
    }
  } else if (opt == room_pdu::sub) {
    // Here the medium comes from the command and not from the own device. No pending entry is
    // made, so the application gets no subscription result for it.
    session->subscribeMedia(MediaId(getUserId(command.owner_id()),
                                    command.resource_id(), MediaId::kAudio));
  }
}

// Describes the own microphone to the others. The status and the type are fixed values;
// microphone.status is not carried over.
std::string AudioImp::BuildAddSpeakerMsg(
    const vexo::nyx::Microphone& microphone) {
  room_pdu::AddSpeakerMsg message;
  message.set_node_id(getSelfNodeId());
  room_pdu::Speaker* speaker = message.mutable_speaker();
  speaker->set_id(microphone.id);
  speaker->set_name(microphone.name);
  speaker->set_status(room_pdu::ResourceStatus(1));
  speaker->set_type(room_pdu::SessionType(2));
  return room_pdu::SerializeBody(message);
}

// Called by the device module when the own microphone resource appears. The others are told first,
// then the listener, then the user record is updated.
void AudioImp::OnLocalMicrophoneAdded(vexo::nyx::Microphone resource) {
  ModuleCallLog::Record("AudioImp::OnLocalMicrophoneAdded " + resource.id);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // Without a session there is nobody to tell, but the local event and the user record still
  // follow.
  if (session) {
    session->sendPdu(room_pdu::ADD_SPEAKER_MSG, 0, getSelfNodeId(), 0,
                     BuildAddSpeakerMsg(resource));
  }
  const std::string self = getSelfUserId();
  CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_ready, self);
  UpdateUserMicrophoneStatus(self);
}

// Called when the own microphone resource is withdrawn. Either the publication is ended, and its
// report brings the status event, or the event is raised here at once; the others are told
// afterwards in both cases.
void AudioImp::OnLocalMicrophoneRemoved(vexo::nyx::Microphone resource) {
  ModuleCallLog::Record("AudioImp::OnLocalMicrophoneRemoved " + resource.id +
                        " " + std::to_string(resource.status));
  const std::string self = getSelfUserId();
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  // Built from the resource passed in, because the device module may have changed or cleared its
  // own by now.
  const MediaId id(self, resource.id, MediaId::kAudio);
  if (m_unpublishOnRemoval && session && session->isMediaPublished(id)) {
    // Not closeMicrophone: with the last microphone gone it would refuse
    // for want of one, and the publication would stay.
    Record("closeMicrophone", "unpublishMedia before", kLogInfo);
    session->unpublishMedia(id);
  } else {
    CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_none, self);
    UpdateUserMicrophoneStatus(self);
  }
  rtcbase::RtThread* worker = workThread();
  if (!m_invoker || !worker)
    return;
  // Only the id is copied for the task; the rest of the message is put together on the work
  // thread.
  const std::string resourceId = resource.id;
  m_invoker->InvokeAsync(worker, [this, resourceId] {
    room_pdu::RemoveSpeakerMsg message;
    message.set_node_id(getSelfNodeId());
    message.set_resource_id(resourceId);
    // Fetched when the task runs, not when it is posted: the session may have been replaced or
    // dropped in between.
    rtcbase::scoped_refptr<StreamSession> held = streamSession();
    if (held) {
      held->sendPdu(room_pdu::REMOVE_SPEAKER_MSG, 0, getSelfNodeId(), 0,
                    room_pdu::SerializeBody(message));
    }
  });
}

// Another participant began to publish. The record is made if it is missing, and the event is
// raised whether or not audio is subscribed automatically.
void AudioImp::onPublishAudioNotify(const std::string& userId,
                                    const std::string& deviceId) {
  if (m_audioDevice) {
    m_audioDevice->UpdateRemoteMicrophoneStatus(
        userId, FullDeviceId(userId, deviceId), vexo::nyx::ds_published, true);
  }
  CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_published, userId);
  UpdateUserMicrophoneStatus(userId);
}

// The counterpart for the end of a publication: the microphone goes back to ready and stays in the
// records, since only the publication ended.
void AudioImp::onUnpublishAudioNotify(const std::string& userId,
                                      const std::string& deviceId) {
  if (m_audioDevice) {
    m_audioDevice->UpdateRemoteMicrophoneStatus(
        userId, FullDeviceId(userId, deviceId), vexo::nyx::ds_ready, true);
  }
  CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_ready, userId);
  UpdateUserMicrophoneStatus(userId);
}

// --- levels and the active speaker
// ---------------------------------------------

void AudioImp::onAudioLevels(const AudioLevelReport& report) {
  // A former session keeps this object as its sink, so a late report can arrive when no session is
  // held any more.
  if (!streamSession())
    return;
  vexo::nyx::AudioInfo info;
  info.inputLevel = report.first;
  info.outputLevel = report.second;
  info.activeStreams.assign(report.levels.begin(), report.levels.end());
  {
    // Stored before the check for silence, so the last levels also reflect a report in which
    // nobody spoke.
    std::lock_guard<std::mutex> lock(m_speakerLock);
    m_lastAudioLevels = info;
  }
  // Nobody else is active and the own input is silent: the active speaker stays, and the listener
  // gets no event.
  if (info.activeStreams.empty() && info.inputLevel == 0)
    return;
  // Highest level first; a level keeps the first user given it, the own
  // participant before the others.
  std::vector<std::pair<int, std::string>> table;
  // Example: own level 5, then u2 with 7, u3 with 7 and u4 with 2. The table gets 5, 7 and 2, and
  // u3 is left out because u2 already holds 7. After sorting, u2 leads, followed by the own user
  // and u4.
  auto insert = [&table](int level, const std::string& userId) {
    for (const auto& entry : table) {
      if (entry.first == level)
        return;
    }
    table.emplace_back(level, userId);
  };
  insert(info.inputLevel, getSelfUserId());
  for (const auto& stream : info.activeStreams)
    insert(stream.second, stream.first);
  std::stable_sort(table.begin(), table.end(),
                   [](const std::pair<int, std::string>& a,
                      const std::pair<int, std::string>& b) {
                     return a.first > b.first;
                   });
  {
    // Covers only the choice of the speaker. It is released before PostToListener takes m_lock, so
    // the two locks are not held together here.
    std::lock_guard<std::mutex> lock(m_speakerLock);
    NotifyAcitiveVoiceUser(table, info);
  }
  PostToListener(
      [info](IListener* l) { l->onAudioLevelMonitorNotify(info); });
}

// Decides whether the loudest user takes the floor from the current speaker. The caller must hold
// m_speakerLock, since the speaker and the level are read and written without locking here.
void AudioImp::NotifyAcitiveVoiceUser(
    const std::vector<std::pair<int, std::string>>& table,
    const vexo::nyx::AudioInfo& info) {
  if (table.empty())
    return;
  const std::string& candidate = table.front().second;
  const int candidateLevel = table.front().first;
  // A speaker the report leaves out has fallen silent: otherwise a
  // departed speaker above the floor level would hold it for ever.
  bool present = m_activeSpeakerId == getSelfUserId();
  for (const auto& stream : info.activeStreams)
    present = present || stream.first == m_activeSpeakerId;
  // At level 0 the speaker can still keep the floor, but only until someone reaches kFloorLevel.
  if (!present)
    m_activeSpeakerLevel = 0;
  // Brings the current speaker's level up to date before it is compared. A speaker left out of the
  // table for sharing a level keeps the value from before.
  for (const auto& entry : table) {
    if (entry.second == m_activeSpeakerId)
      m_activeSpeakerLevel = entry.first;
  }
  if (candidate.empty() || candidate == m_activeSpeakerId)
    return;
  // While nobody holds the floor, any named candidate takes it without a comparison.
  if (!m_activeSpeakerId.empty()) {
    if (m_activeSpeakerLevel > kFloorLevel)
      return;
    // Below the floor level the candidate must be louder by at least kFloorLevel. This keeps the
    // floor from jumping between two quiet users. A speaker exactly at kFloorLevel passes neither
    // test and loses the floor to any louder candidate.
    if (m_activeSpeakerLevel < kFloorLevel &&
        candidateLevel - m_activeSpeakerLevel < kFloorLevel) {
      RTLOG_F(LS_INFO) << " uid = " << candidate
                       << ",audiovalue=" << candidateLevel
                       << ",last uid=" << m_activeSpeakerId
                       << ",last value=" << m_activeSpeakerLevel;
      return;
    }
  }
  RTLOG_F(LS_INFO) << "update new uer=" << candidate
                   << ",audiovalue=" << candidateLevel;
  m_activeSpeakerId = candidate;
  m_activeSpeakerLevel = candidateLevel;
  // Reached only when the speaker changes, so the room's data is not rewritten with every report.
  PublishActiveSpeaker(candidate);
}

// Returns a copy made under the lock, since a report may change the id at any moment.
std::string AudioImp::activeSpeakerId() {
  std::lock_guard<std::mutex> lock(m_speakerLock);
  return m_activeSpeakerId;
}

void AudioImp::PublishActiveSpeaker(const std::string& userId) {
  ModuleCallLog::Record("AudioImp::PublishActiveSpeaker " + userId);
  // The room writes its application data on its work thread; the levels
  // come on a session thread, which must not wait for it (the work thread
  // may itself be waiting on the session).
  rtcbase::RtThread* worker = workThread();
  // Without a work thread the change is not written to the room, though m_activeSpeakerId already
  // names the new speaker.
  if (!worker)
    return;
  m_invoker->InvokeAsync(worker, [this, userId] {
    // The room is read when the task runs, since it may have been unbound after the posting.
    if (RoomModuleHost* room = m_room)
      room->updateAppData("meeting_lecturer", userId);
  });
}

// An empty id means that nobody holds the floor, so the first named candidate of the next report
// takes it whatever its level.
void AudioImp::ResetActiveSpeaker() {
  std::lock_guard<std::mutex> lock(m_speakerLock);
  m_activeSpeakerId.clear();
  m_activeSpeakerLevel = 0;
}

}  // namespace rtcimp
