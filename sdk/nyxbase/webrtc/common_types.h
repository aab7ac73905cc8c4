#pragma once

// Records and callbacks that the media modules and the engines share.

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Kinds of encoded frames. The values are shared with the coding modules and
// show up in traces through FrameTypeName.
enum FrameType {
  kEmptyFrame = 0,
  kAudioFrameSpeech = 1,
  kAudioFrameCN = 2,
  kVideoFrameKey = 3,
  kVideoFrameDelta = 4,
};

// "empty", "audio_speech", "audio_cn", "video_key", "video_delta"; "" for
// any other value.
const char* FrameTypeName(FrameType type);

// Most CSRCs an RTP header can carry.
const size_t kRtpCsrcSize = 15;

// The header-extension values of one received or built RTP packet.
struct RTPHeaderExtension {
  RTPHeaderExtension();

  bool hasTransmissionTimeOffset;
  int32_t transmissionTimeOffset;
  bool hasAbsoluteSendTime;
  uint32_t absoluteSendTime;
  bool hasTransportSequenceNumber;
  uint16_t transportSequenceNumber;
  // Audio level byte: bit 7 voice activity, bits 6-0 level in -dBov.
  bool hasAudioLevel;
  uint8_t audioLevel;
  // Video orientation byte as sent (0..3 for 0, 90, 180, 270 degrees).
  bool hasVideoRotation;
  uint8_t videoRotation;
  bool hasTemporalLayer;
  uint8_t temporalLayerId;
  bool hasSpatialLayer;
  uint8_t spatialLayerId;
};

// A parsed RTP header. Construction zero-fills every field: the parser and
// the receivers rely on fields it does not touch staying 0.
struct RTPHeader {
  RTPHeader();

  bool markerBit;
  uint8_t payloadType;
  uint16_t sequenceNumber;
  uint32_t timestamp;
  uint32_t ssrc;
  uint8_t numCSRCs;
  uint32_t arrOfCSRCs[kRtpCsrcSize];
  // The value of the packet's last byte when the P bit is set, else 0.
  int paddingLength;
  // 12 + 4 x CSRCs, plus the extension block when present.
  int headerLength;
  // RTP clock rate of the payload type; filled in by the receiving channel.
  int payload_type_frequency;
  RTPHeaderExtension extension;
};

// Byte and packet counts of one kind of sent or received RTP packets.
struct RtpPacketCounter {
  RtpPacketCounter()
      : header_bytes(0), payload_bytes(0), padding_bytes(0), packets(0) {}

  void Add(const RtpPacketCounter& other) {
    header_bytes += other.header_bytes;
    payload_bytes += other.payload_bytes;
    padding_bytes += other.padding_bytes;
    packets += other.packets;
  }
  size_t TotalBytes() const {
    return header_bytes + payload_bytes + padding_bytes;
  }

  size_t header_bytes;
  size_t payload_bytes;
  size_t padding_bytes;
  uint32_t packets;
};

// Counters of one RTP stream: all packets, retransmissions and FEC packets.
struct StreamDataCounters {
  StreamDataCounters() : first_packet_time_ms(-1) {}

  // -1 until the first packet.
  int64_t first_packet_time_ms;
  RtpPacketCounter transmitted;
  RtpPacketCounter retransmitted;
  RtpPacketCounter fec;
};

// The outgoing transport of a channel. Both calls answer the number of
// bytes sent, or a negative value when the datagram did not go out.
class Transport {
 public:
  virtual int SendPacket(int channel, const void* data, size_t len) = 0;
  virtual int SendRTCPPacket(int channel, const void* data, size_t len) = 0;

 protected:
  virtual ~Transport() {}
};

// Video codecs of the codec interface; RED, ULPFEC and generic name
// payloads that are not codecs of it.
enum VideoCodecType : int32_t {
  kVideoCodecVP8 = 0,
  kVideoCodecVP9 = 1,
  kVideoCodecH264 = 2,
  kVideoCodecH265 = 3,
  kVideoCodecI420 = 4,
  kVideoCodecRED = 5,
  kVideoCodecULPFEC = 6,
  kVideoCodecGeneric = 7,
  kVideoCodecUnknown = 8,
};

// The frame type of an encoded image and of the frame types asked of an
// encoder. A skip image carries no data, for a stream that is not sent.
enum EncodedFrameType : int32_t {
  kKeyFrame = 0,
  kDeltaFrame = 1,
  kSkipFrame = 4,
};

const size_t kPayloadNameSize = 32;
const int kMaxSimulcastStreams = 4;

struct VideoCodecVP8 {
  bool pictureLossIndicationOn;
  bool feedbackModeOn;
  int complexity;
  int resilience;
  unsigned char numberOfTemporalLayers;
  bool denoisingOn;
  bool errorConcealmentOn;
  bool automaticResizeOn;
  bool frameDroppingOn;
  int keyFrameInterval;
};

struct VideoCodecVP9 {
  int complexity;
  int resilience;
  unsigned char numberOfTemporalLayers;
  bool denoisingOn;
  bool frameDroppingOn;
  int keyFrameInterval;
  bool adaptiveQpMode;
};

// Also the H.265 block.
struct VideoCodecH264 {
  int profile;  // 0 baseline
  bool frameDroppingOn;
  int keyFrameInterval;
  const uint8_t* spsData;
  uint32_t spsLen;
  const uint8_t* ppsData;
  uint32_t ppsLen;
};

union VideoCodecUnion {
  VideoCodecVP8 VP8;
  VideoCodecVP9 VP9;
  VideoCodecH264 H264;
};

// One simulcast layer; bit rates in kbit/s.
struct SimulcastStream {
  unsigned short width;
  unsigned short height;
  unsigned char numberOfTemporalLayers;
  unsigned int maxBitrate;
  unsigned int targetBitrate;
  unsigned int minBitrate;
  unsigned int qpMax;
};

enum VideoCodecMode : int32_t {
  kRealtimeVideo = 0,
  kScreensharing = 1,
};

// The codec configuration handed to the encoders and decoders and kept by
// the coding module and the engine. A plain record copied by value; the
// all-zero record (what construction gives) is the empty configuration.
// Bit rates in kbit/s; a maximum of 0 means none set.
struct VideoCodecSettings {
  VideoCodecSettings();

  VideoCodecType codecType;
  char plName[kPayloadNameSize];
  unsigned char plType;
  unsigned short width;
  unsigned short height;
  unsigned int startBitrate;
  unsigned int maxBitrate;
  unsigned int minBitrate;
  unsigned int targetBitrate;
  unsigned char maxFramerate;
  VideoCodecUnion codecSpecific;
  unsigned int qpMax;
  unsigned char numberOfSimulcastStreams;
  SimulcastStream simulcastStream[kMaxSimulcastStreams];
  VideoCodecMode mode;
  // Codec options beyond the record; may be none. Not owned.
  void* extra_options;
};

// Equal when the common fields agree (the name ignoring case), the VP8
// block too for VP8, and the simulcast streams that |b| counts. Other
// codec blocks are not compared.
bool operator==(const VideoCodecSettings& a, const VideoCodecSettings& b);
bool operator!=(const VideoCodecSettings& a, const VideoCodecSettings& b);

// Received or sent frames of each kind.
struct FrameCounts {
  FrameCounts() : key_frames(0), delta_frames(0) {}
  int key_frames;
  int delta_frames;
};

// The name the RTP/RTCP module knows the record by.
typedef VideoCodecSettings VideoCodec;

// One audio codec configuration, as the voice engine and the audio coding
// module name it. A plain record copied by value; |plname| is compared
// without regard to case.
struct CodecInst {
  int32_t pltype;  // RTP payload type, 0 to 127
  char plname[kPayloadNameSize];  // zero-terminated
  int32_t plfreq;   // Hz
  int32_t pacsize;  // samples per packet
  int32_t channels;
  int32_t rate;  // bit/s; -1 for an adaptive rate
};

}  // namespace webrtc
