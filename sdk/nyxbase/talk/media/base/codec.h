#pragma once

// Codec descriptions: the one vocabulary in which engines, channels, the
// description factory and the SDP layer name payload types, their format
// parameters and their RTCP feedback.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace cricket {

typedef std::map<std::string, std::string> CodecParameterMap;

// One "rtcp-fb" value; equality ignores ASCII case in both texts.
class FeedbackParam {
 public:
  FeedbackParam() {}
  FeedbackParam(const std::string& id, const std::string& param)
      : id_(id), param_(param) {}
  explicit FeedbackParam(const std::string& id) : id_(id) {}

  bool operator==(const FeedbackParam& other) const;

  const std::string& id() const { return id_; }
  const std::string& param() const { return param_; }

 private:
  std::string id_;
  std::string param_;
};

// Insertion-ordered, without duplicates.
class FeedbackParams {
 public:
  bool operator==(const FeedbackParams& other) const;

  bool Has(const FeedbackParam& param) const;
  // Nothing for an empty id or an entry already listed.
  void Add(const FeedbackParam& param);
  // Keeps, in order, only the entries |from| holds too.
  void Intersect(const FeedbackParams& from);

  const std::vector<FeedbackParam>& params() const { return params_; }

 private:
  std::vector<FeedbackParam> params_;
};

struct Codec {
  int32_t id;
  std::string name;
  int32_t clockrate;
  int32_t preference;
  CodecParameterMap params;
  FeedbackParams feedback_params;

  Codec(int32_t id,
        const std::string& name,
        int32_t clockrate,
        int32_t preference);
  Codec();
  Codec(const Codec& c) = default;
  Codec& operator=(const Codec& c) = default;
  Codec(Codec&& c) = default;
  Codec& operator=(Codec&& c) = default;
  virtual ~Codec() {}

  // Static payload types (below 96) match by id, dynamic ones by name
  // ignoring case; |codec|'s id decides which.
  bool Matches(const Codec& codec) const;

  bool GetParam(const std::string& name, std::string* out) const;
  // Parsed the way an input stream extracts an int.
  bool GetParam(const std::string& name, int* out) const;
  void SetParam(const std::string& name, const std::string& value);
  void SetParam(const std::string& name, int value);

  bool HasFeedbackParam(const FeedbackParam& param) const;
  void AddFeedbackParam(const FeedbackParam& param);
  void IntersectFeedbackParams(const Codec& other);

  bool operator==(const Codec& c) const;
  bool operator!=(const Codec& c) const { return !(*this == c); }
};

struct AudioCodec : public Codec {
  int32_t bitrate;   // Bits per second; 0 is "any".
  int32_t channels;  // 0 and 1 are both mono.

  AudioCodec(int32_t id,
             const std::string& name,
             int32_t clockrate,
             int32_t bitrate,
             int32_t channels,
             int32_t preference);
  AudioCodec();
  AudioCodec(const AudioCodec& c) = default;
  AudioCodec& operator=(const AudioCodec& c) = default;
  AudioCodec(AudioCodec&& c) = default;
  AudioCodec& operator=(AudioCodec&& c) = default;

  bool Matches(const AudioCodec& codec) const;

  bool operator==(const AudioCodec& c) const;
  bool operator!=(const AudioCodec& c) const { return !(*this == c); }
};

struct VideoCodec : public Codec {
  int32_t width;
  int32_t height;
  int32_t framerate;

  enum CodecType {
    CODEC_VIDEO = 0,
    CODEC_RED = 1,
    CODEC_ULPFEC = 2,
    CODEC_RTX = 3,
  };

  VideoCodec(int32_t id,
             const std::string& name,
             int32_t width,
             int32_t height,
             int32_t framerate,
             int32_t preference);
  VideoCodec(int32_t id, const std::string& name);
  VideoCodec();
  VideoCodec(const VideoCodec& c) = default;
  VideoCodec& operator=(const VideoCodec& c) = default;
  VideoCodec(VideoCodec&& c) = default;
  VideoCodec& operator=(VideoCodec&& c) = default;

  static VideoCodec CreateRtxCodec(int32_t rtx_payload_type,
                                   int32_t associated_payload_type);

  CodecType GetCodecType() const;
  // Logs the reason at error severity when it answers false.
  bool ValidateCodecFormat() const;
  std::string ToString() const;

  bool operator==(const VideoCodec& c) const;
  bool operator!=(const VideoCodec& c) const { return !(*this == c); }
};

struct DataCodec : public Codec {
  DataCodec(int32_t id, const std::string& name, int32_t preference);
  DataCodec();
  DataCodec(const DataCodec& c) = default;
  DataCodec& operator=(const DataCodec& c) = default;
  DataCodec(DataCodec&& c) = default;
  DataCodec& operator=(DataCodec&& c) = default;

  std::string ToString() const;
};

bool CodecNamesEq(const std::string& name1, const std::string& name2);
bool HasNack(const VideoCodec& codec);
bool HasRemb(const VideoCodec& codec);

}  // namespace cricket
