#include "talk/media/base/codec.h"

#include <algorithm>
#include <sstream>

#include "talk/media/base/constants.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringutils.h"

namespace cricket {

static const int kMaxStaticPayloadId = 95;
static const int kVideoClockrate = 90000;
static const int kDataClockrate = 90000;

bool FeedbackParam::operator==(const FeedbackParam& other) const {
  return rtc::EqualsIgnoreCase(other.id(), id()) &&
         rtc::EqualsIgnoreCase(other.param(), param());
}

bool FeedbackParams::operator==(const FeedbackParams& other) const {
  return params_ == other.params_;
}

bool FeedbackParams::Has(const FeedbackParam& param) const {
  return std::find(params_.begin(), params_.end(), param) != params_.end();
}

void FeedbackParams::Add(const FeedbackParam& param) {
  if (param.id().empty() || Has(param))
    return;
  params_.push_back(param);
}

void FeedbackParams::Intersect(const FeedbackParams& from) {
  std::vector<FeedbackParam> kept;
  for (const FeedbackParam& param : params_) {
    if (from.Has(param))
      kept.push_back(param);
  }
  params_.swap(kept);
}

Codec::Codec(int32_t id,
             const std::string& name,
             int32_t clockrate,
             int32_t preference)
    : id(id), name(name), clockrate(clockrate), preference(preference) {}

Codec::Codec() : id(0), clockrate(0), preference(0) {}

bool Codec::Matches(const Codec& codec) const {
  return codec.id <= kMaxStaticPayloadId ? id == codec.id
                                         : CodecNamesEq(name, codec.name);
}

bool Codec::GetParam(const std::string& name, std::string* out) const {
  CodecParameterMap::const_iterator it = params.find(name);
  if (it == params.end())
    return false;
  *out = it->second;
  return true;
}

bool Codec::GetParam(const std::string& name, int* out) const {
  CodecParameterMap::const_iterator it = params.find(name);
  if (it == params.end())
    return false;
  std::istringstream stream(it->second);
  int value = 0;
  if (!(stream >> value))
    return false;
  *out = value;
  return true;
}

void Codec::SetParam(const std::string& name, const std::string& value) {
  params[name] = value;
}

void Codec::SetParam(const std::string& name, int value) {
  params[name] = std::to_string(value);
}

bool Codec::HasFeedbackParam(const FeedbackParam& param) const {
  return feedback_params.Has(param);
}

void Codec::AddFeedbackParam(const FeedbackParam& param) {
  feedback_params.Add(param);
}

void Codec::IntersectFeedbackParams(const Codec& other) {
  feedback_params.Intersect(other.feedback_params);
}

bool Codec::operator==(const Codec& c) const {
  return id == c.id && name == c.name && clockrate == c.clockrate &&
         preference == c.preference && params == c.params &&
         feedback_params == c.feedback_params;
}

AudioCodec::AudioCodec(int32_t id,
                       const std::string& name,
                       int32_t clockrate,
                       int32_t bitrate,
                       int32_t channels,
                       int32_t preference)
    : Codec(id, name, clockrate, preference),
      bitrate(bitrate),
      channels(channels) {}

AudioCodec::AudioCodec() : bitrate(0), channels(0) {}

bool AudioCodec::Matches(const AudioCodec& codec) const {
  return Codec::Matches(codec) &&
         (codec.clockrate == 0 || clockrate == codec.clockrate) &&
         (codec.bitrate == 0 || bitrate <= 0 || bitrate == codec.bitrate) &&
         ((codec.channels < 2 && channels < 2) || channels == codec.channels);
}

bool AudioCodec::operator==(const AudioCodec& c) const {
  return bitrate == c.bitrate && channels == c.channels && Codec::operator==(c);
}

VideoCodec::VideoCodec(int32_t id,
                       const std::string& name,
                       int32_t width,
                       int32_t height,
                       int32_t framerate,
                       int32_t preference)
    : Codec(id, name, kVideoClockrate, preference),
      width(width),
      height(height),
      framerate(framerate) {}

VideoCodec::VideoCodec(int32_t id, const std::string& name)
    : Codec(id, name, kVideoClockrate, 0), width(0), height(0), framerate(0) {}

VideoCodec::VideoCodec()
    : Codec(0, "", kVideoClockrate, 0), width(0), height(0), framerate(0) {}

VideoCodec VideoCodec::CreateRtxCodec(int32_t rtx_payload_type,
                                      int32_t associated_payload_type) {
  VideoCodec rtx_codec(rtx_payload_type, kRtxCodecName, 0, 0, 0, 0);
  rtx_codec.SetParam(kCodecParamAssociatedPayloadType,
                     associated_payload_type);
  return rtx_codec;
}

VideoCodec::CodecType VideoCodec::GetCodecType() const {
  if (CodecNamesEq(name, kRedCodecName))
    return CODEC_RED;
  if (CodecNamesEq(name, kUlpfecCodecName))
    return CODEC_ULPFEC;
  if (CodecNamesEq(name, kRtxCodecName))
    return CODEC_RTX;
  return CODEC_VIDEO;
}

bool VideoCodec::ValidateCodecFormat() const {
  if (id < 0 || id > 127) {
    LOG(LS_ERROR) << "Codec with invalid payload type: " << ToString();
    return false;
  }
  if (GetCodecType() != CODEC_VIDEO)
    return true;
  if (width <= 0 || height <= 0) {
    LOG(LS_ERROR) << "Codec with invalid dimensions: " << ToString();
    return false;
  }
  int min_bitrate = -1;
  int max_bitrate = -1;
  if (GetParam(kCodecParamMinBitrate, &min_bitrate) &&
      GetParam(kCodecParamMaxBitrate, &max_bitrate)) {
    if (max_bitrate < min_bitrate) {
      LOG(LS_ERROR) << "Codec with max < min bitrate: " << ToString();
      return false;
    }
  }
  return true;
}

std::string VideoCodec::ToString() const {
  // Absent (or unparsable) bitrates print as -1.
  int min_bitrate = -1;
  int max_bitrate = -1;
  int start_bitrate = -1;
  if (!GetParam(kCodecParamMinBitrate, &min_bitrate))
    min_bitrate = -1;
  if (!GetParam(kCodecParamMaxBitrate, &max_bitrate))
    max_bitrate = -1;
  if (!GetParam(kCodecParamStartBitrate, &start_bitrate))
    start_bitrate = -1;
  std::ostringstream os;
  os << "VideoCodec[" << id << ":" << name << ":" << width << ":" << height
     << ":" << framerate << ":" << preference << "]"
     << " br:" << min_bitrate << "-" << max_bitrate << " " << start_bitrate;
  return os.str();
}

bool VideoCodec::operator==(const VideoCodec& c) const {
  return width == c.width && height == c.height && framerate == c.framerate &&
         Codec::operator==(c);
}

DataCodec::DataCodec(int32_t id, const std::string& name, int32_t preference)
    : Codec(id, name, kDataClockrate, preference) {}

DataCodec::DataCodec() : Codec(0, "", kDataClockrate, 0) {}

std::string DataCodec::ToString() const {
  std::ostringstream os;
  os << "DataCodec[" << id << ":" << name << "]";
  return os.str();
}

bool CodecNamesEq(const std::string& name1, const std::string& name2) {
  return rtc::EqualsIgnoreCase(name1, name2);
}

bool HasNack(const VideoCodec& codec) {
  return codec.HasFeedbackParam(FeedbackParam(kRtcpFbParamNack, ""));
}

bool HasRemb(const VideoCodec& codec) {
  return codec.HasFeedbackParam(FeedbackParam(kRtcpFbParamRemb, ""));
}

}  // namespace cricket
