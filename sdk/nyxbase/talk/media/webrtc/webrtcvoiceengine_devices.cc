// The engine's devices, volumes, test channels, trace bridge, echo dumps
// and audio processors.

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "talk/media/webrtc/loopbacktransport.h"
#include "talk/media/webrtc/voicediscardsink.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/modules/audio_device/include/audio_device.h"
#include "webrtc/modules/include/module_common_types.h"

namespace cricket {

namespace {

// Stands for id -1 in the logs. FindDeviceIndex answers -1 for that id without ever comparing the
// name, so the text needs no match among the listed devices.
const char kDefaultDevice[] = "default-device";
// The id of the device manager's record of the system's default device.
constexpr int kSystemDefaultDeviceId = -2;

// The test channels' codec: PCMU, 20 ms.
webrtc::CodecInst TestCodec() {
  // The figures must agree with one another: 160 samples at 8000 Hz last 20 ms, and at one byte
  // per PCMU sample that is 160 * 8 bits * 50 packets = 64000 bits a second. Zeroing the struct
  // first keeps the unused tail of plname defined when the struct is copied.
  webrtc::CodecInst codec;
  memset(&codec, 0, sizeof(codec));
  codec.pltype = 0;
  strcpy(codec.plname, "PCMU");
  codec.plfreq = 8000;
  codec.pacsize = 160;
  codec.channels = 1;
  codec.rate = 64000;
  return codec;
}

// ShouldIgnoreTrace looks for these fragments anywhere in a message, byte for byte. Spelling, case
// and the leading tab therefore have to stay exactly as VoiceEngine writes them, "isnot" included;
// a corrected spelling would let the message through again.
const char* const kTracesToIgnore[] = {
    "\tfailed to GetReportBlockInformation",
    "GetRecCodec() failed to get received codec",
    "GetReceivedRtcpStatistics: Could not get received RTP statistics",
    "GetRemoteRTCPData() failed to measure statistics due to lack of "
    "received RTP and/or RTCP packets",
    "GetRemoteRTCPData() failed to retrieve sender info for remote side",
    "GetRTPStatistics() failed to measure RTT since no RTP packets have been "
    "received yet",
    "GetRTPStatistics() failed to read RTP statistics from the RTP/RTCP module",
    "GetRTPStatistics() failed to retrieve RTT from the RTP/RTCP module",
    "SenderInfoReceived No received SR",
    "StatisticsRTP() no statistics available",
    "TransmitMixer::TypingDetection() VE_TYPING_NOISE_WARNING message has "
    "been posted",
    "TransmitMixer::TypingDetection() pending noise-saturation warning exists",
    "GetRecPayloadType() failed to retrieve RX payload type (error=10026)",
    "StopPlayingFileAsMicrophone() isnot playing (error=8088)",
};

// The masks are nested: each less severe level keeps the bits of the more severe ones. LS_ERROR is
// 8 + 4, LS_WARNING adds 2 and 0x2000, and LS_INFO adds 1 and 0x1000. A severity without a case
// gives 0, an empty filter. The bits are those that TraceLevelToSeverity maps back, so the two
// functions should be changed together.
int SeverityToFilter(int severity) {
  switch (severity) {
    case rtc::LS_VERBOSE:
      return 0xFFFF;
    case rtc::LS_INFO:
      return 0x300F;
    case rtc::LS_WARNING:
      return 0x200E;
    case rtc::LS_ERROR:
      return 0x000C;
    default:
      return 0;
  }
}

// Expects a single level bit, as a trace callback delivers it. A combined mask such as 6 matches
// no case and is logged as verbose, the same as a level unknown here.
rtc::LoggingSeverity TraceLevelToSeverity(int level) {
  switch (level) {
    case 1:
    case 0x1000:
    case 0x2000:
      return rtc::LS_INFO;
    case 2:
      return rtc::LS_WARNING;
    case 4:
    case 8:
      return rtc::LS_ERROR;
    default:
      return rtc::LS_VERBOSE;
  }
}

// Splits at spaces outside double quotes and drops the quotes, so that a path may hold spaces:
// tracefile "/tmp/a b.txt" gives two tokens, tracefile and /tmp/a b.txt. There is no escape for a
// quote character, and a quote left open runs to the end of the text.
std::vector<std::string> TokenizeOptions(const std::string& text) {
  std::vector<std::string> tokens;
  std::string current;
  bool quoted = false;
  bool have = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // Marks a token as begun even if nothing stands between the quotes, so "" yields an empty
      // token instead of vanishing and shifting the next word into its place.
      have = true;
      continue;
    }
    // Without the check of have, each extra space in a run would add an empty token.
    if (c == ' ' && !quoted) {
      if (have)
        tokens.push_back(current);
      current.clear();
      have = false;
      continue;
    }
    current += c;
    have = true;
  }
  if (have)
    tokens.push_back(current);
  return tokens;
}

// Creates (or truncates) |path| owner-only before the engine opens it, so
// traces and echo dumps never land readable by others.
bool PrepareOwnerOnlyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  // The mode passed to open only counts when the file is created. A file that already existed
  // with, say, mode 0644 would keep it, so the mode is set once more on the descriptor.
  fchmod(fd, 0600);
  // The descriptor has served its purpose once the file exists with the right mode; VoiceEngine
  // later opens the file itself, by its path.
  close(fd);
  return true;
}

}  // namespace

// Devices ------------------------------------------------------------------

Device WebRtcVoiceEngine::GetRecordingDevice() {
  // An empty Device is the answer both when there is no hardware interface and when the query
  // fails, so callers tell failure by the empty name.
  char name[128] = "";
  char guid[128] = "";
  webrtc::VoEHardware* hw = voe_wrapper_->hw();
  if (!hw || hw->GetRecordingDeviceName(name, guid) != 0)
    return Device();
  // Ends both strings within their 128 bytes whatever was written into them, as Device is built
  // from plain C strings.
  name[127] = guid[127] = 0;
  return Device(name, guid);
}

// Success is judged by reading the offset back and comparing, since the set call itself gives no
// result that is looked at here. An offset that VoiceEngine adjusts to another value therefore
// counts as a failure too.
bool WebRtcVoiceEngine::SetAudioDelayOffset(int offset) {
  webrtc::VoEAudioProcessing* voep = voe_wrapper_->processing();
  voep->SetDelayOffsetMs(offset);
  if (voep->DelayOffsetMs() != offset) {
    LOG_RTCERR1(SetDelayOffsetMs, offset, voe_wrapper_->error());
    return false;
  }
  return true;
}

// Switches both devices in one go: work out ids and names, pause the monitor and the channels,
// look up both devices, set them, then resume everything. A null device means the default one.
// Once pausing has begun there is no early return before the resume steps, and a new one must not
// be added, or calls would stay silent.
bool WebRtcVoiceEngine::SetDevices(const Device* in_device,
                                   const Device* out_device) {
  // A null pointer turns into -1 here. The tests below for -2 or for anything but -1 therefore
  // also establish that the pointer is not null before its name is read.
  int in_id = in_device ? rtc::FromString<int>(in_device->id) : -1;
  int out_id = out_device ? rtc::FromString<int>(out_device->id) : -1;
  // The device manager hands out the system's default device under the id
  // -2 with an empty name, which no device is listed under: it is the
  // engine's default device. Else a microphone could not be chosen while
  // no speaker has been, nor the other way round.
  if (in_id == kSystemDefaultDeviceId && in_device->name.empty())
    in_id = -1;
  if (out_id == kSystemDefaultDeviceId && out_device->name.empty())
    out_id = -1;
  // An id of -1 first selects the default name; the two checks that follow put a real name back if
  // the device carries one.
  std::string in_name = (in_id != -1) ? in_device->name : kDefaultDevice;
  std::string out_name = (out_id != -1) ? out_device->name : kDefaultDevice;
  // Callers may pass a device with a name but no usable id. Device("USB Mic 2", "-1") starts out
  // here as the default device and leaves with its own name and id 1. The 1 is no index:
  // FindDeviceIndex only asks whether the id is -1, and otherwise searches by name.
  if (in_device && !in_device->name.empty() && in_device->name != in_name) {
    in_name = in_device->name;
    in_id = 1;
  }
  if (out_device && !out_device->name.empty() && out_device->name != out_name) {
    out_name = out_device->name;
    out_id = 1;
  }
  LOG(LS_INFO) << "Setting microphone to (id=" << in_id << ", name=" << in_name
               << ") and speaker to (id=" << out_id << ", name=" << out_name
               << ")";

  bool ret = true;
  // Calls ChangeLocalMonitor rather than SetLocalMonitor so that the wanted state in
  // desired_local_monitor_enable_ survives the pause. If this fails, ret is false and no device is
  // set, yet the channels still go through their pause and resume.
  if (!ChangeLocalMonitor(false)) {
    LOG(LS_WARNING) << "Failed to pause local monitor";
    ret = false;
  }
  std::vector<WebRtcVoiceMediaChannel*> channels;
  {
    // Works on a copy so that channels_cs_ is not held while the channels are paused and the
    // devices change. It also makes both loops visit the same channels, whose pointers have to
    // stay valid until the second loop is done.
    rtc::CritScope lock(&channels_cs_);
    channels = channels_;
  }
  for (WebRtcVoiceMediaChannel* channel : channels) {
    // A channel that fails to pause is only logged and does not change ret, so the device switch
    // is still tried.
    if (!channel->PausePlayout())
      LOG(LS_WARNING) << "Failed to pause playout";
    if (!channel->PauseSend())
      LOG(LS_WARNING) << "Failed to pause send";
  }

  // A device that cannot be found is a failure: the devices in use stay.
  int in_index = -1;
  // Both lookups run before either device is set, so an unknown speaker cannot leave a newly
  // chosen microphone behind. The default device passes through as index -1.
  int out_index = -1;
  if (!FindDeviceIndex(true, in_name, in_id, &in_index)) {
    ret = false;
  }
  if (!FindDeviceIndex(false, out_name, out_id, &out_index)) {
    LOG(LS_WARNING) << "Failed to find VoiceEngine device id for " << out_name;
    ret = false;
  }
  if (ret) {
    if (voe_wrapper_->hw()->SetRecordingDevice(in_index) == -1) {
      LOG_RTCERR2(SetRecordingDevice, in_name, in_index, voe_wrapper_->error());
      ret = false;
    }
  }
  // The speaker is touched only after the microphone was accepted; ret carries a failure of any
  // earlier step to this point.
  if (ret) {
    if (voe_wrapper_->hw()->SetPlayoutDevice(out_index) == -1) {
      LOG_RTCERR2(SetPlayoutDevice, out_name, out_index, voe_wrapper_->error());
      ret = false;
    }
  }

  // Runs whatever ret says, so after a failed switch the channels go on with the devices in use.
  for (WebRtcVoiceMediaChannel* channel : channels) {
    if (!channel->ResumePlayout())
      LOG(LS_WARNING) << "Failed to resume playout";
    if (!channel->ResumeSend())
      LOG(LS_WARNING) << "Failed to resume send";
  }
  // Restores what SetLocalMonitor last asked for. If that was false, this call finds no monitor
  // and changes nothing.
  if (!ChangeLocalMonitor(desired_local_monitor_enable_)) {
    LOG(LS_WARNING) << "Failed to resume local monitor";
    return false;
  }
  if (ret) {
    LOG(LS_INFO) << "Set microphone to (id=" << in_index << " name=" << in_name
                 << ") and speaker to (id=" << out_index
                 << " name=" << out_name << ")";
  }
  return ret;
}

// Turns a name into VoiceEngine's index. The id serves only to recognise the default device;
// *rtc_id is written only when the answer is true.
bool WebRtcVoiceEngine::FindDeviceIndex(bool is_input,
                                        const std::string& dev_name,
                                        int dev_id,
                                        int* rtc_id) {
  if (dev_id == -1) {
    *rtc_id = -1;
    return true;
  }
  webrtc::VoEHardware* hw = voe_wrapper_->hw();
  int count = 0;
  // Recording and playout devices are numbered separately, so an index found for one side means
  // nothing on the other.
  if (is_input) {
    if (hw->GetNumOfRecordingDevices(count) == -1) {
      LOG_RTCERR0(GetNumOfRecordingDevices, voe_wrapper_->error());
      return false;
    }
  } else {
    if (hw->GetNumOfPlayoutDevices(count) == -1) {
      LOG_RTCERR0(GetNumOfPlayoutDevices, voe_wrapper_->error());
      return false;
    }
  }
  // An exact name wins; the prefix rule only when no name matches exactly,
  // so that "USB Mic 2" never selects "USB Mic".
  int prefix_match = -1;
  for (int i = 0; i < count; ++i) {
    char name[128] = "";
    char guid[128] = "";
    int ret = is_input ? hw->GetRecordingDeviceName(i, name, guid)
                       : hw->GetPlayoutDeviceName(i, name, guid);
    // An entry whose name cannot be read is passed over, so it does not hide the devices after it.
    if (ret == -1)
      continue;
    name[127] = 0;
    LOG(LS_VERBOSE) << (is_input ? "VoiceEngine microphone "
                                 : "VoiceEngine speaker ")
                    << i << ": " << name;
    // An exact match ends the search at once, even if a prefix match was noted at a lower index.
    if (dev_name == name) {
      *rtc_id = i;
      return true;
    }
    // The listed name must be the start of the wanted one, not the reverse: "USB Mic 3 (front)"
    // selects a listed "USB Mic", while "USB Mic" does not select "USB Mic (2- Audio)". An empty
    // listed name would be a prefix of everything and is excluded by name[0]. The first prefix
    // match is kept.
    if (prefix_match < 0 && name[0] &&
        dev_name.compare(0, strlen(name), name) == 0)
      prefix_match = i;
  }
  // Can be decided only after the whole list was seen, as an exact name might have come later.
  if (prefix_match >= 0) {
    *rtc_id = prefix_match;
    return true;
  }
  LOG(LS_WARNING) << "VoiceEngine cannot find device: " << dev_name;
  return false;
}

// Volumes and levels -------------------------------------------------------

bool WebRtcVoiceEngine::GetOutputVolume(int* level) {
  // VoiceEngine fills an unsigned value while callers use int, hence the local. *level keeps its
  // old content when the call fails.
  unsigned int ulevel = 0;
  if (voe_wrapper_->volume()->GetSpeakerVolume(ulevel) == -1) {
    LOG_RTCERR1(GetSpeakerVolume, level, voe_wrapper_->error());
    return false;
  }
  *level = static_cast<int>(ulevel);
  return true;
}

// The level is passed on without a range check here; a refusal by VoiceEngine is what makes the
// answer false.
bool WebRtcVoiceEngine::SetOutputVolume(int level) {
  if (voe_wrapper_->volume()->SetSpeakerVolume(level) == -1) {
    LOG_RTCERR1(SetSpeakerVolume, level, voe_wrapper_->error());
    return false;
  }
  return true;
}

bool WebRtcVoiceEngine::GetInputVolume(int* level) {
  unsigned int ulevel = 0;
  if (voe_wrapper_->volume()->GetMicVolume(ulevel) == -1) {
    LOG_RTCERR1(GetInputVolume, level, voe_wrapper_->error());
    return false;
  }
  *level = static_cast<int>(ulevel);
  return true;
}

bool WebRtcVoiceEngine::SetInputVolume(int level) {
  if (voe_wrapper_->volume()->SetMicVolume(level) == -1) {
    LOG_RTCERR1(SetMicVolume, level, voe_wrapper_->error());
    return false;
  }
  return true;
}

// A failed query gives -1, which callers must keep apart from 0, a valid level.
int WebRtcVoiceEngine::GetInputLevel() {
  unsigned int ulevel = 0;
  return voe_wrapper_->volume()->GetSpeechInputLevel(ulevel) != -1
             ? static_cast<int>(ulevel)
             : -1;
}

// Gives the louder of the two test channels. A channel that does not exist, or whose query leaves
// the value alone, counts as 0: with levels 3 and 7 the answer is 7, with no test running it is 0.
int WebRtcVoiceEngine::GetTestPlayoutLevel() {
  unsigned int file_level = 0;
  unsigned int loop_level = 0;
  if (voice_file_channel_ != -1)
    voe_wrapper_->volume()->GetSpeechOutputLevel(voice_file_channel_,
                                                 file_level);
  if (record_play_channel_ != -1)
    voe_wrapper_->volume()->GetSpeechOutputLevel(record_play_channel_,
                                                 loop_level);
  return static_cast<int>(std::max(file_level, loop_level));
}

// The wish is stored before it is tried, so it stays even if the change fails, and the resume step
// of SetDevices tries it again.
bool WebRtcVoiceEngine::SetLocalMonitor(bool enable) {
  desired_local_monitor_enable_ = enable;
  return ChangeLocalMonitor(desired_local_monitor_enable_);
}

// Keeps one rule: monitor_ is set exactly while the microphone recording runs. Asking for the
// present state is thus a success without a call to VoiceEngine. Without a file interface the
// answer is false, even for switching off.
bool WebRtcVoiceEngine::ChangeLocalMonitor(bool enable) {
  webrtc::VoEFile* file = voe_wrapper_->file();
  if (!file)
    return false;
  if (enable) {
    if (monitor_)
      return true;
    // The sink has to exist before the start call, since VoiceEngine receives a bare pointer to it
    // and monitor_ remains its owner.
    monitor_.reset(new VoiceDiscardSink());
    if (file->StartRecordingMicrophone(monitor_.get(), nullptr) == -1) {
      LOG_RTCERR1(StartRecordingMicrophone, monitor_.get(),
                  voe_wrapper_->error());
      // Recording is stopped before the sink is destroyed, so VoiceEngine no longer writes to it;
      // the normal stop below keeps the same order.
      file->StopRecordingMicrophone();
      monitor_.reset();
      return false;
    }
  } else if (monitor_) {
    file->StopRecordingMicrophone();
    monitor_.reset();
  }
  return true;
}

// Test channels ------------------------------------------------------------

// Every step is checked: a failing one undoes what was made and answers
// false, so a broken test channel never reports success.
bool WebRtcVoiceEngine::StartRecordPlayTest() {
  // PlayVoiceFile uses the same transport, so it may exist already. It is registered by reference
  // and must outlive the registration of both test channels.
  if (!loopback_)
    loopback_.reset(new LoopBackTransport(voe_wrapper_->network()));
  if (record_play_channel_ != -1)
    return true;
  webrtc::VoEBase* base = voe_wrapper_->base();
  const int ch = base->CreateChannel();
  if (ch == -1) {
    LOG_RTCERR0(CreateChannel, voe_wrapper_->error());
    // The transport goes only if the voice file channel is not there to use it. The same check,
    // for the other test's channel, guards each release of loopback_ in these methods.
    if (voice_file_channel_ == -1)
      loopback_.reset();
    return false;
  }
  // Remembers whether the undo step has a registration to take back. From here on ok makes the
  // first failure skip all later steps.
  bool registered = false;
  bool ok = true;
  if (voe_wrapper_->network()->RegisterExternalTransport(ch, *loopback_) ==
      -1) {
    LOG_RTCERR1(RegisterExternalTransport, ch, voe_wrapper_->error());
    ok = false;
  } else {
    registered = true;
  }
  if (ok && voe_wrapper_->codec()->SetSendCodec(ch, TestCodec()) == -1) {
    LOG_RTCERR2(SetSendCodec, ch, VoeCodecText(TestCodec()),
                voe_wrapper_->error());
    ok = false;
  }
  if (ok && base->StartReceive(ch) == -1) {
    LOG_RTCERR1(StartReceive, ch, voe_wrapper_->error());
    ok = false;
  }
  if (ok && base->StartPlayout(ch) == -1) {
    LOG_RTCERR1(StartPlayout, ch, voe_wrapper_->error());
    ok = false;
  }
  if (ok && base->StartSend(ch) == -1) {
    LOG_RTCERR1(StartSend, ch, voe_wrapper_->error());
    ok = false;
  }
  // This call names no channel: it changes the echo mode of the whole engine until
  // StopRecordPlayTest sets kEcConference.
  if (ok && voe_wrapper_->processing()->SetEcStatus(true, webrtc::kEcAec) ==
                -1) {
    LOG_RTCERR2(SetEcStatus, true, 3, voe_wrapper_->error());
    ok = false;
  }
  if (!ok) {
    // The stop calls run whichever step failed, and their results are not looked at. The channel
    // is taken off the transport and deleted before loopback_ can be released, because until then
    // it refers to it.
    base->StopSend(ch);
    base->StopPlayout(ch);
    base->StopReceive(ch);
    if (registered)
      voe_wrapper_->network()->DeRegisterExternalTransport(ch);
    base->DeleteChannel(ch);
    if (voice_file_channel_ == -1)
      loopback_.reset();
    return false;
  }
  // Stored only after every step succeeded, so a value other than -1 means a fully started test,
  // and StopRecordPlayTest can undo all of it.
  record_play_channel_ = ch;
  return true;
}

// May be called with no test running and answers true then too. The results of the single stop
// calls are not checked.
bool WebRtcVoiceEngine::StopRecordPlayTest() {
  if (record_play_channel_ != -1) {
    const int ch = record_play_channel_;
    webrtc::VoEBase* base = voe_wrapper_->base();
    voe_wrapper_->processing()->SetEcStatus(true, webrtc::kEcConference);
    base->StopSend(ch);
    base->StopPlayout(ch);
    base->StopReceive(ch);
    voe_wrapper_->network()->DeRegisterExternalTransport(ch);
    base->DeleteChannel(ch);
    record_play_channel_ = -1;
  }
  if (loopback_ && voice_file_channel_ == -1)
    loopback_.reset();
  return true;
}

// Plays a file as the send side's input on a looped-back channel. The channel is made on the first
// call and reused until StopVoiceFile, so a second call only starts another file on it. Unlike the
// record-and-play test it never calls StartReceive.
bool WebRtcVoiceEngine::PlayVoiceFile(const std::string& file_path,
                                      bool loop,
                                      int file_format) {
  if (!loopback_)
    loopback_.reset(new LoopBackTransport(voe_wrapper_->network()));
  webrtc::VoEBase* base = voe_wrapper_->base();
  bool created = false;
  if (voice_file_channel_ == -1) {
    const int ch = base->CreateChannel();
    if (ch == -1) {
      LOG_RTCERR0(CreateChannel, voe_wrapper_->error());
      if (record_play_channel_ == -1)
        loopback_.reset();
      return false;
    }
    if (voe_wrapper_->network()->RegisterExternalTransport(ch, *loopback_) ==
        -1) {
      LOG_RTCERR1(RegisterExternalTransport, ch, voe_wrapper_->error());
      base->DeleteChannel(ch);
      if (record_play_channel_ == -1)
        loopback_.reset();
      return false;
    }
    // The id is stored before the remaining steps run; created then tells a later failure whether
    // the channel came from this call.
    voice_file_channel_ = ch;
    created = true;
  }
  const int ch = voice_file_channel_;
  bool ok = true;
  if (voe_wrapper_->codec()->SetSendCodec(ch, TestCodec()) == -1) {
    LOG_RTCERR2(SetSendCodec, ch, VoeCodecText(TestCodec()),
                voe_wrapper_->error());
    ok = false;
  }
  if (ok && base->StartPlayout(ch) == -1) {
    LOG_RTCERR1(StartPlayout, ch, voe_wrapper_->error());
    ok = false;
  }
  if (ok && base->StartSend(ch) == -1) {
    LOG_RTCERR1(StartSend, ch, voe_wrapper_->error());
    ok = false;
  }
  if (ok && voe_wrapper_->processing()->SetEcStatus(true, webrtc::kEcAec) ==
                -1) {
    LOG_RTCERR2(SetEcStatus, true, 3, voe_wrapper_->error());
    ok = false;
  }
  // The file replaces the microphone instead of being mixed with it (the false after loop), and
  // 1.0f leaves its volume unscaled. Here every result but 0 counts as a failure.
  if (ok && voe_wrapper_->file()->StartPlayingFileAsMicrophone(
                ch, file_path.c_str(), loop, false,
                static_cast<webrtc::FileFormats>(file_format), 1.0f) != 0) {
    LOG_RTCERR2(StartPlayingFileAsMicrophone, ch, file_path,
                voe_wrapper_->error());
    ok = false;
  }
  if (!ok && created) {
    // The channel this call made goes again; one that played before stays.
    voe_wrapper_->processing()->SetEcStatus(true, webrtc::kEcConference);
    base->StopSend(ch);
    base->StopPlayout(ch);
    voe_wrapper_->network()->DeRegisterExternalTransport(ch);
    base->DeleteChannel(ch);
    voice_file_channel_ = -1;
    if (record_play_channel_ == -1)
      loopback_.reset();
  }
  return ok;
}

// With no voice file channel this only drops a transport that nobody uses and reports success.
bool WebRtcVoiceEngine::StopVoiceFile() {
  if (voice_file_channel_ == -1) {
    if (loopback_ && record_play_channel_ == -1)
      loopback_.reset();
    return true;
  }
  const int ch = voice_file_channel_;
  // On failure nothing is torn down and voice_file_channel_ stays, so the caller can try again.
  if (voe_wrapper_->file()->StopPlayingFileAsMicrophone(ch) == -1) {
    LOG_RTCERR1(StopPlayingFileAsMicrophone, ch, voe_wrapper_->error());
    return false;
  }
  webrtc::VoEBase* base = voe_wrapper_->base();
  voe_wrapper_->processing()->SetEcStatus(true, webrtc::kEcConference);
  base->StopSend(ch);
  base->StopPlayout(ch);
  base->StopReceive(ch);
  voe_wrapper_->network()->DeRegisterExternalTransport(ch);
  base->DeleteChannel(ch);
  voice_file_channel_ = -1;
  if (loopback_ && record_play_channel_ == -1)
    loopback_.reset();
  return true;
}

// The channel remains after a file that does not loop has reached its end, until StopVoiceFile.
// The id alone is therefore not enough and VoiceEngine is asked.
bool WebRtcVoiceEngine::IsPlayingVoiceFile() {
  if (voice_file_channel_ == -1)
    return false;
  return voe_wrapper_->file()->IsPlayingFileAsMicrophone(voice_file_channel_) !=
         0;
}

// Like the three methods below, this hands over the call and its result, with -1 if there is no
// file interface. The callback pointer is passed on and not kept here.
int WebRtcVoiceEngine::StartRemoteAudioFrameCallback(
    int channel,
    webrtc::AudioFrameOutStream* callback) {
  webrtc::VoEFile* file = voe_wrapper_->file();
  return file ? file->StartRemoteAudioFrameCallback(channel, callback) : -1;
}

int WebRtcVoiceEngine::StopRemoteAudioFrameCallback(
    int channel,
    webrtc::AudioFrameOutStream* callback) {
  webrtc::VoEFile* file = voe_wrapper_->file();
  return file ? file->StopRemoteAudioFrameCallback(channel, callback) : -1;
}

// The local variants take no channel, since the microphone's audio is not tied to one.
int WebRtcVoiceEngine::StartLocalAudioFrameCallback(
    webrtc::AudioFrameOutStream* callback) {
  webrtc::VoEFile* file = voe_wrapper_->file();
  return file ? file->StartLocalAudioFrameCallback(callback) : -1;
}

int WebRtcVoiceEngine::StopLocalAudioFrameCallback(
    webrtc::AudioFrameOutStream* callback) {
  webrtc::VoEFile* file = voe_wrapper_->file();
  return file ? file->StopLocalAudioFrameCallback(callback) : -1;
}

// Needs both an audio device module and VoiceEngine's base interface; without either the answer is
// false and nothing changes.
bool WebRtcVoiceEngine::SetSpeakerLoopback(bool enable, bool value) {
  if (!adm_ || !voe_wrapper_->base())
    return false;
  return adm_->MixSpeakerWithMicrophone(enable, value);
}

// Logging and dumps --------------------------------------------------------

void WebRtcVoiceEngine::SetLogging(int min_sev, const char* filter) {
  // A negative severity leaves the trace filter as it is, so a caller can change the options
  // alone.
  if (min_sev >= 0) {
    log_filter_ = SeverityToFilter(min_sev);
    tracing_->SetTraceFilter(log_filter_);
  }
  // The text is kept even before initialisation, when ApplyLogging gets an empty string and does
  // nothing. Afterwards it runs at once and after the severity filter, so a "tracefilter" option
  // overrides the mask set from min_sev.
  log_options_ = filter ? filter : "";
  ApplyLogging(initialized_ ? log_options_ : "");
}

// Scans the words for three options and ignores unknown ones. "tracefile" and "tracefilter" do
// nothing as the last word, while "recordEC" as the last word stops a running dump.
void WebRtcVoiceEngine::ApplyLogging(const std::string& log_filter) {
  std::vector<std::string> opts = TokenizeOptions(log_filter);
  for (size_t i = 0; i < opts.size(); ++i) {
    const bool has_next = i + 1 < opts.size();
    if (opts[i] == "tracefile" && has_next) {
      const std::string& path = opts[i + 1];
      // The file is made owner-only first; if that fails, the short circuit keeps VoiceEngine from
      // opening the path with a mode of its own.
      if (!PrepareOwnerOnlyFile(path) ||
          tracing_->SetTraceFile(path.c_str()) == -1)
        LOG_RTCERR1(SetTraceFile, path, voe_wrapper_->error());
    } else if (opts[i] == "tracefilter" && has_next) {
      const int filter = rtc::FromString<int>(opts[i + 1]);
      if (tracing_->SetTraceFilter(filter) == -1)
        LOG_RTCERR1(SetTraceFilter, opts[i + 1], voe_wrapper_->error());
    } else if (opts[i] == "recordEC") {
      if (has_next)
        StartAecDumpNamed(opts[i + 1]);
      else
        StopAecDump();
    }
  }
}

void WebRtcVoiceEngine::Print(webrtc::TraceLevel level,
                              const char* trace,
                              int length) {
  const rtc::LoggingSeverity sev = TraceLevelToSeverity(level);
  // A negative length would turn into a huge size once converted for std::string.
  if (!trace || length < 0)
    return;
  // A line needs its 71-character header and a closing character. Anything shorter would make
  // length - 72 negative below, so it is logged whole instead.
  if (length <= 71) {
    LOG(LS_ERROR) << "Malformed webrtc log message: ";
    LOG_V(sev) << std::string(trace, length);
    return;
  }
  // Skips the header and drops the final character, normally a newline. For a length of 83 that
  // leaves 83 - 72 = 11 characters from offset 71; for 72 the message is empty.
  std::string msg(trace + 71, length - 72);
  if (!ShouldIgnoreTrace(msg))
    LOG_V(sev) << "webrtc: " << msg;
}

// Gets the message after Print has cut off the header, so the header cannot cause a match.
bool WebRtcVoiceEngine::ShouldIgnoreTrace(const std::string& trace) {
  for (const char* fragment : kTracesToIgnore) {
    if (trace.find(fragment) != std::string::npos)
      return true;
  }
  return false;
}

// A dump that is already running wins and the request is dropped, whereas StartAecDump replaces
// it.
void WebRtcVoiceEngine::StartAecDumpNamed(const std::string& filename) {
  if (is_dumping_aec_)
    return;
  std::string path = filename;
  // Only this exact name is moved to the log folder; any other name is used as the path it is.
  if (filename == "audio.aecdump") {
    // The option's dump holds private audio: the SDK's log folder, never
    // the working directory.
    std::string folder = log_folder_.empty() ? DefaultLogFolder() : log_folder_;
    // Strips trailing slashes, so "/data/log//" becomes "/data/log"; the size check keeps a folder
    // that is just "/" from ending up empty.
    while (folder.size() > 1 && folder.back() == '/')
      folder.pop_back();
    if (folder.empty()) {
      LOG(LS_WARNING) << "No log folder for the echo dump; not started.";
      return;
    }
    path = folder + "/" + filename;
  }
  if (!PrepareOwnerOnlyFile(path) ||
      voe_wrapper_->processing()->StartDebugRecording(path.c_str()) == -1) {
    LOG_RTCERR1(StartDebugRecording, path, voe_wrapper_->error());
    return;
  }
  is_dumping_aec_ = true;
}

// Takes over the descriptor: it is closed on every path, on failure as well, so the caller must
// not use or close it afterwards.
bool WebRtcVoiceEngine::StartAecDump(rtc::PlatformFile file) {
  FILE* stream = nullptr;
  // The stream gets a duplicate, which fclose later closes with it. The original can then be
  // closed separately, whether or not the stream could be opened.
  int dup_fd = file >= 0 ? dup(file) : -1;
  if (dup_fd >= 0) {
    stream = fdopen(dup_fd, "wb");
    if (!stream)
      close(dup_fd);
  }
  if (!stream) {
    LOG(LS_ERROR) << "Could not open AEC dump file stream.";
    if (!rtc::ClosePlatformFile(file))
      LOG(LS_WARNING) << "Could not close file.";
    return false;
  }
  close(file);
  // Comes after the stream was opened, so a bad descriptor does not end a dump in progress, but
  // before the start call, as one dump runs at a time.
  StopAecDump();
  if (voe_wrapper_->processing()->StartDebugRecording(stream) == -1) {
    LOG_RTCERR0(StartDebugRecording, voe_wrapper_->error());
    // The stream is closed here only if VoiceEngine refused it; once accepted it must stay open
    // for the recording.
    fclose(stream);
    return false;
  }
  is_dumping_aec_ = true;
  return true;
}

void WebRtcVoiceEngine::StopAecDump() {
  if (!is_dumping_aec_)
    return;
  if (voe_wrapper_->processing()->StopDebugRecording() != 0)
    LOG_RTCERR0(StopDebugRecording, voe_wrapper_->error());
  // Cleared even if VoiceEngine reported an error, as otherwise StartAecDumpNamed would refuse
  // every later dump.
  is_dumping_aec_ = false;
}

// Audio processors ---------------------------------------------------------

bool WebRtcVoiceEngine::FindChannelNumFromSsrc(
    uint32_t ssrc,
    MediaProcessorDirection direction,
    int* channel_num) {
  // The direction is a set of bits: with both set, the receive side is asked first and the send
  // side only if that gave -1. The first channel that knows the ssrc wins.
  // UnregisterProcessorChannel calls this while holding signal_media_critical_, so code that holds
  // channels_cs_ must not take that lock, or the two could deadlock.
  rtc::CritScope lock(&channels_cs_);
  *channel_num = -1;
  for (WebRtcVoiceMediaChannel* channel : channels_) {
    if (direction & MPD_RX)
      *channel_num = channel->GetReceiveChannelNum(ssrc);
    if (*channel_num == -1 && (direction & MPD_TX))
      *channel_num = channel->GetSendChannelNum(ssrc);
    if (*channel_num != -1)
      return true;
  }
  LOG(LS_WARNING) << "FindChannelFromSsrc. No Channel Found for Ssrc: "
                  << ssrc;
  return false;
}

// The processor is not owned: it has to live until UnregisterProcessor has removed it.
bool WebRtcVoiceEngine::RegisterProcessor(uint32_t ssrc,
                                          VoiceProcessor* voice_processor,
                                          MediaProcessorDirection direction) {
  int channel_num = -1;
  // Done before signal_media_critical_ is taken, so the two locks are not held together here.
  const bool found = FindChannelNumFromSsrc(ssrc, direction, &channel_num);
  if (!voice_processor || !found) {
    LOG(LS_WARNING) << "Media Processing Registration Failed. ssrc: " << ssrc
                    << " foundChannel: " << found;
    return false;
  }
  rtc::CritScope cs(&signal_media_critical_);
  webrtc::ProcessingTypes processing_type;
  uint32_t* processor_ssrc;
  bool register_with_engine;
  if (direction == MPD_RX) {
    processing_type = webrtc::kPlaybackAllChannelsMixed;
    // Emptiness has to be read before the push. VoiceEngine knows just one external processor per
    // side, the engine itself, and Process spreads each frame over the list.
    register_with_engine = rx_processors_.empty();
    rx_processors_.push_back(voice_processor);
    processor_ssrc = &rx_processor_ssrc_;
  } else {
    processing_type = webrtc::kRecordingPerChannel;
    register_with_engine = tx_processors_.empty();
    tx_processors_.push_back(voice_processor);
    processor_ssrc = &tx_processor_ssrc_;
  }
  // Only the first processor of a side gets here, so the side's stored ssrc is the one of that
  // first registration; Process reports it to all processors of the side.
  if (register_with_engine) {
    if (voe_wrapper_->media()->RegisterExternalMediaProcessing(
            channel_num, processing_type, *this) != -1) {
      LOG(LS_INFO) << "Media Processing Registration Succeeded. channel:"
                   << channel_num;
      *processor_ssrc = ssrc;
    } else {
      LOG_RTCERR2(RegisterExternalMediaProcessing, channel_num,
                  static_cast<int>(processing_type), voe_wrapper_->error());
      return false;
    }
  }
  return true;
}

bool WebRtcVoiceEngine::UnregisterProcessorChannel(
    MediaProcessorDirection channel_direction,
    uint32_t ssrc,
    VoiceProcessor* voice_processor,
    MediaProcessorDirection processor_direction) {
  // Handles one side, channel_direction, while processor_direction holds the sides the caller
  // asked for. If they share no bit, nothing is removed and the answer is true.
  rtc::CritScope cs(&signal_media_critical_);
  std::vector<VoiceProcessor*>* signal;
  webrtc::ProcessingTypes processing_type;
  uint32_t* processor_ssrc;
  if (channel_direction == MPD_RX) {
    signal = &rx_processors_;
    processing_type = webrtc::kPlaybackAllChannelsMixed;
    processor_ssrc = &rx_processor_ssrc_;
  } else {
    signal = &tx_processors_;
    processing_type = webrtc::kRecordingPerChannel;
    processor_ssrc = &tx_processor_ssrc_;
  }
  int deregister_id = -1;
  if ((processor_direction & channel_direction) != 0 && !signal->empty()) {
    // Removes every entry equal to the pointer, so a processor registered twice is gone after one
    // call.
    signal->erase(std::remove(signal->begin(), signal->end(), voice_processor),
                  signal->end());
    int channel_id = -1;
    const bool found = FindChannelNumFromSsrc(ssrc, processor_direction,
                                              &channel_id);
    // VoiceEngine is told to stop only when the last processor has left; as long as others remain
    // on the side they still need the frames.
    if (signal->empty() && found)
      deregister_id = channel_id;
  }
  if (deregister_id != -1) {
    if (voe_wrapper_->media()->DeRegisterExternalMediaProcessing(
            deregister_id, processing_type) == -1) {
      LOG_RTCERR2(DeRegisterExternalMediaProcessing, deregister_id,
                  static_cast<int>(processing_type), voe_wrapper_->error());
      return false;
    }
    *processor_ssrc = 0;
    LOG(LS_INFO) << "Media Processing DeRegistration Succeeded. channel:"
                 << deregister_id;
  }
  return true;
}

bool WebRtcVoiceEngine::UnregisterProcessor(
    uint32_t ssrc,
    VoiceProcessor* voice_processor,
    MediaProcessorDirection direction) {
  if (!voice_processor) {
    LOG(LS_WARNING) << "Media Processing Deregistration Failed. ssrc: "
                    << ssrc;
    return false;
  }
  // Both sides are tried even if the first fails, so an error on the receive side does not leave
  // the processor listed for sending.
  bool success = true;
  if (!UnregisterProcessorChannel(MPD_RX, ssrc, voice_processor, direction))
    success = false;
  if (!UnregisterProcessorChannel(MPD_TX, ssrc, voice_processor, direction))
    success = false;
  return success;
}

void WebRtcVoiceEngine::Process(int channel,
                                int type,
                                int16_t audio[],
                                size_t length,
                                int sampling_freq,
                                bool is_stereo) {
  // Held until all processors have run. Once a processor has been taken off the lists it gets no
  // further call, and OnFrame should be quick since registration waits for it.
  rtc::CritScope cs(&signal_media_critical_);
  const bool rx = type == webrtc::kPlaybackAllChannelsMixed;
  const bool tx = type == webrtc::kRecordingPerChannel;
  if (!rx && !tx) {
    LOG(LS_WARNING) << "Media Processing invoked unexpectedly."
                    << " channel: " << channel << " type: " << type
                    << " tx_ssrc: " << tx_processor_ssrc_
                    << " rx_ssrc: " << rx_processor_ssrc_;
    return;
  }
  // Processors work on this copy, so what they change does not reach the audio buffer VoiceEngine
  // passed in.
  webrtc::AudioFrame frame;
  // The length counts samples per channel: 160 in stereo means 320 values to copy. The minimum
  // keeps the copy within the frame's fixed array, and samples_per_channel_ is worked out from the
  // limited number.
  const size_t channels = is_stereo ? 2 : 1;
  const size_t samples =
      std::min(length * channels, webrtc::AudioFrame::kMaxDataSizeSamples);
  memcpy(frame.data_, audio, samples * sizeof(int16_t));
  frame.samples_per_channel_ = samples / channels;
  frame.sample_rate_hz_ = sampling_freq;
  frame.num_channels_ = channels;
  if (rx) {
    // All processors share one frame, in order of registration, so a change made by one is seen by
    // the next.
    for (VoiceProcessor* p : rx_processors_)
      p->OnFrame(rx_processor_ssrc_, MPD_RX, &frame);
  } else {
    for (VoiceProcessor* p : tx_processors_)
      p->OnFrame(tx_processor_ssrc_, MPD_TX, &frame);
  }
}

// Locked because Process and the registration methods may use the list on other threads.
size_t WebRtcVoiceEngine::rx_processor_count() {
  rtc::CritScope cs(&signal_media_critical_);
  return rx_processors_.size();
}

size_t WebRtcVoiceEngine::tx_processor_count() {
  rtc::CritScope cs(&signal_media_critical_);
  return tx_processors_.size();
}

}  // namespace cricket
