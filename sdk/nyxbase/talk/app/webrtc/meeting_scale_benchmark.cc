// A meeting's load on one machine: this process receives eight 640x360
// VP8 streams at 30 frames a second through eight real calls on 127.0.0.1,
// decodes them and composites them into one 1280x720 window through the
// window renderer, and sends one 1280x720 VP8 stream at 30 frames a second
// from its camera, for 20 s. The eight senders run in a second process
// (this program started with --sender), so that their encoding is not
// counted. The reference, in the same run, does the same coding work
// directly with our VP8 wrappers: the 720p encodes and the eight streams'
// decodes of the same frames, at the same bit rates and encoder settings,
// on as many threads as the call and at the camera's pace.
//
// The figure is CPU time of the whole receiving process (getrusage), not
// wall time: other work on the machine moves the latter. Reported with it:
// CPU per stream (nine streams: eight received, one sent), frames rendered
// and composited, frames lost on the way (sent by the far end but not
// rendered here; taken from our camera but not encoded, most of which the
// encoder's rate control drops as it does in the reference, so the share
// beyond the reference's is printed apart), the ratio against
// the direct calls for the frames the call really coded, and where the CPU
// went by thread (on standard error).

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "talk/app/webrtc/dtlsidentitystore.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "talk/media/devices/win32devicemanager.h"
#include "talk/session/media/srtpsession.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_render/testing/null_window_presenter.h"
#include "webrtc/modules/video_render/video_render.h"
#include "webrtc/system_wrappers/include/cpu_info.h"
#include "webrtc/system_wrappers/include/tick_util.h"
#include "webrtc/video/frame_callbacks.h"

namespace webrtc {
namespace {

using testing::CreateResult;
using testing::FactoryHarness;
using testing::RecordingObserver;
using testing::SetResult;
using testing::WaitFor;

const int kRemoteStreams = 8;
const int kRemoteWidth = 640;
const int kRemoteHeight = 360;
const int kRemoteKbps = 800;
const int kOwnWidth = 1280;
const int kOwnHeight = 720;
const int kOwnKbps = 2500;
const int kFps = 30;
const int kSeconds = 20;
const int kFrames = kFps * kSeconds;
const int kDistinctFrames = 30;
const int kTimeoutMs = 30000;

FactoryHarness* g_harness = nullptr;
std::string g_program;

// The calling thread's.
double ThreadCpuSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

double CpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What this process's threads used, by name (numbers in a name fold
// together: the eight calls' threads share one line).
struct ThreadUse {
  int threads = 0;
  double cpu = 0;
  // Times the threads went to sleep of their own accord.
  double sleeps = 0;
};

std::map<std::string, ThreadUse> ThreadCpu() {
  std::map<std::string, ThreadUse> cpu;
  DIR* dir = opendir("/proc/self/task");
  if (!dir)
    return cpu;
  const double tick = sysconf(_SC_CLK_TCK);
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream stat_file(task + "/stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)),
                     std::istreambuf_iterator<char>());
    // The name is in parentheses and may hold spaces; the fields after it
    // are numbered from the state (field 3): user time is 14, system 15.
    const size_t close = stat.rfind(')');
    const size_t open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos)
      continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14)
        ticks += atof(field.c_str());
    }
    std::string name;
    for (char c : stat.substr(open + 1, close - open - 1))
      name += isdigit(static_cast<unsigned char>(c)) ? '#' : c;
    ThreadUse& use = cpu[name];
    ++use.threads;
    use.cpu += ticks / tick;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0)
        use.sleeps += atof(line.c_str() + 24);
    }
  }
  closedir(dir);
  return cpu;
}

std::string CameraPath(int i) {
  return "/dev/v4l/by-id/usb-nyx-meeting-camera-" + std::to_string(i);
}
std::string CameraName(int i) {
  return "Nyx Meeting Camera " + std::to_string(i);
}

// A description travels as one line: its line breaks become '|', which no
// line of ours or the far end's carries.
std::string Flatten(const std::string& sdp) {
  std::string line;
  for (char c : sdp) {
    if (c == '\n')
      line += '|';
    else if (c != '\r')
      line += c;
  }
  return line;
}
std::string Unflatten(const std::string& line) {
  std::string sdp;
  for (char c : line) {
    if (c == '|')
      sdp += "\r\n";
    else
      sdp += c;
  }
  return sdp;
}

// The test frames of one size as the camera hands them over: packed I420.
std::vector<std::vector<uint8_t>> CameraSamples(int width, int height) {
  test::FrameGenerator generator(width, height);
  std::vector<std::vector<uint8_t>> samples;
  for (int n = 0; n < kDistinctFrames; ++n) {
    const VideoFrame frame = generator.NextFrame();
    std::vector<uint8_t> sample;
    const PlaneType planes[] = {kYPlane, kUPlane, kVPlane};
    for (PlaneType plane : planes) {
      const int w = plane == kYPlane ? width : (width + 1) / 2;
      const int h = plane == kYPlane ? height : (height + 1) / 2;
      for (int y = 0; y < h; ++y) {
        const uint8_t* row = frame.buffer(plane) + y * frame.stride(plane);
        sample.insert(sample.end(), row, row + w);
      }
    }
    samples.push_back(std::move(sample));
  }
  return samples;
}

// Cameras that take the test frames 30 times a second, as drivers deliver
// them, on one thread for all of them.
class Cameras {
 public:
  Cameras(int count, int width, int height)
      : samples_(CameraSamples(width, height)) {
    for (int i = 0; i < count; ++i) {
      nyx_os::VirtualCameraSystem::Device camera;
      camera.device.friendly_name = CameraName(i);
      camera.device.device_path = CameraPath(i);
      camera.formats = {webrtc::test::CameraFormat(nyx_os::CameraSubtype::kI420,
                                                   width, height, kFps)};
      cameras_->AddDevice(camera);
      paths_.push_back(CameraPath(i));
    }
    devices_.reset(cricket::DeviceManagerFactory::Create());
  }
  ~Cameras() { Stop(); }

  // The capturer of camera |i|, made on the worker thread as the
  // application makes it.
  rtc::scoped_refptr<cricket::VideoCapturer> Capturer(rtc::Thread* worker,
                                                      int i) {
    return worker->Invoke<rtc::scoped_refptr<cricket::VideoCapturer>>(
        [this, i]() -> rtc::scoped_refptr<cricket::VideoCapturer> {
          cricket::Device device;
          if (!devices_->Init() ||
              !devices_->GetVideoCaptureDevice(CameraName(i), &device))
            return nullptr;
          return devices_->CreateVideoCapturer(device);
        });
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }
  // Samples the cameras took, all of them together.
  int64_t taken() const { return taken_; }

 private:
  void Run() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (size_t n = 0; !stop_; ++n) {
      next += std::chrono::microseconds(1000000 / kFps);
      if (cv_.wait_until(lock, next, [this] { return stop_; }))
        break;
      lock.unlock();
      const std::vector<uint8_t>& sample = samples_[n % samples_.size()];
      for (const std::string& path : paths_) {
        if (cameras_->Deliver(path, sample.data(), sample.size()))
          ++taken_;
      }
      lock.lock();
    }
  }

  const std::vector<std::vector<uint8_t>> samples_;
  webrtc::test::ScopedVirtualCameras cameras_;
  std::unique_ptr<cricket::DeviceManagerInterface> devices_;
  std::vector<std::string> paths_;
  std::atomic<int64_t> taken_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

class EncodedCounter : public EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const EncodedFrame&) override { ++frames; }
  std::atomic<int64_t> frames{0};
};

// The steps of setting a call up each say in |why| what failed: the step
// and the error the connection gave, or what it had reported when the
// wait for it ran out.

std::string Events(RecordingObserver* observer) {
  std::string text;
  for (const std::string& event : observer->events())
    text += (text.empty() ? "" : ", ") + event;
  return text.empty() ? "none" : text;
}

std::unique_ptr<SessionDescriptionInterface> CreateDescription(
    PeerConnectionInterface* pc,
    bool offer,
    std::string* why) {
  const std::string step = offer ? "creating the offer" : "creating the answer";
  rtc::scoped_refptr<CreateResult> result =
      new rtc::RefCountedObject<CreateResult>();
  if (offer) {
    OfferAnswerOptions options;
    options.offerToReceiveAudio = 0;
    options.offerToReceiveVideo = 1;
    pc->CreateOffer(result.get(), options);
  } else {
    pc->CreateAnswer(result.get(), nullptr);
  }
  if (!WaitFor(
          [&] {
            std::lock_guard<std::mutex> lock(result->mutex_);
            return result->done;
          },
          kTimeoutMs)) {
    *why = step + ": no result in " + std::to_string(kTimeoutMs / 1000) + " s";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(result->mutex_);
  if (!result->description)
    *why = step + ": " + result->error;
  return std::move(result->description);
}

bool Apply(PeerConnectionInterface* pc,
           SessionDescriptionInterface* description,
           bool local,
           std::string* why) {
  const std::string step =
      std::string(local ? "setting the local " : "setting the remote ") +
      (description ? description->type() : "description");
  if (!description) {
    // What CreateDescription or the parse said stands.
    if (why->empty())
      *why = step + ": no description";
    return false;
  }
  rtc::scoped_refptr<SetResult> set = new rtc::RefCountedObject<SetResult>();
  if (local)
    pc->SetLocalDescription(set.get(), description);
  else
    pc->SetRemoteDescription(set.get(), description);
  if (!WaitFor([&] { return set->result != 0; }, kTimeoutMs)) {
    *why = step + ": no result in " + std::to_string(kTimeoutMs / 1000) + " s";
    return false;
  }
  if (set->result != 1) {
    *why = step + ": " + set->error;
    return false;
  }
  return true;
}

// A description from the far end's text; |why| holds the parse error.
SessionDescriptionInterface* Parse(const std::string& type,
                                   const std::string& sdp,
                                   std::string* why) {
  SdpErrorInfo error;
  SessionDescriptionInterface* description =
      CreateSessionDescription(type, sdp, &error);
  if (!description)
    *why = "parsing the " + type + ": line \"" + error.line + "\": " +
           error.description;
  return description;
}

// Sets the local description and waits for every candidate to be in it:
// the far end takes the whole list at once. The flattened text.
bool SetLocalAndGather(PeerConnectionInterface* pc,
                       RecordingObserver* observer,
                       std::unique_ptr<SessionDescriptionInterface> desc,
                       std::string* text,
                       std::string* why) {
  if (!Apply(pc, desc.release(), true, why))
    return false;
  if (!WaitFor([&] { return observer->Has("ice-gathering 2"); }, kTimeoutMs)) {
    *why = "gathering candidates: not done in " +
           std::to_string(kTimeoutMs / 1000) +
           " s; the connection reported: " + Events(observer);
    return false;
  }
  std::string sdp;
  if (!pc->local_description() || !pc->local_description()->ToString(&sdp)) {
    *why = "writing the local description: none";
    return false;
  }
  *text = Flatten(sdp);
  return true;
}

rtc::scoped_refptr<VideoTrackInterface> CameraTrack(
    FactoryHarness* harness,
    cricket::VideoCapturer* capturer,
    const std::string& id) {
  PeerConnectionFactoryInterface* factory = harness->factory();
  rtc::scoped_refptr<VideoSourceInterface> source =
      factory->CreateVideoSource(capturer, nullptr);
  if (!source)
    return nullptr;
  return factory->CreateVideoTrack(id, source.get());
}

bool AddTrack(PeerConnectionInterface* pc,
              FactoryHarness* harness,
              VideoTrackInterface* track) {
  rtc::scoped_refptr<MediaStreamInterface> stream =
      harness->factory()->CreateLocalMediaStream("s-" + track->GetId());
  return stream->AddTrack(track) && pc->AddLocalStream(stream.get());
}

// ---------------------------------------------------------------------------
// The senders' process. On standard input: "offer <i> <text>" (answered
// with "answer <i> <text>" once the answer is gathered), "count" (answered
// with "count" and each stream's encoded frames, then the frames of the
// receiver's stream rendered here); it ends at the end of its input.

class SenderObserver : public RecordingObserver {
 public:
  void OnAddStream(MediaStreamInterface* stream) override {
    RecordingObserver::OnAddStream(stream);
    for (const auto& track : stream->GetVideoTracks()) {
      track->AddRenderer(&renderer);
      std::lock_guard<std::mutex> lock(tracks_mutex_);
      tracks_.push_back(track);
    }
  }
  void DropRenderer() {
    std::lock_guard<std::mutex> lock(tracks_mutex_);
    for (const auto& track : tracks_)
      track->RemoveRenderer(&renderer);
    tracks_.clear();
  }
  testing::CountingRenderer renderer;

 private:
  std::mutex tracks_mutex_;
  std::vector<rtc::scoped_refptr<VideoTrackInterface>> tracks_;
};

int RunSender() {
  FactoryHarness harness;
  Cameras cameras(kRemoteStreams, kRemoteWidth, kRemoteHeight);
  std::vector<rtc::scoped_refptr<VideoTrackInterface>> tracks;
  for (int i = 0; i < kRemoteStreams; ++i) {
    rtc::scoped_refptr<cricket::VideoCapturer> capturer =
        cameras.Capturer(harness.worker(), i);
    if (!capturer) {
      fprintf(stderr, "camera %d not found\n", i);
      return 1;
    }
    tracks.push_back(
        CameraTrack(&harness, capturer.get(), "cam" + std::to_string(i)));
  }
  cameras.Start();
  SenderObserver observers[kRemoteStreams];
  EncodedCounter encoded[kRemoteStreams];
  rtc::scoped_refptr<PeerConnectionInterface> pcs[kRemoteStreams];

  char buffer[65536];
  while (fgets(buffer, sizeof(buffer), stdin)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
      line.pop_back();
    if (line.compare(0, 6, "offer ") == 0) {
      const int i = atoi(line.c_str() + 6);
      const size_t text = line.find(' ', 6);
      if (i < 0 || i >= kRemoteStreams || pcs[i] || text == std::string::npos)
        return 1;
      const std::string id = "cam" + std::to_string(i);
      pcs[i] = harness.Create(&observers[i]);
      std::string answer, why;
      if (!pcs[i]) {
        why = "creating the connection: none";
      } else if (!tracks[i]) {
        why = "making the camera's track: none";
      } else if (!AddTrack(pcs[i].get(), &harness, tracks[i].get())) {
        why = "adding the camera's track: refused";
      } else if (Apply(pcs[i].get(),
                       Parse("offer", Unflatten(line.substr(text + 1)), &why),
                       false, &why)) {
        std::unique_ptr<SessionDescriptionInterface> local =
            CreateDescription(pcs[i].get(), false, &why);
        if (local)
          SetLocalAndGather(pcs[i].get(), &observers[i], std::move(local),
                            &answer, &why);
      }
      if (answer.empty()) {
        // The receiver takes the reason from this line at once; standard
        // error keeps it for whoever reads the file.
        if (why.empty())
          why = "no answer";
        fprintf(stderr, "call %d not set up: %s\n", i, why.c_str());
        printf("failed %d %s\n", i, why.c_str());
        fflush(stdout);
        return 1;
      }
      // A fixed rate, as the reference codes at, in kbit/s. The floor is
      // also what the pacer pads up to: given in bit/s it made each stream
      // pad at 800 Mbit/s, the padding's packets flooded the worker thread
      // and the next call's gathering waited behind them for good.
      pcs[i]->SetVideoBitrateRange(id, kRemoteKbps, kRemoteKbps, true);
      pcs[i]->RegisterVideoEncodedCallback(id, &encoded[i], true);
      printf("answer %d %s\n", i, answer.c_str());
    } else if (line == "count") {
      printf("count");
      int64_t theirs = 0;
      for (int i = 0; i < kRemoteStreams; ++i) {
        printf(" %lld", static_cast<long long>(encoded[i].frames));
        theirs += observers[i].renderer.Frames();
      }
      printf(" %lld\n", static_cast<long long>(theirs));
    }
    fflush(stdout);
  }
  cameras.Stop();
  for (int i = 0; i < kRemoteStreams; ++i) {
    if (!pcs[i])
      continue;
    pcs[i]->RegisterVideoEncodedCallback("cam" + std::to_string(i), nullptr,
                                         true);
    observers[i].DropRenderer();
    pcs[i]->Close();
    pcs[i] = nullptr;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The receiving side.

bool WaitForSpareIdentity(FactoryHarness* harness) {
  return WaitFor(
      [harness] {
        return harness->signaling()->Invoke<bool>([harness] {
          DtlsIdentityStore* spare = harness->target()->dtls_identity_store();
          return spare && spare->has_free_identity_for_testing();
        });
      },
      kTimeoutMs);
}

// Hands a remote track's frames to its stream of the window renderer, as
// the application's view of a participant does.
class CompositorFeed : public VideoRendererInterface {
 public:
  CompositorFeed(VideoRenderCallback* intake, uint32_t stream_id)
      : intake_(intake), stream_id_(stream_id) {}
  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const cricket::VideoFrame* frame) override {
    ++rendered;
    rtc::scoped_refptr<VideoFrameBuffer> buffer = frame->GetVideoFrameBuffer();
    if (!buffer)
      return false;
    VideoFrame picture(buffer, 0, TickTime::MillisecondTimestamp(),
                       kVideoRotation_0);
    if (intake_->RenderFrame(stream_id_, picture) == 0)
      ++composited;
    return true;
  }
  std::atomic<int64_t> rendered{0};
  std::atomic<int64_t> composited{0};

 private:
  VideoRenderCallback* const intake_;
  const uint32_t stream_id_;
};

class ReceiverObserver : public RecordingObserver {
 public:
  explicit ReceiverObserver(CompositorFeed* feed) : feed_(feed) {}
  void OnAddStream(MediaStreamInterface* stream) override {
    RecordingObserver::OnAddStream(stream);
    for (const auto& track : stream->GetVideoTracks()) {
      track->AddRenderer(feed_);
      std::lock_guard<std::mutex> lock(tracks_mutex_);
      tracks_.push_back(track);
    }
  }
  void DropRenderer() {
    std::lock_guard<std::mutex> lock(tracks_mutex_);
    for (const auto& track : tracks_)
      track->RemoveRenderer(feed_);
    tracks_.clear();
  }

 private:
  CompositorFeed* const feed_;
  std::mutex tracks_mutex_;
  std::vector<rtc::scoped_refptr<VideoTrackInterface>> tracks_;
};

class SenderProcess {
 public:
  bool Start(const std::string& stderr_file) {
    return peer_.Start({g_program, "--sender"}, stderr_file);
  }
  bool Answer(int i,
              const std::string& offer,
              std::string* answer,
              std::string* why) {
    std::string key, value;
    if (!peer_.Send("offer", std::to_string(i) + " " + offer)) {
      *why = "sending the offer to the senders: " + Ended(false);
      return false;
    }
    // The far end gathers before it answers: its own waits, and then some.
    const double asked = testing::WallMs();
    if (!peer_.Read(nullptr, 3 * kTimeoutMs, &key, &value)) {
      *why = "waiting for the senders' answer: " +
             Ended(testing::WallMs() - asked >= 3 * kTimeoutMs);
      return false;
    }
    const size_t space = value.find(' ');
    if (key == "failed") {
      *why = "the senders' side, " +
             (space == std::string::npos ? value : value.substr(space + 1));
      return false;
    }
    if (key != "answer" || space == std::string::npos ||
        atoi(value.c_str()) != i) {
      *why = "the senders' answer: unexpected line \"" +
             (key + " " + value).substr(0, 80) + "\"";
      return false;
    }
    *answer = Unflatten(value.substr(space + 1));
    return true;
  }
  // Frames the senders encoded, all streams together, and the frames of
  // ours they rendered.
  bool Count(int64_t* sent, int64_t* received) {
    std::string key, value;
    if (!peer_.Send("count", "") ||
        !peer_.Read(nullptr, kTimeoutMs, &key, &value) || key != "count")
      return false;
    std::vector<long long> numbers;
    const char* p = value.c_str();
    char* end = nullptr;
    for (long long n = strtoll(p, &end, 10); end != p;
         n = strtoll(p, &end, 10)) {
      numbers.push_back(n);
      p = end;
    }
    if (numbers.size() != kRemoteStreams + 1)
      return false;
    *sent = 0;
    for (int i = 0; i < kRemoteStreams; ++i)
      *sent += numbers[i];
    *received = numbers.back();
    return true;
  }
  std::string Errors() const { return peer_.Errors(); }
  // Whether the senders' process still runs, and what it wrote on its
  // standard error.
  std::string Ended(bool timed_out) {
    const std::string errors = Errors();
    std::string text = timed_out ? "no line in time" : "the process ended";
    if (!errors.empty())
      text += "; its standard error: " + errors;
    return text;
  }

 private:
  cricket::testing::PipePeer peer_;
};

struct Snapshot {
  double cpu = 0;
  double wall = 0;
  int64_t rendered = 0;
  int64_t composited = 0;
  int64_t presented = 0;
  int64_t sent = 0;
  int64_t own_taken = 0;
  int64_t own_encoded = 0;
  int64_t own_received = 0;
  std::map<std::string, ThreadUse> threads;
};

// Where the CPU of the measured span went, by thread name, largest first.
void PrintThreads(const Snapshot& begin, const Snapshot& end, double wall) {
  std::vector<std::pair<double, std::string>> rows;
  for (const auto& thread : end.threads) {
    auto before = begin.threads.find(thread.first);
    const ThreadUse was =
        before == begin.threads.end() ? ThreadUse() : before->second;
    rows.emplace_back(thread.second.cpu - was.cpu, thread.first);
  }
  std::sort(rows.rbegin(), rows.rend());
  fprintf(stderr,
          "Threads over %.1f s: %% of one core, wake-ups a second, count\n",
          wall);
  for (const auto& row : rows) {
    if (row.first <= 0)
      continue;
    const ThreadUse& now = end.threads.at(row.second);
    auto before = begin.threads.find(row.second);
    const double sleeps =
        now.sleeps -
        (before == begin.threads.end() ? 0 : before->second.sleeps);
    fprintf(stderr, "  %-20s %6.1f %8.0f %3d\n", row.second.c_str(),
            100 * row.first / wall, sleeps / wall, now.threads);
  }
}

void BM_MeetingCall(benchmark::State& state) {
  FactoryHarness* harness = g_harness;
  rtc::TempFolder folder;
  for (auto _ : state) {
    // What showing the picture costs is the display system's.
    test::NullWindowPresenter presenter(kOwnWidth, kOwnHeight);
    nyx_os::SetWindowPresenter(&presenter);
    std::unique_ptr<VideoRenderModule, void (*)(VideoRenderModule*)> window(
        VideoRenderModule::CreateVideoRender(1, reinterpret_cast<void*>(1),
                                             false, kRenderDefault),
        &VideoRenderModule::DestroyVideoRender);
    std::vector<std::unique_ptr<CompositorFeed>> feeds;
    std::vector<std::unique_ptr<ReceiverObserver>> observers;
    for (int i = 0; i < kRemoteStreams; ++i) {
      const float left = (i % 4) / 4.0f;
      const float top = (i / 4) / 2.0f;
      VideoRenderCallback* intake = window->AddIncomingRenderStream(
          i, 0, left, top, left + 0.25f, top + 0.5f);
      if (!intake || window->StartRender(i) != 0) {
        state.SkipWithError("no render stream");
        nyx_os::SetWindowPresenter(nullptr);
        return;
      }
      feeds.emplace_back(new CompositorFeed(intake, i));
      observers.emplace_back(new ReceiverObserver(feeds.back().get()));
    }

    std::string error;
    Snapshot begin, end;
    {
      Cameras camera(1, kOwnWidth, kOwnHeight);
      rtc::scoped_refptr<cricket::VideoCapturer> capturer =
          camera.Capturer(harness->worker(), 0);
      rtc::scoped_refptr<VideoTrackInterface> own =
          capturer ? CameraTrack(harness, capturer.get(), "ours-v") : nullptr;
      SenderProcess senders;
      EncodedCounter own_encoded;
      std::vector<rtc::scoped_refptr<PeerConnectionInterface>> pcs;
      if (!own) {
        error = "no camera";
      } else if (!senders.Start(folder.Path("senders.err"))) {
        error = "senders did not start";
      }
      camera.Start();
      for (int i = 0; error.empty() && i < kRemoteStreams; ++i) {
        pcs.push_back(harness->Create(observers[i].get()));
        PeerConnectionInterface* pc = pcs.back().get();
        std::string offer, answer, why;
        if (!pc) {
          why = "creating the connection: none";
        } else if (i == 0 && !AddTrack(pc, harness, own.get())) {
          why = "adding our camera's track: refused";
        } else {
          std::unique_ptr<SessionDescriptionInterface> local =
              CreateDescription(pc, true, &why);
          if (local &&
              SetLocalAndGather(pc, observers[i].get(), std::move(local),
                                &offer, &why) &&
              senders.Answer(i, offer, &answer, &why)) {
            Apply(pc, Parse("answer", answer, &why), false, &why);
          }
        }
        if (!why.empty())
          error = "call " + std::to_string(i) + " not set up: " + why;
      }
      if (error.empty()) {
        pcs[0]->SetVideoBitrateRange("ours-v", kOwnKbps, kOwnKbps, true);
        pcs[0]->RegisterVideoEncodedCallback("ours-v", &own_encoded, true);
        // Every stream under way before the clock starts (a loaded
        // machine loses frames: those are counted, not waited out), and
        // the key the factory makes for its next connection made: a cost
        // of setting a call up, not of running it.
        if (!WaitForSpareIdentity(harness))
          error = "no spare DTLS identity";
        auto flowing = [&] {
          for (const auto& feed : feeds) {
            if (feed->rendered == 0)
              return false;
          }
          return own_encoded.frames > 0;
        };
        if (error.empty() && !WaitFor(flowing, kTimeoutMs)) {
          error = "media did not flow: rendered";
          for (const auto& feed : feeds)
            error += " " + std::to_string(feed->rendered);
          error += ", own encoded " + std::to_string(own_encoded.frames) +
                   " of " + std::to_string(camera.taken()) + " taken";
        }
      }
      auto snap = [&](Snapshot* s) {
        s->cpu = CpuSeconds();
        s->threads = ThreadCpu();
        s->wall = testing::WallMs() / 1000.0;
        for (const auto& feed : feeds) {
          s->rendered += feed->rendered;
          s->composited += feed->composited;
        }
        s->presented = presenter.presented;
        s->own_taken = camera.taken();
        s->own_encoded = own_encoded.frames;
        return senders.Count(&s->sent, &s->own_received);
      };
      if (error.empty() && !snap(&begin))
        error = "no counts from the senders: " + senders.Errors();
      if (error.empty()) {
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        if (!snap(&end))
          error = "no counts from the senders: " + senders.Errors();
      }
      camera.Stop();
      if (!pcs.empty())
        pcs[0]->RegisterVideoEncodedCallback("ours-v", nullptr, true);
      for (auto& observer : observers)
        observer->DropRenderer();
      for (auto& pc : pcs)
        pc->Close();
    }
    for (int i = 0; i < kRemoteStreams; ++i)
      window->StopRender(i);
    window.reset();
    nyx_os::SetWindowPresenter(nullptr);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }

    const double cpu = end.cpu - begin.cpu;
    const double wall = end.wall - begin.wall;
    PrintThreads(begin, end, wall);
    state.SetIterationTime(cpu);
    const int streams = kRemoteStreams + 1;
    state.counters["cpu_per_stream_pct"] = 100.0 * cpu / wall / streams;
    state.counters["wall_s"] = wall;
    state.counters["rendered"] = end.rendered - begin.rendered;
    state.counters["composited"] = end.composited - begin.composited;
    state.counters["presented"] = end.presented - begin.presented;
    const int64_t sent = end.sent - begin.sent;
    state.counters["remote_sent"] = sent;
    state.counters["remote_lost"] =
        std::max<int64_t>(0, sent - (end.rendered - begin.rendered));
    state.counters["own_taken"] = end.own_taken - begin.own_taken;
    state.counters["own_encoded"] = end.own_encoded - begin.own_encoded;
    state.counters["own_lost"] =
        std::max<int64_t>(0, (end.own_taken - begin.own_taken) -
                                 (end.own_encoded - begin.own_encoded));
    state.counters["own_received"] = end.own_received - begin.own_received;
  }
}
BENCHMARK(BM_MeetingCall)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---------------------------------------------------------------------------
// The reference: the same encodes and decodes, called directly.

void Vp8Settings(int width, int height, int kbps, VideoCodecSettings* codec) {
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, codec);
  codec->width = width;
  codec->height = height;
  codec->startBitrate = codec->maxBitrate = codec->minBitrate = kbps;
  codec->targetBitrate = kbps;
  codec->maxFramerate = kFps;
  codec->numberOfSimulcastStreams = 0;
  // As the engine sets a camera's stream over the defaults: the quantiser
  // capped at 30 (no "x-google-max-quantization" in our offers), the
  // denoiser on (the noise-reduction option's default), no automatic
  // resize (the stream has an RTX SSRC) and frame dropping on. With the cap
  // the rate control cannot meet 2500 kbit/s for these 720p frames at any
  // quantiser it may use, so it drops about a third of them, here as in
  // the call: the same encodes, not fewer.
  codec->qpMax = 30;
  codec->codecSpecific.VP8.automaticResizeOn = false;
  codec->codecSpecific.VP8.frameDroppingOn = true;
  codec->codecSpecific.VP8.denoisingOn = true;
}

// Keeps a copy of every encoded frame.
class EncodedStore : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    data.emplace_back(image._buffer, image._buffer + image._length);
    images.push_back(image);
    return 0;
  }
  // The images over the kept copies.
  std::vector<EncodedImage> Images() {
    std::vector<EncodedImage> out = images;
    for (size_t i = 0; i < out.size(); ++i) {
      out[i]._buffer = data[i].data();
      out[i]._size = data[i].size();
    }
    return out;
  }
  std::vector<std::vector<uint8_t>> data;
  std::vector<EncodedImage> images;
};

class CountingEncoded : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage&,
                         const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    ++frames;
    return 0;
  }
  int64_t frames = 0;
};

class CountingDecoded : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame&) override {
    ++frames;
    return 0;
  }
  int64_t frames = 0;
};

std::vector<VideoFrame> Frames(int width, int height) {
  test::FrameGenerator generator(width, height);
  std::vector<VideoFrame> frames;
  for (int i = 0; i < kDistinctFrames; ++i)
    frames.push_back(generator.NextFrame());
  return frames;
}

void BM_MeetingDirect(benchmark::State& state) {
  const int cores = CpuInfo::DetectNumberOfCores();
  // The far ends' streams, encoded beforehand as their process does.
  std::vector<EncodedImage> remote;
  EncodedStore store;
  {
    VideoCodecSettings codec;
    Vp8Settings(kRemoteWidth, kRemoteHeight, kRemoteKbps, &codec);
    std::unique_ptr<VideoEncoder> encoder(VP8Encoder::Create());
    encoder->InitEncode(&codec, cores, 1200);
    encoder->RegisterEncodedImageCallback(&store);
    encoder->SetRates(kRemoteKbps, kFps);
    const std::vector<VideoFrame> frames = Frames(kRemoteWidth, kRemoteHeight);
    uint32_t timestamp = 0;
    for (int k = 0; k < kFrames; ++k) {
      VideoFrame frame = frames[k % kDistinctFrames];
      frame.set_timestamp(timestamp += 90000 / kFps);
      encoder->Encode(frame, nullptr, nullptr);
    }
    encoder->Release();
    remote = store.Images();
  }
  const std::vector<VideoFrame> own_frames = Frames(kOwnWidth, kOwnHeight);
  for (auto _ : state) {
    VideoCodecSettings own_codec;
    Vp8Settings(kOwnWidth, kOwnHeight, kOwnKbps, &own_codec);
    VideoCodecSettings remote_codec;
    Vp8Settings(kRemoteWidth, kRemoteHeight, kRemoteKbps, &remote_codec);
    std::unique_ptr<VideoEncoder> encoder(VP8Encoder::Create());
    CountingEncoded encoded;
    encoder->InitEncode(&own_codec, cores, 1200);
    encoder->RegisterEncodedImageCallback(&encoded);
    encoder->SetRates(kOwnKbps, kFps);
    std::vector<std::unique_ptr<VideoDecoder>> decoders;
    std::vector<CountingDecoded> decoded(kRemoteStreams);
    for (int i = 0; i < kRemoteStreams; ++i) {
      decoders.emplace_back(VP8Decoder::Create());
      decoders.back()->InitDecode(&remote_codec, cores);
      decoders.back()->RegisterDecodedImageCallback(&decoded[i]);
    }
    // Laid out as the call codes: each stream's decoder on a thread of its
    // own and the camera's encoder on another, every frame at its time
    // (a frame every 33 ms). The call cannot do otherwise: its streams
    // arrive together and each has its decoding thread. Called one after
    // another on one thread, the same decodes took a third less CPU a frame
    // here and the encodes a fifth less: the streams' coding side by side
    // shares caches and cores, and between two camera frames the encoder's
    // worker threads sleep and must be woken.
    const auto start =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    const auto due = [start](uint32_t timestamp) {
      return start + std::chrono::microseconds(
                         (timestamp / (90000 / kFps) - 1) * 1000000LL / kFps);
    };
    // Each decoding thread's share, so that the call's figure can be set
    // against the frames it really coded when it lost some; the encoding
    // takes the rest.
    std::vector<double> decode_cpu(kRemoteStreams, 0);
    const double cpu_before = CpuSeconds();
    std::vector<std::thread> threads;
    for (int i = 0; i < kRemoteStreams; ++i) {
      threads.emplace_back([&, i] {
        const double begin = ThreadCpuSeconds();
        for (const EncodedImage& image : remote) {
          std::this_thread::sleep_until(due(image._timeStamp));
          decoders[i]->Decode(image, false, nullptr, nullptr, 0);
        }
        decode_cpu[i] = ThreadCpuSeconds() - begin;
      });
    }
    threads.emplace_back([&] {
      uint32_t timestamp = 0;
      for (int k = 0; k < kFrames; ++k) {
        VideoFrame frame = own_frames[k % kDistinctFrames];
        frame.set_timestamp(timestamp += 90000 / kFps);
        std::this_thread::sleep_until(due(timestamp));
        encoder->Encode(frame, nullptr, nullptr);
      }
    });
    for (std::thread& thread : threads)
      thread.join();
    const double cpu = CpuSeconds() - cpu_before;
    double decoding = 0;
    int64_t decoded_frames = 0;
    for (int i = 0; i < kRemoteStreams; ++i) {
      decoding += decode_cpu[i];
      decoded_frames += decoded[i].frames;
    }
    const double encoding = cpu - decoding;
    state.SetIterationTime(cpu);
    state.counters["cpu_per_stream_pct"] =
        100.0 * cpu / kSeconds / (kRemoteStreams + 1);
    state.counters["encoded"] = encoded.frames;
    state.counters["decoded"] = decoded_frames;
    state.counters["encode_ms"] =
        encoded.frames ? 1000 * encoding / encoded.frames : 0;
    state.counters["decode_ms"] =
        decoded_frames ? 1000 * decoding / decoded_frames : 0;
    encoder->Release();
    for (auto& decoder : decoders)
      decoder->Release();
  }
}
BENCHMARK(BM_MeetingDirect)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--sender")
    return webrtc::RunSender();
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0)
    return 1;
  self[n] = 0;
  webrtc::g_program = self;
  benchmark::Initialize(&argc, argv);
  webrtc::testing::FactoryHarness harness;
  webrtc::g_harness = &harness;
  // Once a process, before its first call.
  cricket::SrtpSession::InitLibrary();
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* call = reporter.Find("BM_MeetingCall");
  const rtc::MedianReporter::Figures* direct =
      reporter.Find("BM_MeetingDirect");
  if (call && direct && direct->real_time > 0) {
    printf(
        "CPU of the meeting / the same coding called directly: %.3f "
        "(aim <= 1.2)\n",
        call->real_time / direct->real_time);
    // A call that lost frames also coded fewer: its CPU against what the
    // direct calls take for the frames it did encode and render.
    auto counter = [](const rtc::MedianReporter::Figures* f, const char* k) {
      auto it = f->counters.find(k);
      return it == f->counters.end() ? 0.0 : it->second;
    };
    const double coded_ms =
        counter(call, "own_encoded") * counter(direct, "encode_ms") +
        counter(call, "rendered") * counter(direct, "decode_ms");
    if (coded_ms > 0) {
      printf(
          "CPU of the meeting / the direct calls for the frames it coded: "
          "%.3f\n",
          call->real_time / coded_ms);
    }
    // The encoder drops frames for the bit rate in both; what the call
    // loses beyond the reference's share went for lack of time.
    const double kept = counter(direct, "encoded") / webrtc::kFrames;
    const double taken = counter(call, "own_taken");
    printf(
        "Own frames encoded: %.0f of %.0f taken; the direct calls keep "
        "%.1f%%, so %.0f dropped for the bit rate and %.0f beyond it\n",
        counter(call, "own_encoded"), taken, 100 * kept, taken * (1 - kept),
        std::max(0.0, taken * kept - counter(call, "own_encoded")));
  }
  return 0;
}
