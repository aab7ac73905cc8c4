// The voice media channel's codec configuration and statistics.

#include <string.h>

#include <algorithm>

#include "talk/media/base/constants.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"

namespace cricket {

namespace {

// Packet count handed to the engine whenever NACK is switched on; switching it off passes 0.
const int kNackMaxPackets = 250;
// Bounds in bits per second for a requested Opus rate; a positive value outside them is moved to
// the nearer one.
const int kOpusMinBitrate = 6000;
const int kOpusMaxBitrate = 510000;
// Mono defaults for playback up to 8000 Hz, up to 16000 Hz and above that, used when no positive
// rate was given.
const int kOpusBitrateNb = 12000;
const int kOpusBitrateWb = 20000;
const int kOpusBitrateFb = 32000;
const int kOpusDefaultMaxPlaybackRate = 48000;

// Codec names compare without regard to case, so "PCMU" and "pcmu" are the same codec.
bool IsCodec(const AudioCodec& codec, const char* name) {
  return strcasecmp(codec.name.c_str(), name) == 0;
}
bool IsCodec(const webrtc::CodecInst& codec, const char* name) {
  return strcasecmp(codec.plname, name) == 0;
}

// A missing parameter and values other than 1 both count as off: "usedtx=2" does not enable DTX.
bool IsCodecParamOne(const AudioCodec& codec, const char* param) {
  int value = 0;
  return codec.GetParam(param, &value) && value == 1;
}

bool CodecHasNack(const AudioCodec& codec) {
  return codec.HasFeedbackParam(FeedbackParam(kRtcpFbParamNack, ""));
}

// The "maxaveragebitrate" parameter wins over the codec's own bitrate. For example, 600000 becomes
// 510000 and 100 becomes 6000, each with a warning, while 0 selects a default by playback rate.
int GetOpusBitrate(const AudioCodec& codec, int max_playback_rate) {
  int bitrate = 0;
  std::string label;
  if (codec.GetParam("maxaveragebitrate", &bitrate)) {
    label = "Codec parameter \"maxaveragebitrate\"";
  } else {
    bitrate = codec.bitrate;
    label = "Supplied Opus bitrate";
  }
  if (bitrate <= 0) {
    if (max_playback_rate <= 8000)
      bitrate = kOpusBitrateNb;
    else if (max_playback_rate <= 16000)
      bitrate = kOpusBitrateWb;
    else
      bitrate = kOpusBitrateFb;
    // Doubling depends on the "stereo" parameter, not on the channel count. With playback at 48000
    // Hz, "stereo=1" gives 64000, and a two-channel codec without the parameter stays at 32000.
    if (IsCodecParamOne(codec, "stereo"))
      bitrate *= 2;
  } else if (bitrate < kOpusMinBitrate || bitrate > kOpusMaxBitrate) {
    // One of the two bounds was crossed to get here, so if it was not the lower, it was the upper.
    bitrate = bitrate < kOpusMinBitrate ? kOpusMinBitrate : kOpusMaxBitrate;
    LOG(LS_WARNING) << label << " is invalid and is replaced by: " << bitrate;
  }
  return bitrate;
}

// Splits the Opus parameters into what belongs in the codec struct (channels, rate) and what the
// caller must set by separate engine calls once the codec is in place.
void GetOpusConfig(const AudioCodec& codec,
                   webrtc::CodecInst* voe_codec,
                   bool* enable_codec_fec,
                   int* max_playback_rate,
                   bool* enable_codec_dtx) {
  *enable_codec_fec = IsCodecParamOne(codec, "useinbandfec");
  *enable_codec_dtx = IsCodecParamOne(codec, "usedtx");
  if (!codec.GetParam("maxplaybackrate", max_playback_rate))
    *max_playback_rate = kOpusDefaultMaxPlaybackRate;
  voe_codec->channels =
      (IsCodecParamOne(codec, "stereo") || codec.channels == 2) ? 2 : 1;
  // Has to follow the playback rate lookup above, since the default bitrate is chosen from it.
  voe_codec->rate = GetOpusBitrate(codec, *max_playback_rate);
}

// Compares rate and packet size too, so a change of bitrate alone is enough for the codec to be
// set again.
bool SameSendCodec(const webrtc::CodecInst& a, const webrtc::CodecInst& b) {
  return a.pltype == b.pltype && strcasecmp(a.plname, b.plname) == 0 &&
         a.plfreq == b.plfreq && a.pacsize == b.pacsize &&
         a.channels == b.channels && a.rate == b.rate;
}

}  // namespace

// The largest packet size of the codec's table row not above |ptime_ms|
// (the row's first when all are above it).
bool ApplyPacketTime(webrtc::CodecInst* codec, int ptime_ms) {
  // G.722 is matched by name alone: RTP signals it with a clock of 8000 Hz although it samples at
  // 16000 Hz, so comparing clock rates would be misleading.
  const bool g722 = IsCodec(*codec, "g722");
  for (const VoiceCodecPref& pref : kVoiceCodecPrefs) {
    const bool applies =
        strcasecmp(pref.name, codec->plname) == 0 &&
        (g722 || pref.clockrate == codec->plfreq);
    if (!applies)
      continue;
    // The first size is the fallback when the requested time is shorter than every size in the
    // row.
    int size = pref.packet_sizes_ms[0];
    // A row holds up to six sizes and a zero ends a shorter one. The last fitting size wins, which
    // is the largest as long as the row is in ascending order.
    for (int i = 1; i < 6 && pref.packet_sizes_ms[i] != 0; ++i) {
      if (pref.packet_sizes_ms[i] <= ptime_ms)
        size = pref.packet_sizes_ms[i];
    }
    if (size != 0) {
      // Converts milliseconds to samples: 30 ms at 16000 Hz is 16 * 30 = 480. A row whose first
      // size is 0 yields nothing, and the search goes on.
      codec->pacsize = (codec->plfreq / 1000) * size;
      return true;
    }
  }
  // No row fits, which makes SetSendCodecs give up on the whole list.
  return false;
}

bool WebRtcVoiceMediaChannel::SetRecvCodecs(
    const std::vector<AudioCodec>& codecs) {
  LOG(LS_INFO) << "Setting receive voice codecs:";
  std::vector<AudioCodec> new_codecs;
  for (const AudioCodec& codec : codecs) {
    bool found = false;
    for (const AudioCodec& existing : recv_codecs_) {
      if (existing.Matches(codec)) {
        // Returning here is harmless to the state: neither the engine nor recv_codecs_ has been
        // touched yet.
        if (existing.id != codec.id) {
          LOG(LS_ERROR) << codec.name << " payload type changed.";
          return false;
        }
        found = true;
        break;
      }
    }
    if (!found)
      new_codecs.push_back(codec);
  }
  // Nothing to register, so playout is not interrupted and the stored list stays as it was.
  if (new_codecs.empty())
    return true;
  // Payload types are registered with playout stopped. PausePlayout leaves desired_playout_ alone,
  // which the resume below depends on.
  if (playout_)
    PausePlayout();
  // recv_codecs_ is replaced just on success; after a failure the same codecs still count as new
  // and a repeated call registers them again.
  const bool result = SetRecvCodecsInternal(new_codecs);
  if (result)
    recv_codecs_ = codecs;
  // Runs after a failure too, so a refused list does not leave the channel silent. A channel that
  // was not meant to play is not started.
  if (desired_playout_ && !playout_)
    ResumePlayout();
  return result;
}

// Stops at the first failure without undoing earlier registrations, so some codecs may already be
// known to some channels.
bool WebRtcVoiceMediaChannel::SetRecvCodecsInternal(
    const std::vector<AudioCodec>& new_codecs) {
  webrtc::VoECodec* vc = engine()->voe()->codec();
  for (const AudioCodec& codec : new_codecs) {
    webrtc::CodecInst voe_codec;
    if (!engine()->FindWebRtcCodec(codec, &voe_codec)) {
      LOG(LS_WARNING) << "Unknown codec " << AudioCodecText(codec);
      return false;
    }
    LOG(LS_INFO) << AudioCodecText(codec);
    // The negotiated payload type replaces whatever the lookup filled in, because incoming packets
    // carry that number.
    voe_codec.pltype = codec.id;
    // While no receive stream owns the default channel, it still takes packets of unknown streams
    // and needs the codecs too.
    if (default_receive_ssrc_ == 0) {
      if (vc->SetRecPayloadType(voe_channel_, voe_codec) == -1) {
        LOG_RTCERR2(SetRecPayloadType, voe_channel_, VoeCodecText(voe_codec),
                    GetLastEngineError());
        return false;
      }
    }
    for (const auto& ch : receive_channels_) {
      if (vc->SetRecPayloadType(ch.second->channel(), voe_codec) == -1) {
        LOG_RTCERR2(SetRecPayloadType, ch.second->channel(),
                    VoeCodecText(voe_codec), GetLastEngineError());
        return false;
      }
    }
  }
  return true;
}

bool WebRtcVoiceMediaChannel::SetSendCodecs(
    const std::vector<AudioCodec>& codecs) {
  // Recomputed from scratch, so a new list without telephone-event takes the permission away
  // again.
  dtmf_allowed_ = false;
  for (const AudioCodec& codec : codecs) {
    if (IsCodec(codec, "telephone-event"))
      dtmf_allowed_ = true;
  }
  // Stored before it is applied. With no send streams yet this is the main effect, and
  // AddSendStream later configures its channel from it.
  send_codecs_ = codecs;
  for (const auto& ch : send_channels_) {
    if (!SetSendCodecs(ch.second->channel(), codecs))
      return false;
  }
  // Comes last because the loop above may have changed nack_enabled_; the receive channels follow
  // the final value.
  SetNack(receive_channels_, nack_enabled_);
  return true;
}

// Works in two passes. The first picks one send codec and applies it; the second handles
// telephone-event and comfort noise, which need the chosen codec to be known. Some steps fail the
// call midway, leaving the earlier ones in effect.
bool WebRtcVoiceMediaChannel::SetSendCodecs(
    int channel,
    const std::vector<AudioCodec>& codecs) {
  VoEWrapper* voe = engine()->voe();
  // Clears VAD, RED and FEC first, since the code below only ever turns them on; otherwise
  // settings of an earlier list would survive.
  voe->codec()->SetVADStatus(channel, false, webrtc::kVadConventional, false);
  voe->rtp()->SetNACKStatus(channel, false, 0);
  SetNack(channel, nack_enabled_);
  voe->rtp()->SetREDStatus(channel, false, -1);
  voe->codec()->SetFECStatus(channel, false);

  webrtc::CodecInst send_codec;
  memset(&send_codec, 0, sizeof(send_codec));
  // Starts from the current state, so a list that yields no codec, or one that picks RED, leaves
  // NACK as it is.
  bool nack_enabled = nack_enabled_;
  bool enable_codec_fec = false;
  bool enable_opus_dtx = false;
  // Stays 0 unless GetOpusConfig runs; the zero later skips the playback rate call.
  int opus_max_playback_rate = 0;
  bool found_send_codec = false;

  for (const AudioCodec& codec : codecs) {
    webrtc::CodecInst voe_codec;
    if (!engine()->FindWebRtcCodec(codec, &voe_codec)) {
      LOG(LS_WARNING) << "Unknown codec " << AudioCodecText(codec);
      continue;
    }
    // These payloads accompany a codec and cannot be the send codec; the second pass deals with
    // them.
    if (IsCodec(codec, "telephone-event") || IsCodec(codec, "cn"))
      continue;
    if (IsCodec(codec, "red")) {
      webrtc::CodecInst red_primary;
      // An unusable RED entry is skipped rather than fatal: with RED "0/8" followed by PCMU, plain
      // PCMU is sent.
      if (!FindRedPrimaryCodec(codec, codecs, &red_primary))
        continue;
      LOG(LS_INFO) << "Enabling RED on channel " << channel;
      if (voe->rtp()->SetREDStatus(channel, true, codec.id) == -1) {
        LOG_RTCERR3(SetREDStatus, channel, true, codec.id,
                    GetLastEngineError());
        return false;
      }
      // The primary is used as the lookup filled it; its ptime, NACK and Opus parameters are not
      // read on this path.
      send_codec = red_primary;
      found_send_codec = true;
      break;
    }
    send_codec = voe_codec;
    nack_enabled = CodecHasNack(codec);
    if (IsCodec(codec, "opus"))
      GetOpusConfig(codec, &send_codec, &enable_codec_fec,
                    &opus_max_playback_rate, &enable_opus_dtx);
    int ptime_ms = 0;
    // A ptime that matches no table row rejects the list, while an absent one keeps the engine's
    // packet size.
    if (codec.GetParam("ptime", &ptime_ms)) {
      if (!ApplyPacketTime(&send_codec, ptime_ms)) {
        LOG(LS_WARNING) << "Failed to set packet size for codec "
                        << send_codec.plname;
        return false;
      }
    }
    found_send_codec = true;
    break;
  }

  // Updates the shared flag as well as this channel. With several send channels the first one
  // flips it, and the next ones already pick up the new value in the reset at the top.
  if (nack_enabled_ != nack_enabled) {
    SetNack(channel, nack_enabled);
    nack_enabled_ = nack_enabled;
  }
  // Also reached when the list is not empty but holds nothing usable, such as comfort noise alone.
  if (!found_send_codec) {
    LOG(LS_WARNING) << "Received empty list of codecs.";
    return false;
  }
  if (!SetSendCodec(channel, send_codec))
    return false;
  // FEC, DTX and playback rate act on the channel's current codec, so they have to come after
  // SetSendCodec.
  if (enable_codec_fec) {
    LOG(LS_INFO) << "Attempt to enable codec internal FEC on channel "
                 << channel;
    if (voe->codec()->SetFECStatus(channel, true) == -1) {
      LOG_RTCERR2(SetFECStatus, channel, true, GetLastEngineError());
      return false;
    }
  }
  // DTX is set in both directions for Opus, because the reset at the top does not cover it.
  if (IsCodec(send_codec, "opus")) {
    LOG(LS_INFO) << "Attempt to " << (enable_opus_dtx ? "enable" : "disable")
                 << " Opus DTX on channel " << channel;
    if (voe->codec()->SetOpusDtx(channel, enable_opus_dtx)) {
      LOG_RTCERR2(SetOpusDtx, channel, enable_opus_dtx, GetLastEngineError());
      return false;
    }
    if (opus_max_playback_rate > 0) {
      LOG(LS_INFO) << "Attempt to set maximum playback rate to "
                   << opus_max_playback_rate << " Hz on channel " << channel;
      if (voe->codec()->SetOpusMaxPlaybackRate(channel,
                                               opus_max_playback_rate) == -1) {
        LOG_RTCERR2(SetOpusMaxPlaybackRate, channel, opus_max_playback_rate,
                    GetLastEngineError());
        return false;
      }
    }
  }
  // Must precede the bitrate step, which does nothing but store the value while send_codec_ is
  // null.
  send_codec_.reset(new webrtc::CodecInst(send_codec));
  // The result is ignored on purpose of the flow: PCMU at 64000 under a limit of 24000 keeps its
  // rate, and the list is still accepted.
  if (send_bitrate_setting_)
    SetSendBitrateInternal(send_bitrate_bps_);

  for (const AudioCodec& codec : codecs) {
    webrtc::CodecInst voe_codec;
    if (!engine()->FindWebRtcCodec(codec, &voe_codec)) {
      LOG(LS_WARNING) << "Unknown codec " << AudioCodecText(codec);
      continue;
    }
    if (IsCodec(codec, "telephone-event")) {
      if (voe->dtmf()->SetSendTelephoneEventPayloadType(
              channel, static_cast<uint8_t>(codec.id)) == -1) {
        LOG_RTCERR2(SetSendTelephoneEventPayloadType, channel, codec.id,
                    GetLastEngineError());
        return false;
      }
    } else if (IsCodec(codec, "cn")) {
      if (codec.clockrate != 8000 && codec.clockrate != 16000 &&
          codec.clockrate != 32000) {
        LOG(LS_WARNING) << "CN frequency " << codec.clockrate
                        << " not supported.";
        continue;
      }
      // Comfort noise at 8000 Hz has the static payload type 13 in RTP, so just the wider rates
      // are registered.
      if (codec.clockrate != 8000) {
        if (voe->codec()->SetSendCNPayloadType(channel, codec.id,
                                               codec.clockrate) == -1) {
          LOG_RTCERR3(SetSendCNPayloadType, channel, codec.id,
                      codec.clockrate, GetLastEngineError());
        }
      }
      // VAD needs comfort noise at the send codec's own rate and a mono codec. PCMU with CN/8000
      // turns it on; ISAC at 16000 ignores CN/32000 but accepts CN/16000.
      if (codec.clockrate == send_codec.plfreq && send_codec.channels != 2) {
        LOG(LS_INFO) << "Enabling VAD";
        if (voe->codec()->SetVADStatus(channel, true, webrtc::kVadConventional,
                                       false) == -1) {
          LOG_RTCERR2(SetVADStatus, channel, true, GetLastEngineError());
          return false;
        }
      }
    }
  }
  return true;
}

// Finds the codec that RED should wrap. Parameters "0/0" name payload type 0 twice and select the
// codec with id 0; "0/8" is refused, since primary and redundant data must use the same codec.
bool WebRtcVoiceMediaChannel::FindRedPrimaryCodec(
    const AudioCodec& red_codec,
    const std::vector<AudioCodec>& all_codecs,
    webrtc::CodecInst* send_codec) {
  int red_pt = -1;
  std::string red_params;
  auto it = red_codec.params.find("");
  if (it != red_codec.params.end()) {
    red_params = it->second;
    std::vector<std::string> pts;
    rtc::split(red_params, '/', &pts);
    int pt = 0;
    if (pts.size() != 2 || pts[0] != pts[1] ||
        !rtc::FromString(pts[0], &pt)) {
      LOG(LS_WARNING) << "RED params " << red_params << " not supported.";
      return false;
    }
    red_pt = pt;
  } else if (red_codec.params.empty()) {
    LOG(LS_WARNING) << "RED params not present, using defaults";
    // Assumes RED itself is first in the list, so the second entry is the primary. With a single
    // entry red_pt stays -1.
    if (all_codecs.size() > 1)
      red_pt = all_codecs[1].id;
  }
  for (const AudioCodec& codec : all_codecs) {
    if (codec.id == red_pt &&
        engine()->FindWebRtcCodec(codec, send_codec))
      return true;
    // The wanted payload type was found but the engine does not know its codec, so searching on is
    // pointless.
    if (codec.id == red_pt)
      break;
  }
  LOG(LS_WARNING) << "RED params " << red_params << " are invalid.";
  return false;
}

bool WebRtcVoiceMediaChannel::SetSendCodec(
    int channel,
    const webrtc::CodecInst& send_codec) {
  LOG(LS_INFO) << "Send channel " << channel << " selected voice codec "
               << VoeCodecText(send_codec) << ", bitrate=" << send_codec.rate;
  webrtc::CodecInst current;
  // Avoids setting an identical codec again. If the current one cannot be read, it is treated as
  // different.
  if (engine()->voe()->codec()->GetSendCodec(channel, current) == 0 &&
      SameSendCodec(current, send_codec))
    return true;
  if (engine()->voe()->codec()->SetSendCodec(channel, send_codec) == -1) {
    LOG_RTCERR2(SetSendCodec, channel, VoeCodecText(send_codec),
                GetLastEngineError());
    return false;
  }
  return true;
}

// Applies one codec to the send channels in map order and stops at the first failure, leaving the
// earlier channels changed.
bool WebRtcVoiceMediaChannel::SetSendCodec(
    const webrtc::CodecInst& send_codec) {
  LOG(LS_INFO) << "Selected voice codec " << VoeCodecText(send_codec)
               << ", bitrate=" << send_codec.rate;
  for (const auto& ch : send_channels_) {
    if (!SetSendCodec(ch.second->channel(), send_codec))
      return false;
  }
  return true;
}

void WebRtcVoiceMediaChannel::SetNack(int channel, bool nack_enabled) {
  if (nack_enabled) {
    LOG(LS_INFO) << "Enabling NACK for channel " << channel;
    engine()->voe()->rtp()->SetNACKStatus(channel, true, kNackMaxPackets);
  } else {
    LOG(LS_INFO) << "Disabling NACK for channel " << channel;
    engine()->voe()->rtp()->SetNACKStatus(channel, false, 0);
  }
}

void WebRtcVoiceMediaChannel::SetNack(const ChannelMap& channels,
                                      bool nack_enabled) {
  for (const auto& ch : channels)
    SetNack(ch.second->channel(), nack_enabled);
}

bool WebRtcVoiceMediaChannel::SetMaxSendBandwidth(int bps) {
  LOG(LS_INFO) << "WebRtcVoiceMediaChannel::SetMaxSendBandwidth.";
  return SetSendBitrateInternal(bps);
}

// Three outcomes: without a codec or with a limit of 0 or less, the value is just stored; a
// variable-rate codec is set to exactly the limit; a fixed-rate codec is left alone and must fit
// under it.
bool WebRtcVoiceMediaChannel::SetSendBitrateInternal(int bps) {
  LOG(LS_INFO) << "WebRtcVoiceMediaChannel::SetSendBitrateInternal.";
  // Recorded before the checks, so even a limit that the current codec refuses is tried again with
  // the next codec list.
  send_bitrate_setting_ = true;
  send_bitrate_bps_ = bps;
  if (!send_codec_) {
    LOG(LS_INFO) << "The send codec has not been set up yet. "
                 << "The send bitrate setting will be applied later.";
    return true;
  }
  if (bps <= 0)
    return true;
  // Works on a copy, so send_codec_ keeps the negotiated rate and repeated limits do not build on
  // each other.
  webrtc::CodecInst codec = *send_codec_;
  if (WebRtcVoiceEngine::IsVariableRateCodec(codec)) {
    codec.rate = bps;
    if (!SetSendCodec(codec)) {
      LOG(LS_INFO) << "Failed to set codec " << codec.plname << " to bitrate "
                   << bps << " bps.";
      return false;
    }
    return true;
  }
  // A fixed rate cannot be lowered: PCMU needs 64000, so 16000 is refused and 64000 passes.
  if (bps < codec.rate) {
    LOG(LS_INFO) << "Failed to set codec " << codec.plname << " to bitrate "
                 << bps << " bps"
                 << ", requires at least " << codec.rate << " bps.";
    return false;
  }
  return true;
}

// Statistics ---------------------------------------------------------------

bool WebRtcVoiceMediaChannel::GetStats(VoiceMediaInfo* info) {
  // A reused record would otherwise collect doubled entries.
  info->Clear();
  VoEWrapper* voe = engine()->voe();

  // Reported unchanged when echo metrics are off or cannot be read: -100 for the two loss values,
  // -1 for the delays.
  int echo_return_loss = -100;
  int echo_return_loss_enhancement = -100;
  int echo_delay_median_ms = -1;
  int echo_delay_std_ms = -1;
  bool metrics_on = false;
  // Read once, ahead of the loop, because the echo figures belong to the engine and every sender
  // gets the same ones.
  if (voe->processing()->GetEcMetricsStatus(metrics_on) != -1 && metrics_on) {
    int erl = 0, erle = 0, rerl = 0, anlp = 0;
    if (voe->processing()->GetEchoMetrics(erl, erle, rerl, anlp) != -1) {
      echo_return_loss = erl;
      echo_return_loss_enhancement = erle;
    }
    int median = 0, std_dev = 0;
    float poor = 0;
    if (voe->processing()->GetEcDelayMetrics(median, std_dev, poor) != -1) {
      echo_delay_median_ms = median;
      echo_delay_std_ms = std_dev;
    }
  }

  for (const auto& ch : send_channels_) {
    const int channel = ch.second->channel();
    webrtc::CallStatistics cs;
    uint32_t ssrc = 0;
    if (voe->rtp()->GetRTCPStatistics(channel, cs) == -1 ||
        voe->rtp()->GetLocalSSRC(channel, ssrc) == -1)
      continue;
    VoiceSenderInfo sinfo;
    // These mean "unknown" and remain until a report block from the remote side fills them in.
    sinfo.packets_lost = -1;
    sinfo.fraction_lost = -1.0f;
    sinfo.ext_seqnum = -1;
    sinfo.jitter_ms = -1;
    sinfo.audio_level = -1;
    sinfo.aec_quality_min = -1.0f;
    sinfo.local_ssrcs.push_back(VoiceSsrcInfo{ssrc, 0});
    sinfo.codec_name = send_codec_ ? send_codec_->plname : "";
    sinfo.bytes_sent = static_cast<int64_t>(cs.bytesSent);
    sinfo.packets_sent = cs.packetsSent;
    // A round trip of 0 means none was measured yet and is shown as -1.
    sinfo.rtt_ms = cs.rttMs > 0 ? cs.rttMs : -1;

    std::vector<webrtc::ReportBlock> blocks;
    webrtc::CodecInst codec;
    // The codec is needed for its clock rate, which turns the reported jitter into milliseconds.
    if (voe->rtp()->GetRemoteRTCPReportBlocks(channel, &blocks) != -1 &&
        voe->codec()->GetSendCodec(channel, codec) != -1 && !blocks.empty()) {
      for (const webrtc::ReportBlock& block : blocks) {
        // A report can cover several sources; the block about this stream's own SSRC is the one
        // that counts.
        if (block.sourceSSRC != sinfo.local_ssrcs[0].ssrc)
          continue;
        // The loss fraction is in 256ths: 128 gives 0.5.
        sinfo.fraction_lost = static_cast<float>(block.fractionLost) / 256;
        sinfo.packets_lost = static_cast<int32_t>(block.cumulativeLost);
        sinfo.ext_seqnum = static_cast<int32_t>(block.extendedHighSeqNum);
        // Jitter arrives in clock ticks: 480 at 48000 Hz is 480 / 48 = 10 ms. The check prevents a
        // division by zero for rates below 1000.
        if (codec.plfreq / 1000 > 0)
          sinfo.jitter_ms =
              static_cast<int32_t>(block.jitter /
                                   static_cast<uint32_t>(codec.plfreq / 1000));
        break;
      }
    }
    unsigned int level = 0;
    sinfo.audio_level =
        voe->volume()->GetSpeechInputLevelFullRange(level) != -1
            ? static_cast<int32_t>(level)
            : -1;
    sinfo.echo_return_loss = echo_return_loss;
    sinfo.echo_return_loss_enhancement = echo_return_loss_enhancement;
    sinfo.echo_delay_median_ms = echo_delay_median_ms;
    sinfo.echo_delay_std_ms = echo_delay_std_ms;
    sinfo.typing_noise_detected = typing_noise_detected_;
    info->senders.push_back(sinfo);
  }

  std::vector<int> channels;
  {
    // Copies the channel numbers and lets go of the lock, so it is not held during the engine
    // calls below.
    rtc::CritScope lock(&receive_channels_cs_);
    for (const auto& ch : receive_channels_)
      channels.push_back(ch.second->channel());
  }
  // With no receive streams, the default channel is reported instead, since unknown streams are
  // played there.
  if (channels.empty())
    channels.push_back(voe_channel_);

  for (int channel : channels) {
    webrtc::CallStatistics cs;
    uint32_t ssrc = 0;
    webrtc::CodecInst codec;
    if (voe->rtp()->GetRemoteSSRC(channel, ssrc) == -1 ||
        voe->rtp()->GetRTCPStatistics(channel, cs) == -1 ||
        voe->codec()->GetRecCodec(channel, codec) == -1)
      continue;
    VoiceReceiverInfo rinfo;
    rinfo.audio_level = -1;
    rinfo.local_ssrcs.push_back(VoiceSsrcInfo{ssrc, 0});
    rinfo.bytes_received = static_cast<int64_t>(cs.bytesReceived);
    rinfo.packets_received = cs.packetsReceived;
    rinfo.packets_lost = static_cast<int32_t>(cs.cumulativeLost);
    rinfo.ext_seqnum = static_cast<int32_t>(cs.extendedMax);
    rinfo.fraction_lost = static_cast<float>(cs.fractionLost) / 256;
    rinfo.capture_start_ntp_time_ms = cs.capture_start_ntp_time_ms_;
    // Payload type -1 means no codec to name, so the name is left at its default.
    if (codec.pltype != -1)
      rinfo.codec_name = codec.plname;
    if (codec.plfreq / 1000 > 0)
      rinfo.jitter_ms = static_cast<int32_t>(
          cs.jitterSamples / static_cast<uint32_t>(codec.plfreq / 1000));

    // The neteq and sync interfaces may be absent; their fields then keep their defaults.
    if (voe->neteq()) {
      webrtc::NetworkStatistics ns;
      if (voe->neteq()->GetNetworkStatistics(channel, ns) != -1) {
        // The rates are fixed-point with 14 fractional bits: 8192 becomes 0.5.
        const float kQ14 = 1.0f / (1 << 14);
        rinfo.jitter_buffer_ms = ns.current_buffer_size_ms;
        rinfo.jitter_buffer_preferred_ms = ns.preferred_buffer_size_ms;
        rinfo.expand_rate = ns.expand_rate * kQ14;
        rinfo.speech_expand_rate = ns.speech_expand_rate * kQ14;
        rinfo.secondary_decoded_rate = ns.secondary_decoded_rate * kQ14;
        rinfo.accelerate_rate = ns.accelerate_rate * kQ14;
        rinfo.preemptive_expand_rate = ns.preemptive_rate * kQ14;
      }
      webrtc::AudioDecodingCallStats ds;
      if (voe->neteq()->GetDecodingCallStatistics(channel, &ds) != -1) {
        rinfo.decoding_calls_to_silence_generator =
            ds.calls_to_silence_generator;
        rinfo.decoding_calls_to_neteq = ds.calls_to_neteq;
        rinfo.decoding_normal = ds.decoded_normal;
        rinfo.decoding_plc = ds.decoded_plc;
        rinfo.decoding_cng = ds.decoded_cng;
        rinfo.decoding_plc_cng = ds.decoded_plc_cng;
      }
    }
    if (voe->sync()) {
      int jitter_buffer_delay_ms = 0;
      int playout_buffer_delay_ms = 0;
      voe->sync()->GetDelayEstimate(channel, &jitter_buffer_delay_ms,
                                    &playout_buffer_delay_ms);
      // Both parts start at 0, so a failed query adds nothing to the sum.
      rinfo.delay_estimate_ms = jitter_buffer_delay_ms + playout_buffer_delay_ms;
    }
    unsigned int level = 0;
    rinfo.audio_level =
        voe->volume()->GetSpeechOutputLevelFullRange(channel, level) != -1
            ? static_cast<int32_t>(level)
            : -1;
    info->receivers.push_back(rinfo);
  }
  return true;
}

}  // namespace cricket
