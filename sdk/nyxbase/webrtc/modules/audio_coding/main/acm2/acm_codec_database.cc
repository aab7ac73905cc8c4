#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"

#include <string.h>
#include <strings.h>

namespace webrtc {
namespace acm2 {
namespace {

struct Row {
  CodecInst inst;
  ACMCodecDB::CodecSettings settings;
  NetEqDecoder decoder;
};

// Row 6 keeps a payload type outside the RTP range: it can be listed and
// looked up, but registering it as listed fails the payload-type test.
const Row kRows[ACMCodecDB::kNumCodecs] = {
    {{103, "ISAC", 16000, 480, 1, 32000}, {2, {480, 960}, 1}, kDecoderISAC},
    {{104, "ISAC", 32000, 960, 1, 56000}, {1, {960}, 1}, kDecoderISACswb},
    {{105, "ISAC", 48000, 1440, 1, 56000}, {1, {1440}, 1}, kDecoderISACfb},
    {{107, "L16", 8000, 80, 1, 128000}, {4, {80, 160, 240, 320}, 2}, kDecoderPCM16B},
    {{108, "L16", 16000, 160, 1, 256000}, {4, {160, 320, 480, 640}, 2}, kDecoderPCM16Bwb},
    {{109, "L16", 32000, 320, 1, 512000}, {2, {320, 640}, 2}, kDecoderPCM16Bswb32kHz},
    {{300, "L16", 8000, 80, 2, 128000}, {4, {80, 160, 240, 320}, 2}, kDecoderPCM16B_2ch},
    {{112, "L16", 16000, 160, 2, 256000}, {4, {160, 320, 480, 640}, 2}, kDecoderPCM16Bwb_2ch},
    {{113, "L16", 32000, 320, 2, 512000}, {2, {320, 640}, 2}, kDecoderPCM16Bswb32kHz_2ch},
    {{0, "PCMU", 8000, 160, 1, 64000}, {6, {80, 160, 240, 320, 400, 480}, 2}, kDecoderPCMu},
    {{8, "PCMA", 8000, 160, 1, 64000}, {6, {80, 160, 240, 320, 400, 480}, 2}, kDecoderPCMa},
    {{110, "PCMU", 8000, 160, 2, 64000}, {6, {80, 160, 240, 320, 400, 480}, 2}, kDecoderPCMu_2ch},
    {{118, "PCMA", 8000, 160, 2, 64000}, {6, {80, 160, 240, 320, 400, 480}, 2}, kDecoderPCMa_2ch},
    {{102, "ILBC", 8000, 240, 1, 13300}, {4, {160, 240, 320, 480}, 1}, kDecoderILBC},
    {{9, "G722", 16000, 320, 1, 64000}, {6, {160, 320, 480, 640, 800, 960}, 2}, kDecoderG722},
    {{119, "G722", 16000, 320, 2, 64000}, {6, {160, 320, 480, 640, 800, 960}, 2}, kDecoderG722_2ch},
    {{111, "opus", 48000, 960, 2, 64000}, {4, {480, 960, 1920, 2880}, 2}, kDecoderOpus},
    {{13, "CN", 8000, 240, 1, 0}, {1, {240}, 1}, kDecoderCNGnb},
    {{98, "CN", 16000, 480, 1, 0}, {1, {480}, 1}, kDecoderCNGwb},
    {{99, "CN", 32000, 960, 1, 0}, {1, {960}, 1}, kDecoderCNGswb32kHz},
    {{106, "telephone-event", 8000, 240, 1, 0}, {1, {240}, 1}, kDecoderAVT},
    {{127, "red", 8000, 0, 1, 0}, {1, {0}, 1}, kDecoderRED},
    {{114, "AAC", 16000, 1024, 1, 32000}, {1, {1024}, 1}, kDecoderAAC16kHz},
    {{115, "AAC", 32000, 1024, 1, 32000}, {1, {1024}, 1}, kDecoderAAC32kHz},
    {{116, "AAC", 48000, 1024, 1, 32000}, {1, {1024}, 1}, kDecoderAAC48kHz},
    {{121, "AAC", 16000, 2048, 2, 32000}, {1, {2048}, 2}, kDecoderAAC16kHz_2ch},
    {{122, "AAC", 32000, 2048, 2, 32000}, {1, {2048}, 2}, kDecoderAAC32kHz_2ch},
    {{123, "AAC", 48000, 2048, 2, 32000}, {1, {2048}, 2}, kDecoderAAC48kHz_2ch},
    {{124, "AAC", 44100, 1024, 1, 32000}, {1, {1024}, 1}, kDecoderAAC44kHz},
    {{125, "AAC", 44100, 2048, 2, 32000}, {1, {2048}, 2}, kDecoderAAC44kHz_2ch},
};

bool SameName(const char* a, const char* b) {
  return strncasecmp(a, b, kPayloadNameSize) == 0;
}

bool InTable(int codec_id) {
  return codec_id >= 0 && codec_id < ACMCodecDB::kNumCodecs;
}

}  // namespace

int ACMCodecDB::Codec(int codec_id, CodecInst* codec_inst) {
  if (!InTable(codec_id))
    return -1;
  *codec_inst = kRows[codec_id].inst;
  return 0;
}

int ACMCodecDB::Codec(const char* payload_name, CodecInst* codec_inst,
                      int sampling_freq_hz, int channels) {
  const int codec_id = CodecId(payload_name, sampling_freq_hz, channels);
  if (codec_id < 0) {
    codec_inst->plname[0] = '\0';
    codec_inst->pltype = -1;
    codec_inst->plfreq = 0;
    codec_inst->pacsize = 0;
    codec_inst->rate = 0;
    return -1;
  }
  *codec_inst = kRows[codec_id].inst;
  codec_inst->channels = channels;
  return 0;
}

int ACMCodecDB::CodecFreq(int codec_id) {
  return InTable(codec_id) ? kRows[codec_id].inst.plfreq : -1;
}

int ACMCodecDB::CodecId(const char* payload_name, int frequency, int channels) {
  if (!payload_name)
    return -1;
  const bool opus = SameName(payload_name, "opus");
  for (int id = 0; id < kNumCodecs; ++id) {
    const CodecInst& row = kRows[id].inst;
    if (!SameName(row.plname, payload_name))
      continue;
    if (frequency != -1 && frequency != row.plfreq)
      continue;
    // One Opus row serves both channel counts.
    if (opus ? (channels != 1 && channels != 2) : channels != row.channels)
      continue;
    return id;
  }
  return -1;
}

int ACMCodecDB::CodecId(const CodecInst& codec_inst) {
  // A record from outside need not be terminated within its array.
  char name[kPayloadNameSize + 1];
  memcpy(name, codec_inst.plname, kPayloadNameSize);
  name[kPayloadNameSize] = '\0';
  return CodecId(name, codec_inst.plfreq, codec_inst.channels);
}

int ACMCodecDB::CodecNumber(const CodecInst& codec_inst) {
  const int codec_id = CodecId(codec_inst);
  if (codec_id < 0)
    return kInvalidCodec;
  if (!ValidPayloadType(codec_inst.pltype))
    return kInvalidPayloadtype;
  if (IsNamed(codec_id, "CN") || IsNamed(codec_id, "red"))
    return codec_id;

  const CodecSettings& s = kRows[codec_id].settings;
  bool size_ok = s.num_packet_sizes == 0;
  for (int i = 0; i < s.num_packet_sizes; ++i)
    size_ok |= s.packet_sizes_samples[i] == codec_inst.pacsize;
  if (!size_ok || codec_inst.pacsize < 1)
    return kInvalidPacketSize;

  const int rate = codec_inst.rate;
  const int pacsize = codec_inst.pacsize;
  bool rate_ok;
  if (IsNamed(codec_id, "isac")) {
    rate_ok = rate == -1 || (rate >= 10000 && rate <= 56000);
  } else if (IsNamed(codec_id, "ilbc")) {
    rate_ok = (rate == 13300 && (pacsize == 240 || pacsize == 480)) ||
              (rate == 15200 && (pacsize == 160 || pacsize == 320));
  } else if (IsNamed(codec_id, "opus")) {
    rate_ok = rate >= 6000 && rate <= 510000;
  } else {
    rate_ok = rate == kRows[codec_id].inst.rate;
  }
  return rate_ok ? codec_id : kInvalidRate;
}

const ACMCodecDB::CodecSettings& ACMCodecDB::Settings(int codec_id) {
  return kRows[codec_id].settings;
}

NetEqDecoder ACMCodecDB::Decoder(int codec_id) {
  return kRows[codec_id].decoder;
}

bool ACMCodecDB::IsNamed(int codec_id, const char* name) {
  return InTable(codec_id) && SameName(kRows[codec_id].inst.plname, name);
}

}  // namespace acm2
}  // namespace webrtc
