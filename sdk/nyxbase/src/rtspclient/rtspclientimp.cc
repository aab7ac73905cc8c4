#include "src/rtspclient/rtspclientimp.h"

#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_fourcc.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/rtspclient/recbox_log.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

const int kResultOk = 0;
const int kResultFailed = 1000;
const int kResultIllegalArgument = 1008;
const int kResultWrongStatus = 1015;

// The playing info's text buffer of GetFilePlayingInfo.
const int kPlayingInfoTextSize = 512;
// What the player is asked to hand out: 16-bit PCM at 8 kHz, mono.
const vexo::nyx::AudioCodecInst kPlayerAudioFormat(8, "PCMA", 8000, 160, 1,
                                                   64000);
const int kPlayerVideoFormatI420 = 4;
const uint8_t kPlayerCallbackMode = 100;

std::mutex g_library_mutex;
std::string g_library_for_testing;

// The folder of the object that holds this code (nyxbase, or a program it
// is linked into): never the current folder or the search path, so that no
// library planted there is loaded.
std::string OwnFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&MaskAddressForLog), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  std::string path(info.dli_fname);
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos)
    return std::string();
  return path.substr(0, slash);
}

// The folder of the running program, where recbox's log of the client goes.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0)
    return std::string();
  std::string program(path, static_cast<size_t>(n));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// Copies a tightly packed I420 picture into |frame|'s planes.
void CopyI420(const uint8_t* data,
              uint32_t width,
              uint32_t height,
              vexo::nyx::IVideoFrame* frame) {
  const uint32_t chroma_width = (width + 1) / 2;
  const uint32_t chroma_height = (height + 1) / 2;
  const uint8_t* src = data;
  uint8_t* dst = frame->GetYPlane();
  for (uint32_t row = 0; row < height; ++row) {
    memcpy(dst, src, width);
    src += width;
    dst += frame->GetYPitch();
  }
  uint8_t* planes[2] = {frame->GetUPlane(), frame->GetVPlane()};
  const int32_t pitches[2] = {frame->GetUPitch(), frame->GetVPitch()};
  for (int p = 0; p < 2; ++p) {
    dst = planes[p];
    for (uint32_t row = 0; row < chroma_height; ++row) {
      memcpy(dst, src, chroma_width);
      src += chroma_width;
      dst += pitches[p];
    }
  }
}

}  // namespace

std::string MaskAddressForLog(const std::string& address) {
  const size_t scheme = address.find("://");
  const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = address.find_first_of("/?#", authority);
  if (end == std::string::npos)
    end = address.size();
  const size_t at = address.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < authority || at >= end)
    return address;
  return address.substr(0, authority) + "***" + address.substr(at);
}

void RtspClientImp::SetPlayerLibraryForTesting(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_library_mutex);
  g_library_for_testing = path;
}

std::string RtspClientImp::PlayerLibraryPath() {
  {
    std::lock_guard<std::mutex> lock(g_library_mutex);
    if (!g_library_for_testing.empty())
      return g_library_for_testing;
  }
  const std::string folder = OwnFolder();
  return folder.empty() ? folder : folder + "/libnyx-player.so";
}

RtspClientImp::RtspClientImp()
    : starting_(false),
      started_(false),
      audio_capturer_(nullptr),
      video_capturer_(nullptr),
      listener_(nullptr),
      player_(nullptr),
      library_(nullptr),
      play_generation_(0),
      media_seen_(false),
      start_reported_(true),
      main_thread_(rtcbase::RtThread::mainThread()),
      thread_(new rtcbase::RtThread()),
      invoker_(new rtcbase::RtAsyncInvoker()) {
  thread_->Start();
  vexo::enableLogicLog(true);
  vexo::setLogParams("info", ProgramFolder() + "/playrtsp.log");
  std::lock_guard<std::mutex> lock(player_mutex_);
  if (!LoadLibrary())
    RTLOG_THIS(LS_ERROR) << "load nyx-player.dll falied!";
}

RtspClientImp::~RtspClientImp() {
  {
    rtc::CritScope cs(&lock_);
    listener_ = nullptr;
  }
  stop();
  {
    // A player kept after its play ended goes with the client.
    std::lock_guard<std::mutex> lock(player_mutex_);
    StopPlayerLocked();
    FreeLibrary();
  }
  thread_->Stop();
  invoker_.reset();
  thread_.reset();
}

bool RtspClientImp::LoadLibrary() {
  if (library_)
    return true;
  const std::string path = PlayerLibraryPath();
  if (path.empty())
    return false;
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_)
    RTLOG_THIS(LS_WARNING) << "dlopen " << path << ": " << dlerror();
  return library_ != nullptr;
}

void RtspClientImp::FreeLibrary() {
  if (library_)
    dlclose(library_);
  library_ = nullptr;
}

void RtspClientImp::StopPlayerLocked() {
  if (!player_)
    return;
  // Returns once the player's threads have ended: no callback runs after.
  player_->stopPlaying();
  DestroyPlayerObjFunction destroy =
      library_ ? reinterpret_cast<DestroyPlayerObjFunction>(
                     dlsym(library_, "DestroyPlayerObj"))
               : nullptr;
  if (destroy)
    destroy(player_);
  player_ = nullptr;
}

void RtspClientImp::SetLastError(const std::string& text) {
  rtc::CritScope cs(&lock_);
  last_error_ = text;
}

int RtspClientImp::start(std::string address) {
  if (address.empty()) {
    RTLOG(LS_ERROR) << __FILE__ << "(" << __LINE__ << "): "
                    << "rtcimp::RtspClientImp::start" << " Failed: "
                    << "uri.empty()";
    return kResultIllegalArgument;
  }
  if (started_ || starting_) {
    RTLOG(LS_ERROR) << __FILE__ << "(" << __LINE__ << "): "
                    << "rtcimp::RtspClientImp::start" << " Failed: "
                    << "started_";
    return kResultWrongStatus;
  }
  RTLOG(LS_ERROR) << "rtcimp::RtspClientImp::start" << ": "
                  << "uri=" << MaskAddressForLog(address)
                  << " this=" << static_cast<const void*>(this);
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(player_mutex_);
    LoadLibrary();
    void* create = library_ ? dlsym(library_, "CreatePlayerObj") : nullptr;
    void* destroy = library_ ? dlsym(library_, "DestroyPlayerObj") : nullptr;
    if (!create || !destroy) {
      // A player made earlier lives in this library: it goes first.
      StopPlayerLocked();
      FreeLibrary();
      failure = !create ? "CreatePlayerObj address failed!"
                        : "DeletePlayerObj address failed!";
    } else if (!player_) {
      IQvp2Player* player = nullptr;
      if (reinterpret_cast<CreatePlayerObjFunction>(create)(&player) != 0 ||
          !player) {
        FreeLibrary();
        failure = "CreatePlayerObj failed!";
      } else {
        player_ = player;
      }
    }
    if (failure.empty())
      starting_ = true;
  }
  if (!failure.empty()) {
    SetLastError(failure);
    RTLOG_THIS(LS_ERROR) << failure;
    CallBack_start_result(kResultFailed, failure, 0, 0);
    return kResultFailed;
  }
  invoker_->InvokeAsync(thread_.get(),
                        [this, address]() { startInner(address); });
  return kResultOk;
}

void RtspClientImp::startInner(const std::string& address) {
  // The wait for the stream's first packets counts from here: asking for
  // the playing info opens the address too.
  const uint32_t play_started = rtc::Time();
  std::unique_lock<std::mutex> lock(player_mutex_);
  starting_ = false;
  if (!player_) {
    SetLastError("palyer obj is null!");
    RTLOG_THIS(LS_ERROR) << "palyer obj is null!";
    lock.unlock();
    CallBack_start_result(kResultFailed, "palyer obj is null!", 0, 0);
    return;
  }
  started_ = true;
  const std::string masked = MaskAddressForLog(address);
  GetFilePlayingInfoFunction info_function =
      reinterpret_cast<GetFilePlayingInfoFunction>(
          dlsym(library_, "GetFilePlayingInfo"));
  if (info_function) {
    std::vector<char> text(kPlayingInfoTextSize, 0);
    int length = kPlayingInfoTextSize;
    info_function(address.c_str(), text.data(), &length);
    text.back() = 0;
    RTLOG(LS_INFO) << "rtcimp::RtspClientImp::startInner" << ": "
                   << "play file:" << masked << " ,info=" << text.data()
                   << " this=" << static_cast<const void*>(this);
  } else {
    RTLOG_THIS(LS_ERROR) << "GetFilePlayingInfo address failed. ";
  }

  const uint32_t generation = ++play_generation_;
  player_->setEventCallback([](void*, int) {});
  player_->setResultCallback(
      [this, generation](void*, int code, const std::string& message) {
        OnPlayResult(code, message);
        // The player's own thread cannot wait for itself: its stop is done
        // on the client's thread, unless a newer play has begun meanwhile.
        invoker_->InvokeAsync(thread_.get(), [this, generation]() {
          std::lock_guard<std::mutex> lock(player_mutex_);
          if (player_ && generation == play_generation_ && !started_)
            player_->stopPlaying();
        });
      });
  player_->audioOutput()->setDataCallback(
      kPlayerCallbackMode,
      [this](uint32_t ts, const uint8_t* data, uint32_t length, uint32_t rate,
             uint32_t channels,
             uint8_t*) { OnAudioData(ts, data, length, rate, channels); });
  player_->audioOutput()->setFormat(&kPlayerAudioFormat);
  player_->videoOutput()->setDataCallback(
      kPlayerCallbackMode,
      [this](uint32_t ts, const uint8_t* data, uint32_t length, uint32_t width,
             uint32_t height, int rotation, bool, uint8_t, uint8_t*) {
        OnVideoData(ts, data, length, width, height, rotation);
      });
  player_->videoOutput()->setFormat(kPlayerVideoFormatI420);
  player_->videoOutput()->setEnabled(true);

  {
    std::lock_guard<std::mutex> report(report_mutex_);
    start_reported_ = false;
    pending_result_.reset();
  }
  media_seen_ = false;
  // The player may end (and clear the flag) before play returns: only a
  // refusal clears it here.
  const bool playing = player_->play(address);
  if (!playing)
    started_ = false;
  if (playing) {
    const Qvp2PlayingInfo* info = player_->getPlayingInfo();
    const int width = info ? info->width : 0;
    const int height = info ? info->height : 0;
    RTLOG(LS_INFO) << "rtcimp::RtspClientImp::startInner" << ": "
                   << "play file:" << masked << " wh:" << width << "x"
                   << height << " time:" << (info ? info->totalTime : 0)
                   << " curr:" << (info ? info->currentTime : 0)
                   << " this=" << static_cast<const void*>(this);
    current_address_ = address;
    lock.unlock();
    {
      // A result that came while play ran follows the start's own report.
      std::lock_guard<std::mutex> report(report_mutex_);
      // A failure of an earlier start is over: the success carries no text.
      SetLastError(std::string());
      CallBack_start_result(kResultOk, std::string(), width, height);
      start_reported_ = true;
      if (pending_result_) {
        SetLastError(pending_result_->second);
        CallBack_start_result(pending_result_->first, pending_result_->second,
                              0, 0);
        pending_result_.reset();
      }
    }
    // Opening a silent stream may already have waited that long. Posted after
    // the start's report, so that the listener hears of the start first.
    const uint32_t waited = rtc::Time() - play_started;
    const int wait = waited >= static_cast<uint32_t>(kNoRtpWaitMs)
                         ? 0
                         : kNoRtpWaitMs - static_cast<int>(waited);
    invoker_->InvokeAsyncDelay(wait, main_thread_, [this, generation]() {
      CheckMediaArrived(generation);
    });
    RTLOG(LS_ERROR) << "rtcimp::RtspClientImp::startInner" << ": "
                    << "started_=" << 1
                    << " this=" << static_cast<const void*>(this);
    return;
  }
  lock.unlock();
  {
    std::lock_guard<std::mutex> report(report_mutex_);
    start_reported_ = true;
    pending_result_.reset();
  }
  SetLastError("play failed!");
  RTLOG(LS_INFO) << "rtcimp::RtspClientImp::startInner" << ": "
                 << "play failed!" << " this=" << static_cast<const void*>(this);
  CallBack_start_result(kResultFailed, "play failed!", 0, 0);
}

void RtspClientImp::CallBack_start_result(int result,
                                          const std::string& message,
                                          int width,
                                          int height) {
  IListenerStatus* listener;
  {
    rtc::CritScope cs(&lock_);
    listener = listener_;
  }
  RTLOG(LS_INFO) << "rtcimp::RtspClientImp::CallBack_start_result" << ": "
                 << ",rv=" << result << ",m_listener"
                 << static_cast<const void*>(listener);
  if (!listener)
    return;
  invoker_->InvokeAsync(
      main_thread_,
      [this, result, message, width, height]() {
        DeliverStartResult(result, message, width, height);
      });
}

void RtspClientImp::DeliverStartResult(int result,
                                       std::string message,
                                       int width,
                                       int height) {
  // The listener of now: one cleared since the post hears nothing.
  IListenerStatus* listener;
  {
    rtc::CritScope cs(&lock_);
    listener = listener_;
  }
  if (listener)
    listener->onStartResult(result, message, width, height);
}

void RtspClientImp::CheckMediaArrived(uint32_t generation) {
  if (generation != play_generation_ || !started_ || media_seen_)
    return;
  RTLOG_THIS(LS_WARNING) << "no RTP within " << kNoRtpWaitMs << " ms";
  IListenerStatus* listener;
  {
    rtc::CritScope cs(&lock_);
    listener = listener_;
  }
  if (listener)
    listener->onStatusNotify(kStatusNoRtp, "no RTP received");
}

void RtspClientImp::OnPlayResult(int code, const std::string& message) {
  RTLOG(LS_INFO) << "play result:" << code;
  started_ = false;
  std::lock_guard<std::mutex> report(report_mutex_);
  if (!start_reported_) {
    pending_result_.reset(new std::pair<int, std::string>(code, message));
    return;
  }
  SetLastError(message);
  CallBack_start_result(code, message, 0, 0);
}

void RtspClientImp::OnAudioData(uint32_t timeStamp,
                                const uint8_t* data,
                                uint32_t length,
                                uint32_t sampleRate,
                                uint32_t channels) {
  media_seen_ = true;
  rtc::CritScope cs(&lock_);
  if (audio_capturer_) {
    audio_capturer_->inputCapturedFrame(timeStamp,
                                        static_cast<int32_t>(sampleRate),
                                        static_cast<int32_t>(channels), data,
                                        length);
  }
}

void RtspClientImp::OnVideoData(uint32_t timeStamp,
                                const uint8_t* data,
                                uint32_t length,
                                uint32_t width,
                                uint32_t height,
                                int rotation) {
  media_seen_ = true;
  const uint64_t needed = static_cast<uint64_t>(width) * height * 3 / 2;
  if (!data || width == 0 || height == 0 || width > 16384 || height > 16384 ||
      length < needed) {
    RTLOG_THIS(LS_WARNING) << "dropped a video buffer of " << length
                           << " bytes for " << width << "x" << height;
    return;
  }
  rtc::CritScope cs(&lock_);
  if (video_capturer_) {
    video_capturer_->inputCapturedFrame(
        timeStamp, vexo::nyx::FOURCC_I420, static_cast<int32_t>(width),
        static_cast<int32_t>(height), data, length, rotation, false);
  }
  if (renders_.empty())
    return;
  VideoFrameImp frame(static_cast<int>(width), static_cast<int>(height), 0,
                      timeStamp);
  CopyI420(data, width, height, &frame);
  for (const auto& render : renders_)
    render.first->RenderFrame(&frame);
}

int RtspClientImp::stop() {
  RTLOG(LS_INFO) << "rtcimp::RtspClientImp::stop" << ": " << ",stop"
                 << " this=" << static_cast<const void*>(this);
  // A start still queued on the client's thread runs first, so that it
  // cannot begin playing after this stop.
  invoker_->Flush(thread_.get());
  std::lock_guard<std::mutex> lock(player_mutex_);
  if (!started_) {
    RTLOG(LS_INFO) << "rtcimp::RtspClientImp::stop" << ": " << "no started!"
                   << " this=" << static_cast<const void*>(this);
    return kResultOk;
  }
  started_ = false;
  RTLOG(LS_INFO) << "rtcimp::RtspClientImp::stop" << ": " << ",stop0";
  if (player_) {
    RTLOG(LS_INFO) << "rtcimp::RtspClientImp::stop" << ": " << ",stop1";
    StopPlayerLocked();
    RTLOG(LS_INFO) << "rtcimp::RtspClientImp::stop" << ": " << ",stop2";
  }
  removeAllRenders();
  // Only now: the player's threads, which run the library's code, are over.
  FreeLibrary();
  return kResultOk;
}

int RtspClientImp::setListener(IListenerStatus* listener) {
  rtc::CritScope cs(&lock_);
  listener_ = listener;
  return kResultOk;
}

int RtspClientImp::addRender(vexo::nyx::IVideoRender* render, bool flag) {
  if (!render)
    return kResultFailed;
  rtc::CritScope cs(&lock_);
  renders_[render] = flag;
  return kResultOk;
}

int RtspClientImp::removeRender(vexo::nyx::IVideoRender* render) {
  rtc::CritScope cs(&lock_);
  renders_.erase(render);
  return kResultOk;
}

int RtspClientImp::removeAllRenders() {
  rtc::CritScope cs(&lock_);
  renders_.clear();
  return kResultOk;
}

int RtspClientImp::setVideoCapturer(vexo::nyx::FakeVideoCapturer* capturer) {
  rtc::CritScope cs(&lock_);
  video_capturer_ = capturer;
  return kResultOk;
}

int RtspClientImp::setAudioCapturer(vexo::nyx::FakeAudioCapturer* capturer) {
  rtc::CritScope cs(&lock_);
  audio_capturer_ = capturer;
  return kResultOk;
}

std::string RtspClientImp::getLastError() {
  rtc::CritScope cs(&lock_);
  return last_error_;
}

bool RtspClientImp::isStarted() {
  return started_;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

RtspClient* RtspClient::create() {
  return new rtcimp::RtspClientImp();
}

void RtspClient::destroy(RtspClient* client) {
  delete client;
}

}  // namespace nyx
}  // namespace vexo
