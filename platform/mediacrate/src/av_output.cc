/*
 * Muxes at most one video and one sound stream of a recording into an MP4 file or an FLV push. Add
 * picks the first stream of each medium that can be carried and, where needed, turns its video
 * into H.264 first; Take holds media back until it is known which streams the output has; Start
 * then opens the muxer, and Write stamps everything relative to one base time. Sound is encoded
 * from PCM to AAC on a running sample count. An error latches failed_, after which media is
 * ignored. Finish drains the encoders and writes the trailer. No method here takes a lock, so
 * callers must serialise their calls.
 */
#include "av_output.h"

#include <string.h>

#include <algorithm>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include "kvf_log.h"
#include "video_transcoder.h"

namespace mediacrate {
namespace {

constexpr int kSampleRate = 16000;
// Stamps become sample positions by this factor, 16 here; a rate that is no multiple of 1000 would
// be rounded and the sound would drift.
constexpr int kSamplesPerMs = kSampleRate / 1000;
// A gap in the sound longer than this is filled with silence, so that the
// sound stays with the picture across a pause.
constexpr int64_t kMaxAudioGapSamples = kSampleRate / 2;
// Before the first key frame only this much sound is kept.
constexpr uint32_t kAudioBeforeKeyMs = 2000;

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(error, text, sizeof(text));
  return text;
}

// Takes only a whole decimal number from 0 to 65535; a missing key, trailing characters or a value
// out of range gives |fallback|.
int ParamInt(const std::map<std::string, std::string>& params,
             const char* key,
             int fallback) {
  auto it = params.find(key);
  if (it == params.end())
    return fallback;
  char* end = nullptr;
  const long v = strtol(it->second.c_str(), &end, 10);
  return (end && *end == 0 && v >= 0 && v <= 0xffff) ? static_cast<int>(v)
                                                     : fallback;
}

// The SPS and PPS units of an Annex B frame, with their start codes.
std::string ParameterSets(const std::string& frame) {
  std::string out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(frame.data());
  const size_t n = frame.size();
  size_t i = 0;
  // Returns where the next start code begins and puts its length in |code|; |n| when there is
  // none. Scanning forward meets a four-byte code at its first zero, so that zero is not counted
  // into the unit before it.
  auto next_start = [&](size_t from, size_t* code) -> size_t {
    for (size_t j = from; j + 3 <= n; ++j) {
      if (p[j] == 0 && p[j + 1] == 0 && p[j + 2] == 1) {
        *code = 3;
        return j;
      }
      if (j + 4 <= n && p[j] == 0 && p[j + 1] == 0 && p[j + 2] == 0 &&
          p[j + 3] == 1) {
        *code = 4;
        return j;
      }
    }
    return n;
  };
  size_t code = 0;
  i = next_start(0, &code);
  // Each unit runs from behind its start code to the next one. In 00 00 01 67 AA 00 00 00 01 68 BB
  // the first unit is bytes 3 and 4 (0x67 & 0x1f = 7, an SPS), the second bytes 9 and 10 (type 8,
  // a PPS).
  while (i < n) {
    const size_t unit = i + code;
    size_t next_code = 0;
    const size_t end = next_start(unit, &next_code);
    if (unit < end) {
      const int type = p[unit] & 0x1f;
      if (type == 7 || type == 8) {
        out.append("\x00\x00\x00\x01", 4);
        out.append(reinterpret_cast<const char*>(p + unit), end - unit);
      }
    }
    i = end;
    code = next_code;
  }
  return out;
}

// Looks for four-byte start codes only, which is enough for the output of ParameterSets: it writes
// that form whatever the frame used.
bool HasSps(const std::string& sets) {
  for (size_t i = 0; i + 4 < sets.size(); ++i) {
    if (sets.compare(i, 4, std::string("\x00\x00\x00\x01", 4)) == 0 &&
        (sets[i + 4] & 0x1f) == 7)
      return true;
  }
  return false;
}

}  // namespace

AvOutput::AvOutput(const std::string& destination, bool url)
    : destination_(destination), url_(url) {}

AvOutput::~AvOutput() {
  // An output dropped without Finish still gets its trailer; the result is lost except for the
  // log.
  if (!finished_)
    Finish();
}

void AvOutput::Add(const KvfRecord& record) {
  if (record.kind != KvfRecord::kMedia || failed_ || finished_)
    return;
  const bool video = record.type == 2;
  std::string& chosen = video ? video_id_ : audio_id_;
  if (chosen.empty()) {
    // A refused stream is remembered by name, so its warning is logged once and not for every
    // frame. The place stays open for another stream of the same medium.
    if (std::find(refused_.begin(), refused_.end(), record.name) !=
        refused_.end())
      return;
    std::map<std::string, std::string> params;
    IKvfFile::string2params(record.text, &params);
    // Without a "codec" the value is -1, which refuses a sound stream. A missing "rate" or "ch"
    // counts as 16000 and 1, the one format the sound path takes.
    const int codec = ParamInt(params, "codec", -1);
    const bool carried =
        video ? codec == 1 || CanDecodeVideo(codec)
              : (codec == 0 && ParamInt(params, "rate", 16000) == kSampleRate &&
                 ParamInt(params, "ch", 1) == 1);
    if (!carried) {
      LogWarning("stream " + record.name + " (" + record.text +
                 ") is not carried into " + destination_);
      refused_.push_back(record.name);
      return;
    }
    if (video && codec != 1) {
      transcoder_.reset(new VideoTranscoder(codec, record.name));
      if (!transcoder_->ok()) {
        LogWarning("stream " + record.name + " (" + record.text +
                   ") cannot be decoded for " + destination_);
        transcoder_.reset();
        refused_.push_back(record.name);
        return;
      }
      LogInfo("stream " + record.name + " (" + record.text +
              ") is encoded as H.264 for " + destination_);
    }
    chosen = record.name;
  }
  if (record.name != chosen)
    return;
  if (video && transcoder_) {
    // Set before the transcoder has returned anything: it may hold frames back, and meanwhile the
    // sound must not be taken for a lone medium and started without a picture.
    saw_video_ = true;
    std::vector<KvfRecord> encoded;
    transcoder_->Add(record, &encoded);
    for (const KvfRecord& frame : encoded)
      Take(frame);
    return;
  }
  Take(record);
}

void AvOutput::Take(const KvfRecord& record) {
  if (failed_)
    return;
  const bool video = record.type == 2;
  Media media{video, record.stampMs, false, record.data};
  if (video) {
    saw_video_ = true;
    std::map<std::string, std::string> params;
    IKvfFile::string2params(record.text, &params);
    media.key = ParamInt(params, "key", 0) == 1;
    if (!have_key_) {
      if (!media.key)
        return;
      // A decoder needs the SPS before anything else, and the muxer gets it as extradata before
      // the header, so a key frame without one cannot open the output.
      const std::string sets = ParameterSets(record.data);
      if (!HasSps(sets))
        return;
      parameter_sets_ = sets;
      width_ = ParamInt(params, "w", 0);
      height_ = ParamInt(params, "h", 0);
      have_key_ = true;
      // The output begins at the key frame: earlier sound goes.
      pending_.clear();
    }
  } else if (media.data.size() & 1) {
    // Half a sample cannot be placed; the frame is damaged.
    return;
  }

  if (started_) {
    Write(media);
    return;
  }
  pending_.push_back(std::move(media));
  if (!have_key_) {
    // Trimming waits for video to show up, since until then the sound may turn out to be the whole
    // output. With sound from 5000 to 7020 the span is 2020 ms, and the front is dropped until it
    // is at most 2000.
    while (pending_.size() > 1 &&
           pending_.back().stamp - pending_.front().stamp > kAudioBeforeKeyMs &&
           saw_video_)
      pending_.pop_front();
  }
  const uint32_t span = pending_.back().stamp - pending_.front().stamp;
  bool audio_after_key = false;
  for (const Media& m : pending_)
    audio_after_key |= !m.video;
  // Three ways to begin: picture and sound are both there, the picture has waited long enough
  // alone, or the sound has and no video was seen. Video seen without a usable key frame keeps the
  // sound waiting, at the latest until Finish.
  if ((have_key_ && audio_after_key) ||
      (have_key_ && span >= kLoneMediumWaitMs) ||
      (!saw_video_ && span >= kLoneMediumWaitMs)) {
    Start();
  }
}

bool AvOutput::Start() {
  // Set before anything can fail, so that a failed start is not tried again by Take or Finish.
  started_ = true;
  bool with_video = have_key_;
  bool with_audio = false;
  for (const Media& m : pending_)
    with_audio |= !m.video;
  // A lone medium that waited: the other one, arriving later, is not added.
  if (!with_audio && !with_video)
    return false;
  // A placeholder that is not empty keeps Add from choosing a stream for this medium later; the
  // muxer cannot gain a stream once the header is written.
  if (!with_audio)
    audio_id_ = "\x01(none)";
  if (!with_video)
    video_id_ = "\x01(none)";

  int rv = avformat_alloc_output_context2(&format_, nullptr,
                                          url_ ? "flv" : "mp4",
                                          destination_.c_str());
  if (rv < 0 || !format_) {
    Fail("output", rv);
    return false;
  }
  if (with_video) {
    video_stream_ = avformat_new_stream(format_, nullptr);
    AVCodecParameters* par = video_stream_->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = width_;
    par->height = height_;
    // Allocated with av_mallocz because the codec parameters own it and free it with the format
    // context; the zeroed padding is what libavcodec's readers expect behind the data.
    par->extradata = static_cast<uint8_t*>(
        av_mallocz(parameter_sets_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(par->extradata, parameter_sets_.data(), parameter_sets_.size());
    par->extradata_size = static_cast<int>(parameter_sets_.size());
    video_stream_->time_base = AVRational{1, 1000};
  }
  if (with_audio) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    encoder_ = aac ? avcodec_alloc_context3(aac) : nullptr;
    if (!encoder_) {
      Fail("no AAC encoder", AVERROR_ENCODER_NOT_FOUND);
      return false;
    }
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = kSampleRate;
    av_channel_layout_default(&encoder_->ch_layout, 1);
    encoder_->bit_rate = 32000;
    encoder_->time_base = AVRational{1, kSampleRate};
    // MP4 and FLV carry the AAC configuration in the header, not in the packets. The flag has to
    // be set before avcodec_open2, which produces the extradata that is copied to the stream
    // below.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
      encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rv = avcodec_open2(encoder_, aac, nullptr);
    if (rv < 0) {
      Fail("AAC encoder", rv);
      return false;
    }
    audio_stream_ = avformat_new_stream(format_, nullptr);
    avcodec_parameters_from_context(audio_stream_->codecpar, encoder_);
    audio_stream_->time_base = AVRational{1, kSampleRate};
    frame_ = av_frame_alloc();
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = kSampleRate;
    av_channel_layout_default(&frame_->ch_layout, 1);
    frame_->nb_samples = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    if (av_frame_get_buffer(frame_, 0) < 0) {
      Fail("audio frame", AVERROR(ENOMEM));
      return false;
    }
  }
  packet_ = av_packet_alloc();
  if (!(format_->oformat->flags & AVFMT_NOFILE)) {
    AVDictionary* options = nullptr;
    // A push whose server stops answering must not hold stop forever.
    av_dict_set(&options, "rw_timeout", "5000000", 0);
    // The timeout is in microseconds, so 5 s. avio_open2 leaves options it did not use in the
    // dictionary, which is therefore freed on success and failure alike.
    rv = avio_open2(&format_->pb, destination_.c_str(), AVIO_FLAG_WRITE,
                    nullptr, &options);
    av_dict_free(&options);
    if (rv < 0) {
      Fail("open", rv);
      return false;
    }
  }
  // The muxer may replace the streams' time bases here, which is why packets are rescaled to the
  // stream's own base when written.
  rv = avformat_write_header(format_, nullptr);
  if (rv < 0) {
    Fail("header", rv);
    return false;
  }
  LogInfo("transfer started: " + destination_ +
          (with_video ? " video " + video_id_ : std::string()) +
          (with_audio ? " audio " + audio_id_ : std::string()));
  // The earliest held medium becomes time 0 for both streams. With video that is the key frame, as
  // Take cleared everything before it.
  base_ = pending_.front().stamp;
  std::deque<Media> pending;
  pending.swap(pending_);
  for (const Media& m : pending)
    Write(m);
  return !failed_;
}

void AvOutput::Write(const Media& media) {
  if (failed_)
    return;
  if (media.video)
    WriteVideo(media);
  else
    WriteAudio(media);
  // The muxer's output buffer would otherwise hold the file's media until
  // it is closed: a recording followed by an MP4 shows it growing.
  if (!failed_ && media.stamp - last_flush_ >= kFlushEveryMs) {
    last_flush_ = media.stamp;
    avio_flush(format_->pb);
  }
}

void AvOutput::WriteVideo(const Media& media) {
  if (!video_stream_)
    return;
  // A stamp before the base counts as 0. After a frame at 40 ms, another at 40 is written at 41,
  // and one at 41 then at 42.
  int64_t ms = media.stamp >= base_ ? media.stamp - base_ : 0;
  // Frames that arrived within one millisecond still need rising times.
  if (ms <= last_video_ms_)
    ms = last_video_ms_ + 1;
  last_video_ms_ = ms;
  if (av_new_packet(packet_, static_cast<int>(media.data.size())) < 0) {
    Fail("video packet", AVERROR(ENOMEM));
    return;
  }
  memcpy(packet_->data, media.data.data(), media.data.size());
  // Equal times hold only for frames that arrive in decoding order without B-frames.
  packet_->pts = packet_->dts = ms;
  packet_->duration = 0;
  if (media.key)
    packet_->flags |= AV_PKT_FLAG_KEY;
  packet_->stream_index = video_stream_->index;
  av_packet_rescale_ts(packet_, AVRational{1, 1000}, video_stream_->time_base);
  // Takes over the packet's data even when it fails and leaves the packet blank, ready for the
  // next use.
  const int rv = av_interleaved_write_frame(format_, packet_);
  av_packet_unref(packet_);
  if (rv < 0)
    Fail("video write", rv);
}

void AvOutput::WriteAudio(const Media& media) {
  if (!audio_stream_ || (media.data.size() & 1))
    return;
  const size_t count = media.data.size() / 2;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(media.data.data());
  // The frame's samples end about when it arrived.
  const int64_t arrived =
      (media.stamp >= base_ ? int64_t(media.stamp - base_) : 0) * kSamplesPerMs;
  // With the base at 1000, a 640-byte chunk stamped 1020 has 320 samples and arrived at sample
  // 320, so it starts at 0.
  const int64_t starts = std::max<int64_t>(0, arrived - int64_t(count));
  if (next_sample_ < 0)
    next_sample_ = starts;
  const int64_t queued_end = next_sample_ + int64_t(samples_.size());
  // Smaller gaps and overlaps are taken as jitter: the samples simply join the queue. If the queue
  // ends at 320 and a 320-sample chunk comes 1000 ms after the base, it starts at 15680; the gap
  // of 15360 exceeds 8000 and is filled.
  if (starts - queued_end > kMaxAudioGapSamples)
    samples_.resize(samples_.size() + size_t(starts - queued_end), 0.0f);
  samples_.reserve(samples_.size() + count);
  for (size_t i = 0; i < count; ++i) {
    // Put together from bytes, low one first, so the host's byte order and alignment do not
    // matter; 00 80 gives -32768 and thus -1.0.
    const int16_t s = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    samples_.push_back(s / 32768.0f);
  }
  EncodeAudio(false);
}

// Encodes whole frames and leaves the rest queued; |flush| also sends the short rest and drains
// the encoder. next_sample_ is the position of samples_[0] throughout: of 1280 queued samples a
// 1024-sample frame leaves 256, and next_sample_ moves on by 1024.
void AvOutput::EncodeAudio(bool flush) {
  const size_t frame_samples = static_cast<size_t>(frame_->nb_samples);
  size_t used = 0;
  while (!failed_ && (samples_.size() - used >= frame_samples ||
                      (flush && used < samples_.size()))) {
    // The encoder may still hold a reference to the previous frame's buffer; writing into it would
    // change sound already handed over.
    if (av_frame_make_writable(frame_) < 0) {
      Fail("audio frame", AVERROR(ENOMEM));
      return;
    }
    float* out = reinterpret_cast<float*>(frame_->data[0]);
    const size_t n = std::min(frame_samples, samples_.size() - used);
    memcpy(out, samples_.data() + used, n * sizeof(float));
    // A last short frame is filled with silence.
    std::fill(out + n, out + frame_samples, 0.0f);
    frame_->pts = next_sample_ + int64_t(used);
    used += n;
    int rv = avcodec_send_frame(encoder_, frame_);
    while (rv >= 0) {
      rv = avcodec_receive_packet(encoder_, packet_);
      if (rv < 0)
        break;
      packet_->stream_index = audio_stream_->index;
      av_packet_rescale_ts(packet_, encoder_->time_base,
                           audio_stream_->time_base);
      rv = av_interleaved_write_frame(format_, packet_);
      av_packet_unref(packet_);
      if (rv < 0) {
        Fail("audio write", rv);
        return;
      }
    }
  }
  samples_.erase(samples_.begin(), samples_.begin() + used);
  next_sample_ += int64_t(used);
  if (flush && !failed_) {
    // A null frame ends the encoder's input and releases the packets it held back. It takes no
    // more frames afterwards, so only Finish may flush.
    avcodec_send_frame(encoder_, nullptr);
    while (avcodec_receive_packet(encoder_, packet_) >= 0) {
      packet_->stream_index = audio_stream_->index;
      av_packet_rescale_ts(packet_, encoder_->time_base,
                           audio_stream_->time_base);
      const int rv = av_interleaved_write_frame(format_, packet_);
      av_packet_unref(packet_);
      if (rv < 0) {
        Fail("audio write", rv);
        return;
      }
    }
  }
}

bool AvOutput::Finish() {
  if (finished_)
    return !failed_ && started_;
  // The order matters: the transcoder's last frames may include the first key frame, then a clip
  // too short to have started is opened, and only then can the sound be drained and the trailer
  // written.
  if (transcoder_ && !failed_) {
    std::vector<KvfRecord> encoded;
    transcoder_->Finish(&encoded);
    for (const KvfRecord& frame : encoded)
      Take(frame);
  }
  if (!started_ && !failed_ && !pending_.empty())
    Start();
  bool ok = started_ && !failed_ && format_;
  if (ok && encoder_)
    EncodeAudio(true);
  // failed_ is checked again because draining the sound may have failed just now.
  if (ok && !failed_) {
    const int rv = av_write_trailer(format_);
    if (rv < 0)
      Fail("trailer", rv);
  }
  ok = ok && !failed_;
  if (!started_)
    LogWarning("no media to write into " + destination_);
  Close();
  finished_ = true;
  return ok;
}

// Logs the first error only, as later ones mostly follow from it. Nothing is freed here; that is
// left to Close, through Finish.
void AvOutput::Fail(const std::string& what, int error) {
  if (!failed_)
    LogError("transfer to " + destination_ + " failed: " + what + ": " +
             ErrorText(error));
  failed_ = true;
}

void AvOutput::Close() {
  // Freeing the format context does not close its I/O, so that goes first. The stream pointers
  // belong to the context and are invalid afterwards; finished_ keeps Add from reaching them. The
  // other calls accept null, so a start that failed halfway can be closed too.
  if (format_ && format_->pb && !(format_->oformat->flags & AVFMT_NOFILE))
    avio_closep(&format_->pb);
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&encoder_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

}  // namespace mediacrate
