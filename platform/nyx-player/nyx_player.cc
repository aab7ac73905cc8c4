// The player library of the RTSP client, over FFmpeg.
//
// play() opens and probes the input on the caller's thread, then one
// decode thread reads, decodes and hands out every picture (I420, planes
// packed) and the sound (16-bit PCM at the rate and channel count of the
// format set, else the stream's). Files are paced to their time stamps;
// network streams come paced. The end of the input is reported with
// kCodeEnd, a failure with kCodeError; a stop reports nothing.
// Time stamps handed out are 0: the receiver stamps on arrival.

#include <string.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "nyx/nyx_qvp2_player.h"

// C linkage keeps the names plain for lookup by name, and the visibility exports them even when
// the library is built with hidden symbols.
#define NYX_PLAYER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const int kCodeEnd = 1;
const int kCodeError = 2;
// How long opening a network input may take, and one read of it.
const int64_t kNetworkTimeoutUs = 5 * 1000 * 1000;

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(error, text, sizeof(text));
  return text;
}

// Decides both the open options and the pacing: an address with any other scheme gets no timeout
// and is paced like a file. An address shorter than the prefix simply does not match.
bool IsNetworkAddress(const std::string& address) {
  return address.compare(0, 7, "rtsp://") == 0 ||
         address.compare(0, 8, "rtsps://") == 0;
}

// Lets a stop end a blocking open or read.
int Interrupted(void* opaque) {
  // FFmpeg calls this repeatedly while it blocks; a nonzero result makes the blocked call fail.
  return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// Opens and probes |address|; null with |error| set on failure.
AVFormatContext* OpenInput(const std::string& address,
                           std::atomic<bool>* stop,
                           std::string* error) {
  // Allocated by hand, because the interrupt callback has to be in place before the open, which
  // may itself block.
  AVFormatContext* format = avformat_alloc_context();
  if (!format) {
    *error = "out of memory";
    return nullptr;
  }
  format->interrupt_callback.callback = &Interrupted;
  // The context keeps this pointer for its whole life, so the flag must outlive it.
  format->interrupt_callback.opaque = stop;
  AVDictionary* options = nullptr;
  if (IsNetworkAddress(address)) {
    // Interleaved over the control connection: nothing lost on the way.
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set_int(&options, "timeout", kNetworkTimeoutUs, 0);
  }
  int rv = avformat_open_input(&format, address.c_str(), nullptr, &options);
  // The open leaves the entries it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (rv < 0) {
    *error = "open failed: " + ErrorText(rv);
    return nullptr;  // avformat_open_input freed the context
  }
  rv = avformat_find_stream_info(format, nullptr);
  if (rv < 0) {
    *error = "probe failed: " + ErrorText(rv);
    // From a successful open on, the context belongs to this function, and after a successful
    // return to the caller, who closes it with avformat_close_input.
    avformat_close_input(&format);
    return nullptr;
  }
  return format;
}

// Returns null when the codec is unknown or does not open; play then goes on without that stream
// if the other one has a decoder.
AVCodecContext* OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec)
    return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context)
    return nullptr;
  // The stream's parameters carry set-up data that may not be repeated in the packets, so they are
  // copied before the decoder is opened.
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
      avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  context->pkt_timebase = stream->time_base;
  return context;
}

// The receiver's sound settings. The client changes them while the decode thread reads them for
// each frame, so callback() and format() hand out copies taken under the lock, and the data
// callback itself runs without it.
class AudioOutput : public IQvp2AudioOutput {
 public:
  void setDataCallback(const uint8_t&, Qvp2AudioDataCallback cb) override {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = cb;
  }
  void setFormat(const vexo::nyx::AudioCodecInst* format) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // 0 stands for the stream's own value, which HandAudio fills in; a null format puts both back
    // to that.
    rate_ = format && format->plfreq > 0 ? format->plfreq : 0;
    channels_ = format && format->channels > 0 ? format->channels : 0;
  }
  void setEnabled(bool enabled) override { enabled_ = enabled; }

  Qvp2AudioDataCallback callback() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A disabled output looks like one without a callback, so the decode thread needs a single
    // test for both.
    return enabled_ ? callback_ : Qvp2AudioDataCallback();
  }
  void format(int* rate, int* channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    *rate = rate_;
    *channels = channels_;
  }

 private:
  std::mutex mutex_;
  Qvp2AudioDataCallback callback_;
  int rate_ = 0;
  int channels_ = 0;
  // Sound is on from the start, while the picture output stays off until it is enabled.
  std::atomic<bool> enabled_{true};
};

// The picture counterpart of AudioOutput, with the same copy under the lock; the format request is
// ignored.
class VideoOutput : public IQvp2VideoOutput {
 public:
  void setDataCallback(const uint8_t&, Qvp2VideoDataCallback cb) override {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = cb;
  }
  // Only I420 (4) is handed out.
  void setFormat(int) override {}
  void setEnabled(bool enabled) override { enabled_ = enabled; }

  Qvp2VideoDataCallback callback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_ ? callback_ : Qvp2VideoDataCallback();
  }

 private:
  std::mutex mutex_;
  Qvp2VideoDataCallback callback_;
  std::atomic<bool> enabled_{false};
};

// Runs one input at a time. play prepares the FFmpeg contexts and starts the decode thread, which
// then uses them without a lock; stopPlaying sets stop_, joins the thread and only then frees
// them.
class Player : public IQvp2Player {
 public:
  Player() { memset(&info_, 0, sizeof(info_)); }
  ~Player() override { stopPlaying(); }

  int version() override { return 1; }

  bool play(const std::string& address) override {
    // A previous run has to be joined and its contexts freed before the members are filled again.
    stopPlaying();
    // Cleared before the open, because the interrupt callback reads this flag and would end the
    // open at once if it were still set.
    stop_ = false;
    std::string error;
    // The context and decoders stay in locals until nothing can fail any more, so a failed play
    // leaves no half-filled members behind.
    AVFormatContext* format = OpenInput(address, &stop_, &error);
    if (!format)
      return false;
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1,
                                          nullptr, 0);
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1,
                                          nullptr, 0);
    AVCodecContext* video_decoder =
        video >= 0 ? OpenDecoder(format->streams[video]) : nullptr;
    AVCodecContext* audio_decoder =
        audio >= 0 ? OpenDecoder(format->streams[audio]) : nullptr;
    // One working decoder is enough. Here both are null, so only the input needs closing.
    if (!video_decoder && !audio_decoder) {
      avformat_close_input(&format);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(info_mutex_);
      memset(&info_, 0, sizeof(info_));
      if (video_decoder) {
        info_.width = video_decoder->width;
        info_.height = video_decoder->height;
      }
      // The duration counts microseconds, so dividing by 1000 gives milliseconds: 12500000 becomes
      // 12500. An unknown duration is negative and is given as 0.
      info_.totalTime =
          format->duration > 0 ? format->duration / (AV_TIME_BASE / 1000) : 0;
    }
    paced_ = !IsNetworkAddress(address);
    format_ = format;
    // A stream whose decoder did not open gets -1 too, which matches no packet, so Run passes over
    // its packets.
    video_index_ = video_decoder ? video : -1;
    audio_index_ = audio_decoder ? audio : -1;
    video_decoder_ = video_decoder;
    audio_decoder_ = audio_decoder;
    // Started last, since Run reads the members set above without a lock.
    thread_ = std::thread(&Player::Run, this);
    return true;
  }

  bool pause() override { return false; }
  bool resume() override { return false; }
  bool seek(int64_t) override { return false; }

  void stopPlaying() override {
    // Two stops at once take turns, so the thread is joined and the contexts are freed only once.
    std::lock_guard<std::mutex> lock(stop_mutex_);
    // Set before the join: it ends a blocking read through Interrupted, the pacing sleep and the
    // decode loops.
    stop_ = true;
    if (!thread_.joinable())
      return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      // Called from a callback: the thread ends after it returns, and the
      // next stop or the destructor joins it.
      return;
    }
    thread_.join();
    // Only after the join, because the decode thread uses these contexts until it ends.
    Close();
  }

  bool isPlaying() override { return thread_.joinable() && !stop_; }
  void setVolume(int) override {}
  const Qvp2PlayingInfo* getPlayingInfo() override {
    std::lock_guard<std::mutex> lock(info_mutex_);
    // The caller gets a pointer to a copy that the decode thread does not touch; the next call
    // overwrites it.
    info_copy_ = info_;
    return &info_copy_;
  }
  int getVolume() override { return 100; }
  void setContext(void* context) override { context_ = context; }
  void setResultCallback(Qvp2ResultCallback cb) override {
    std::lock_guard<std::mutex> lock(callback_mutex_);
    result_ = cb;
  }
  void setEventCallback(Qvp2EventCallback cb) override {
    std::lock_guard<std::mutex> lock(callback_mutex_);
    event_ = cb;
  }
  IQvp2AudioOutput* audioOutput() override { return &audio_; }
  IQvp2VideoOutput* videoOutput() override { return &video_; }
  bool setOption(const std::string&, const std::string&) override {
    return false;
  }

 private:
  // The FFmpeg free functions used here accept null, so a missing decoder or an unused scaler
  // needs no test. sws_freeContext takes the pointer by value, hence the explicit reset.
  void Close() {
    avcodec_free_context(&video_decoder_);
    avcodec_free_context(&audio_decoder_);
    avformat_close_input(&format_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    swr_free(&resampler_);
    resampler_rate_ = resampler_channels_ = 0;
  }

  void Run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The zero point of the pacing: the first picture with a time stamp is due at this moment and
    // later ones relative to it.
    start_ = std::chrono::steady_clock::now();
    first_pts_ = AV_NOPTS_VALUE;
    int code = kCodeEnd;
    std::string message = "end of stream";
    while (!stop_) {
      const int rv = av_read_frame(format_, packet);
      if (rv == AVERROR_EOF) {
        // Decoders can hold back pictures and sound, so both are emptied before the end is
        // reported.
        Drain(video_decoder_, frame, true);
        Drain(audio_decoder_, frame, false);
        break;
      }
      if (rv < 0) {
        code = kCodeError;
        message = "read failed: " + ErrorText(rv);
        break;
      }
      if (packet->stream_index == video_index_)
        Decode(video_decoder_, packet, frame, true);
      else if (packet->stream_index == audio_index_)
        Decode(audio_decoder_, packet, frame, false);
      // Each packet read holds a reference to its data, also one from a stream that is not played.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    // A stop during a read makes the read fail, so the error noted above may only be the stop
    // itself; nothing is reported then.
    if (stop_)
      return;
    Qvp2ResultCallback result;
    {
      std::lock_guard<std::mutex> lock(callback_mutex_);
      // Copied so that the callback runs without the lock and may set a new result callback
      // itself.
      result = result_;
    }
    if (result)
      result(context_, code, message);
  }

  void Decode(AVCodecContext* decoder,
              AVPacket* packet,
              AVFrame* frame,
              bool is_video) {
    if (avcodec_send_packet(decoder, packet) < 0)
      return;  // a broken packet: the next key frame recovers
    // Fetching every finished frame after each packet keeps the decoder ready to accept the next
    // one.
    Receive(decoder, frame, is_video);
  }

  void Drain(AVCodecContext* decoder, AVFrame* frame, bool is_video) {
    // A null packet tells the decoder that no more input comes, and it then gives out what it held
    // back.
    if (!decoder || avcodec_send_packet(decoder, nullptr) < 0)
      return;
    Receive(decoder, frame, is_video);
  }

  void Receive(AVCodecContext* decoder, AVFrame* frame, bool is_video) {
    // A nonzero result ends the loop: normally the decoder wants another packet or, when draining,
    // has nothing left.
    while (!stop_ && avcodec_receive_frame(decoder, frame) == 0) {
      if (is_video) {
        Pace(frame, format_->streams[video_index_]->time_base);
        HandVideo(frame);
      } else {
        HandAudio(frame);
      }
      av_frame_unref(frame);
    }
  }

  // Holds a file's picture until its time; a network stream is not held.
  void Pace(const AVFrame* frame, AVRational time_base) {
    if (!paced_ || frame->best_effort_timestamp == AV_NOPTS_VALUE)
      return;
    const int64_t pts = frame->best_effort_timestamp;
    if (first_pts_ == AV_NOPTS_VALUE)
      first_pts_ = pts;
    // In a time base of 1/90000, with a first stamp of 9000, a picture stamped 99000 is 90000
    // ticks later and so due 1000000 microseconds after the start.
    const int64_t due_us =
        av_rescale_q(pts - first_pts_, time_base, AVRational{1, 1000000});
    const auto due = start_ + std::chrono::microseconds(due_us);
    while (!stop_ && std::chrono::steady_clock::now() < due) {
      const auto left = due - std::chrono::steady_clock::now();
      // Sleeps at most 20 ms at a time, so a stop is noticed soon even when the next picture is
      // far off.
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(
              left, std::chrono::milliseconds(20)));
    }
  }

  void HandVideo(const AVFrame* frame) {
    // Asked for anew with every picture, so a changed callback or enable switch takes effect from
    // the next one; without a receiver the conversion is skipped.
    Qvp2VideoDataCallback callback = video_.callback();
    if (!callback || frame->width <= 0 || frame->height <= 0)
      return;
    const int w = frame->width;
    const int h = frame->height;
    // Alignment 1 leaves no padding between rows: 640x480 takes 307200 bytes of luma and twice
    // 76800 of chroma, 460800 in all.
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, w, h, 1);
    if (size <= 0)
      return;
    picture_.resize(static_cast<size_t>(size));
    uint8_t* planes[4];
    int pitches[4];
    // Points the three planes into the buffer. This has to follow the resize, which may move the
    // buffer.
    av_image_fill_arrays(planes, pitches, picture_.data(), AV_PIX_FMT_YUV420P,
                         w, h, 1);
    // Both formats have the same plane layout, so the rows are copied as they are, without the
    // padding the decoder may have added.
    if (frame->format == AV_PIX_FMT_YUV420P ||
        frame->format == AV_PIX_FMT_YUVJ420P) {
      av_image_copy(planes, pitches, const_cast<const uint8_t**>(frame->data),
                    frame->linesize, AV_PIX_FMT_YUV420P, w, h);
    } else {
      // Returns the same scaler while size and format stay the same; otherwise it frees the old
      // one and makes a new one, so the result must replace scaler_.
      scaler_ = sws_getCachedContext(
          scaler_, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
          AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!scaler_)
        return;
      sws_scale(scaler_, frame->data, frame->linesize, 0, h, planes, pitches);
    }
    {
      std::lock_guard<std::mutex> lock(info_mutex_);
      // Taken from the picture, as the size can change in mid-stream.
      info_.width = w;
      info_.height = h;
      if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        info_.currentTime = av_rescale_q(
            frame->best_effort_timestamp,
            format_->streams[video_index_]->time_base, AVRational{1, 1000});
      }
    }
    // Runs on the decode thread, so a slow receiver holds up reading. The buffer is reused for the
    // next picture, and a receiver that wants to keep the picture must copy it.
    callback(0, picture_.data(), static_cast<uint32_t>(size),
             static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0,
             frame->key_frame != 0, 0, nullptr);
  }

  void HandAudio(const AVFrame* frame) {
    Qvp2AudioDataCallback callback = audio_.callback();
    if (!callback || frame->nb_samples <= 0)
      return;
    int rate = 0;
    int channels = 0;
    audio_.format(&rate, &channels);
    // Whatever the receiver left open follows the frame: with rate 8000 set and no channel count,
    // a 48000 Hz stereo frame becomes 8000 Hz stereo.
    if (rate <= 0)
      rate = frame->sample_rate;
    if (channels <= 0)
      channels = frame->ch_layout.nb_channels;
    // The resampler is kept from frame to frame, because it carries samples over between them, and
    // is rebuilt when the output rate or channel count changes.
    if (!resampler_ || rate != resampler_rate_ ||
        channels != resampler_channels_) {
      swr_free(&resampler_);
      AVChannelLayout out_layout;
      av_channel_layout_default(&out_layout, channels);
      AVChannelLayout in_layout;
      // Some streams give only a number of channels; the usual layout for that number is then
      // assumed.
      if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in_layout, frame->ch_layout.nb_channels);
      else
        av_channel_layout_copy(&in_layout, &frame->ch_layout);
      const int rv = swr_alloc_set_opts2(
          &resampler_, &out_layout, AV_SAMPLE_FMT_S16, rate, &in_layout,
          static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
          nullptr);
      av_channel_layout_uninit(&in_layout);
      av_channel_layout_uninit(&out_layout);
      if (rv < 0 || swr_init(resampler_) < 0) {
        // Leaves resampler_ null, so the next frame tries again and this one is dropped.
        swr_free(&resampler_);
        return;
      }
      resampler_rate_ = rate;
      resampler_channels_ = channels;
    }
    // An upper bound that includes samples still held in the resampler, used to size the buffer.
    const int out_samples =
        swr_get_out_samples(resampler_, frame->nb_samples);
    if (out_samples <= 0)
      return;
    // Two bytes for each 16-bit sample, channels interleaved: 1024 stereo samples need 4096 bytes.
    sound_.resize(static_cast<size_t>(out_samples) * channels * 2);
    uint8_t* out = sound_.data();
    const int converted =
        swr_convert(resampler_, &out, out_samples,
                    const_cast<const uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    // 0 means the resampler kept the input for later, a negative value that it failed; neither
    // gives anything to hand out.
    if (converted <= 0)
      return;
    // The size comes from the samples really converted, which can be fewer than the buffer holds.
    callback(0, sound_.data(), static_cast<uint32_t>(converted * channels * 2),
             static_cast<uint32_t>(rate), static_cast<uint32_t>(channels),
             nullptr);
  }

  std::mutex stop_mutex_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards info_ and info_copy_, which the decode thread and the client share.
  std::mutex info_mutex_;
  Qvp2PlayingInfo info_;
  Qvp2PlayingInfo info_copy_;
  std::mutex callback_mutex_;
  Qvp2ResultCallback result_;
  Qvp2EventCallback event_;
  // Handed back unchanged with the result callback. The decode thread reads it without a lock, so
  // it is to be set before play.
  void* context_ = nullptr;
  AudioOutput audio_;
  VideoOutput video_;
  // The decode thread's, between play and the join.
  bool paced_ = false;
  AVFormatContext* format_ = nullptr;
  int video_index_ = -1;
  int audio_index_ = -1;
  AVCodecContext* video_decoder_ = nullptr;
  AVCodecContext* audio_decoder_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resampler_rate_ = 0;
  int resampler_channels_ = 0;
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> sound_;
  std::chrono::steady_clock::time_point start_;
  int64_t first_pts_ = AV_NOPTS_VALUE;
};

}  // namespace

// The caller owns the new player and gives it back through DestroyPlayerObj.
NYX_PLAYER_EXPORT int CreatePlayerObj(IQvp2Player** player) {
  if (!player)
    return -1;
  *player = new Player();
  return 0;
}

// Deleting here keeps allocation and release in the same library. The destructor stops a running
// player first, and null is accepted.
NYX_PLAYER_EXPORT void DestroyPlayerObj(IQvp2Player* player) {
  delete player;
}

// Describes an input without playing it. On entry *length is the size of the buffer, on return the
// length of the text without its terminator. When the input cannot be opened, the text holds the
// error and the result is -1.
NYX_PLAYER_EXPORT int GetFilePlayingInfo(const char* address,
                                         char* text,
                                         int* length) {
  if (!address || !text || !length || *length <= 0)
    return -1;
  // Never set, so nothing interrupts this open; OpenInput needs a flag that lives until the
  // context is closed.
  std::atomic<bool> stop(false);
  std::string error;
  AVFormatContext* format = OpenInput(address, &stop, &error);
  std::string description;
  if (!format) {
    description = error;
  } else {
    // A stream could read "format=rtsp duration_ms=0 video=h264 1280x720 audio=aac 48000Hz/2".
    description = std::string("format=") + format->iformat->name +
                  " duration_ms=" +
                  std::to_string(format->duration > 0
                                     ? format->duration / (AV_TIME_BASE / 1000)
                                     : 0);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVCodecParameters* p = format->streams[i]->codecpar;
      description += std::string(" ") + av_get_media_type_string(p->codec_type) +
                     "=" + avcodec_get_name(p->codec_id);
      if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
        description +=
            " " + std::to_string(p->width) + "x" + std::to_string(p->height);
      } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
        description += " " + std::to_string(p->sample_rate) + "Hz/" +
                       std::to_string(p->ch_layout.nb_channels);
      }
    }
    avformat_close_input(&format);
  }
  // Leaves room for the terminator: a buffer of 16 bytes gets at most 15 bytes of text, and a
  // longer description is cut.
  const int n = std::min<int>(*length - 1, static_cast<int>(description.size()));
  memcpy(text, description.data(), static_cast<size_t>(n));
  text[n] = 0;
  *length = n;
  // Closing the input has set format to null, so success shows in the empty error text, which
  // OpenInput fills whenever it fails.
  return format || error.empty() ? 0 : -1;
}
