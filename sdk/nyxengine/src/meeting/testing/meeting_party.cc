// The role "meeting-party" (see meeting_party.h): one participant of a
// meeting of many engine processes, through the engine's C functions. The
// C callbacks carry no context of their own, and a process holds one
// participant: what they hear lives in this file's one Party.

#include "src/meeting/testing/meeting_party.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_capi_audio.h"
#include "nyx/nyx_capi_engine.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_usermanager.h"
#include "nyx/nyx_capi_video.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/room/testing/two_process_room.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace rtcimp {
namespace testing {
namespace {

using Clock = std::chrono::steady_clock;

const char kPartyRoom[] = "r-meeting-party";
const char kPartner[] = "meeting";
// Frames of a stream kept for zbarimg: one a second, the last few.
constexpr int kKeptPlanes = 4;
constexpr auto kKeepEvery = std::chrono::milliseconds(1000);

// The frames of one other participant's camera: when each came, the
// longest wait between two since the mark, how many came and how often
// their size changed since then, and a few Y planes. Frames come
// on the engine's render thread, the questions on the main thread.
class StreamWatch : public vexo::nyx::IVideoRender {
 public:
  ~StreamWatch() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame || !frame->GetYPlane() || frame->GetWidth() == 0 ||
        frame->GetHeight() == 0)
      return;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    if (marked_) {
      ++markedFrames_;
      if (now - last_ > gap_)
        gap_ = now - last_;
      // A size other than the frame's before (the stream's first frame
      // has none before it).
      if (frames_ > 1 &&
          (frame->GetWidth() != width_ || frame->GetHeight() != height_))
        ++sizeChanges_;
    }
    last_ = now;
    width_ = frame->GetWidth();
    height_ = frame->GetHeight();
    // The first second is the encoder finding its rate.
    if (frames_ < 15 || now - kept_ < kKeepEvery)
      return;
    kept_ = now;
    std::string& plane = planes_[next_++ % kKeptPlanes];
    plane.clear();
    const uint8_t* y = frame->GetYPlane();
    for (unsigned row = 0; row < height_; ++row)
      plane.append(reinterpret_cast<const char*>(y + row * frame->GetYPitch()),
                   width_);
    planeWidth_ = width_;
    planeHeight_ = height_;
  }
  // Gaps count from now (a stream with no frame yet counts from now too).
  void Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    marked_ = true;
    last_ = markedAt_ = Clock::now();
    gap_ = Clock::duration::zero();
    markedFrames_ = 0;
    sizeChanges_ = 0;
  }
  std::string Line(const std::string& owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto gap = gap_;
    if (marked_ && Clock::now() - last_ > gap)
      gap = Clock::now() - last_;
    const auto ms = [](Clock::duration d) {
      return std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    return "stream " + owner + " " + std::to_string(frames_) + " " + ms(gap) +
           " " + std::to_string(width_) + "x" + std::to_string(height_) + " " +
           std::to_string(markedFrames_) + " " +
           ms(marked_ ? Clock::now() - markedAt_ : Clock::duration::zero()) +
           " " + std::to_string(sizeChanges_);
  }
  // Writes the kept planes as PGM files into |folder|; their paths.
  std::vector<std::string> Write(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> paths;
    for (int i = 0; i < std::min(next_, kKeptPlanes); ++i) {
      const std::string path = folder + "/f" + std::to_string(i) + ".pgm";
      std::ofstream out(path, std::ios::binary);
      out << "P5\n"
          << planeWidth_ << " " << planeHeight_ << "\n255\n"
          << planes_[i];
      paths.push_back(path);
    }
    return paths;
  }

 private:
  std::mutex mutex_;
  int frames_ = 0;
  bool marked_ = false;
  Clock::time_point markedAt_;
  int markedFrames_ = 0;
  int sizeChanges_ = 0;
  Clock::time_point last_;
  Clock::duration gap_ = Clock::duration::zero();
  Clock::time_point kept_;
  unsigned width_ = 0, height_ = 0;
  unsigned planeWidth_ = 0, planeHeight_ = 0;
  std::string planes_[kKeptPlanes];
  int next_ = 0;
};

// The resident size, threads and open descriptors of this process.
ProcessFigures OwnFigures() {
  ProcessFigures f;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 6, "VmRSS:") == 0)
      f.rssKb = atol(line.c_str() + 6);
    else if (line.compare(0, 8, "Threads:") == 0)
      f.threads = atoi(line.c_str() + 8);
  }
  if (DIR* dir = opendir("/proc/self/fd")) {
    int n = 0;
    while (dirent* e = readdir(dir))
      n += e->d_name[0] != '.';
    closedir(dir);
    f.fds = n - 1;  // the listing's own descriptor
  }
  timespec cpu;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0)
    f.cpuMs = cpu.tv_sec * 1000L + cpu.tv_nsec / 1000000L;
  return f;
}

// The names of this process's threads and what its descriptors are, each
// sorted: what tells which ones a count that grew holds.
std::string Inventory() {
  std::vector<std::string> threads, fds;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.')
        continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      threads.push_back(name);
    }
    closedir(dir);
  }
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      char target[256];
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      if (e->d_name[0] == '.' || n <= 0)
        continue;
      target[n] = 0;
      // A socket's or pipe's number tells nothing across two listings.
      std::string text(target);
      const size_t open = text.find(":[");
      if (open != std::string::npos)
        text = text.substr(0, open);
      fds.push_back(text);
    }
    closedir(dir);
  }
  std::sort(threads.begin(), threads.end());
  std::sort(fds.begin(), fds.end());
  std::string line = "inventory";
  for (const std::string& t : threads)
    line += " " + t;
  line += " |";
  for (const std::string& f : fds)
    line += " " + f;
  return line;
}

std::string FiguresLine(const ProcessFigures& f) {
  return "figures " + std::to_string(f.rssKb) + " " +
         std::to_string(f.threads) + " " + std::to_string(f.fds) + " " +
         std::to_string(f.cpuMs);
}

// What the callbacks hear, read by the command loop on the same (main)
// thread.
struct Party {
  EventLines events;
  std::string ownCamera;
  std::vector<std::string> announced;  // cameras not yet subscribed
  std::map<std::string, std::unique_ptr<StreamWatch>> watches;  // by camera
  NYXHandle room = nullptr;
  NYXHandle users = nullptr;
  NYXHandle video = nullptr;
  NYXHandle audio = nullptr;
};
Party* g_party = nullptr;

std::string Text(const char* text) {
  return text ? text : "";
}

std::string OwnerOf(const std::string& camera) {
  char owner[64];
  unsigned int size = sizeof(owner);
  if (nyx_usermanager_getOwnerId(g_party->users, camera.c_str(), owner,
                                 &size) != 0)
    return "?";
  return std::string(owner, strnlen(owner, sizeof(owner)));
}

NYXRoomCallback RoomTable() {
  NYXRoomCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onJoinResult = [](NYXHandle, int result) {
    g_party->events.Add("join " + std::to_string(result));
  };
  cb.onLeaveIndication = [](NYXHandle, int reason, const char* user) {
    g_party->events.Add("leave-indication " + std::to_string(reason) + " " +
                        Text(user));
  };
  cb.onConnectionStatus = [](NYXHandle, int status) {
    g_party->events.Add("connection " + std::to_string(status));
  };
  return cb;
}

NYXUserManagerCallback UserTable() {
  NYXUserManagerCallback cb;
  memset(&cb, 0, sizeof(cb));
  // The renders of one who left go with it: it may come back with the
  // same camera.
  cb.onUserLeaveNotify = [](NYXHandle, const NYXUser* user) {
    const std::string id(user->userId,
                         strnlen(user->userId, sizeof(user->userId)));
    g_party->events.Add("user-leave " + id);
    for (auto it = g_party->watches.begin(); it != g_party->watches.end();) {
      if (OwnerOf(it->first) == id) {
        nyx_video_detachRender(g_party->video, it->second.get());
        it = g_party->watches.erase(it);
      } else {
        ++it;
      }
    }
  };
  return cb;
}

NYXVideoCallback VideoTable() {
  NYXVideoCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onPublishLocalResult = [](NYXHandle, int, const char* camera) {
    g_party->ownCamera = Text(camera);
  };
  cb.onPublishCameraNotify = [](NYXHandle, const NYXCamera* camera) {
    const std::string id = camera->device.device.id;
    if (id != g_party->ownCamera && !g_party->watches.count(id))
      g_party->announced.push_back(id);
  };
  cb.onUnpublishCameraNotify = [](NYXHandle video, const NYXCamera* camera) {
    const std::string id = camera->device.device.id;
    auto it = g_party->watches.find(id);
    if (it != g_party->watches.end()) {
      nyx_video_detachRender(video, it->second.get());
      g_party->watches.erase(it);
    }
  };
  cb.onSubscribeResult = [](NYXHandle, int result, const char*) {
    g_party->events.Add("subscribed " + std::to_string(result));
  };
  return cb;
}

// Subscribes to the cameras announced since the last call, each shown in
// a render of its own. The C layer takes a render by the address of its
// IVideoRender, as for the renders it makes on windows.
void SubscribeAnnounced(ChildSide& side) {
  std::vector<std::string> cameras;
  cameras.swap(g_party->announced);
  for (const std::string& camera : cameras) {
    if (g_party->watches.count(camera))
      continue;
    StreamWatch* watch = new StreamWatch;
    g_party->watches[camera].reset(watch);
    const int attached =
        nyx_video_attachRender(g_party->video, camera.c_str(), watch);
    const int subscribed = nyx_video_subscribe(g_party->video, camera.c_str());
    side.Say("subscribe " + OwnerOf(camera) + " " +
             std::to_string(subscribed != 0 ? subscribed : attached));
  }
}

void Join(ChildSide& side, const std::string& userId) {
  static const NYXRoomCallback room = RoomTable();
  static const NYXUserManagerCallback users = UserTable();
  static const NYXVideoCallback video = VideoTable();
  static const NYXAudioCallback audio = {};
  const size_t joinsBefore = g_party->events.All().size();
  int rv = nyx_room_initWithUserId(kPartyRoom, userId.c_str(), &room,
                                   &g_party->room);
  if (rv == 0)
    rv = nyx_usermanager_init(g_party->room, &users, &g_party->users);
  if (rv == 0)
    rv = nyx_video_init(g_party->room, &video, &g_party->video);
  if (rv == 0)
    rv = nyx_audio_init(g_party->room, &audio, &g_party->audio);
  NYXUser user;
  memset(&user, 0, sizeof(user));
  snprintf(user.userId, sizeof(user.userId), "%s", userId.c_str());
  snprintf(user.userName, sizeof(user.userName), "name-%s", userId.c_str());
  if (rv == 0)
    rv = nyx_room_join(g_party->room, &user, nullptr, nullptr);
  std::string result = "none";
  if (rv == 0) {
    side.PumpUntil(
        [&] {
          const std::vector<std::string> all = g_party->events.All();
          for (size_t i = joinsBefore; i < all.size(); ++i) {
            if (all[i].compare(0, 5, "join ") == 0) {
              result = all[i].substr(5);
              return true;
            }
          }
          return false;
        },
        ChildLimitMs(30000));
  }
  side.Say("joined " + (rv != 0 ? std::to_string(rv) : result));
  if (rv != 0 || result != "0")
    return;
  const int camera = nyx_video_publishLocalCamera(g_party->video);
  const int microphone = nyx_audio_openMicrophone(g_party->audio);
  side.Say("published " + std::to_string(camera) + " " +
           std::to_string(microphone));
  // 360p: the virtual camera's 640x480 captured at 640x360, 15 a second.
  side.PumpUntil([] { return !g_party->ownCamera.empty(); },
                 ChildLimitMs(10000));
  const NYXCameraCapability capability = {640, 360, 15};
  if (!g_party->ownCamera.empty())
    nyx_video_updateCaptureCapability(g_party->video,
                                      g_party->ownCamera.c_str(), &capability);
}

void Leave(ChildSide& side) {
  for (auto& entry : g_party->watches)
    nyx_video_detachRender(g_party->video, entry.second.get());
  nyx_room_leave(g_party->room, 0);
  nyx_room_uninit(g_party->room);
  // Late frames may still be on their way to a render: the renders go only
  // after the room (and its streams) went.
  rtcbase::testing::PumpMainThreadPending();
  g_party->watches.clear();
  g_party->announced.clear();
  g_party->ownCamera.clear();
  g_party->room = g_party->users = g_party->video = g_party->audio = nullptr;
  side.Say("left");
}

void Check(ChildSide& side, const std::vector<PartyMember>& people) {
  for (auto& entry : g_party->watches) {
    const std::string owner = OwnerOf(entry.first);
    int pattern = -1;
    for (const PartyMember& p : people) {
      if (p.user == owner)
        pattern = p.pattern;
    }
    char folder[] = "/tmp/meeting_party_frames_XXXXXX";
    std::vector<std::string> paths;
    if (mkdtemp(folder))
      paths = entry.second->Write(folder);
    side.Say("pattern " + owner + " " + std::to_string(paths.size()) + " " +
             std::to_string(FramesOfPattern(paths, pattern)));
    for (const std::string& path : paths)
      std::remove(path.c_str());
    rmdir(folder);
  }
  // The mixer takes the loudest few streams at a time, and the tones
  // pause between their syllables: three seconds hold some of each.
  const std::vector<int16_t> heard =
      SpeakerSamples(side.Get("NYX_PARTY_SPEAKER"), 3);
  std::string tones = "tones";
  for (const PartyMember& p : people)
    tones += " " + std::to_string(static_cast<long>(ToneRatio(heard, p.tone)));
  side.Say(tones);
  side.Say("check end");
}

int RunParty(ChildSide& side) {
  // The log is kept only when asked for: held in memory it grows the
  // resident size measured.
  std::unique_ptr<rtcbase::testing::SdkLogCapture> log;
  if (!side.Get("NYX_PARTY_LOG").empty())
    log.reset(new rtcbase::testing::SdkLogCapture(rtcbase::LS_INFO));
  Party party;
  g_party = &party;
  const std::string userId = side.Get("NYX_PARTY_USER");
  const std::vector<PartyMember> people =
      ParsePeople(side.Get("NYX_PARTY_PEOPLE"));
  NYXEngineCallback engineTable;
  memset(&engineTable, 0, sizeof(engineTable));
  NYXEngineImp::setOemPartnerName(kPartner);
  const std::string server = "127.0.0.1:" + std::to_string(side.port());
  if (nyx_engine_initWithOEM(&engineTable, server.c_str(), kPartner) != 0) {
    side.Say("ready failed");
    return 1;
  }
  McuConfig config;
  config.isCluster = false;
  config.roomServerUri = server;
  NYXEngineImp::instance()->setMcuConfig(config);
  side.Say("ready");
  size_t reported = 0;
  const auto each = [&] {
    const std::vector<std::string> all = party.events.All();
    for (; reported < all.size(); ++reported)
      side.Say(all[reported]);
    if (party.video && !party.announced.empty())
      SubscribeAnnounced(side);
  };
  std::string command;
  // A long run sends a command every few seconds; a bound per command
  // ends a child whose parent went away.
  while (side.NextCommand(&command, ChildLimitMs(600000), each) &&
         command != "quit") {
    if (command == "join") {
      Join(side, userId);
    } else if (command == "leave") {
      Leave(side);
    } else if (command == "mark") {
      for (auto& entry : party.watches)
        entry.second->Mark();
      side.Say("marked");
    } else if (command == "figures") {
      side.Say(FiguresLine(OwnFigures()));
    } else if (command.compare(0, 7, "settle ") == 0) {
      int threads = 0, fds = 0;
      sscanf(command.c_str(), "settle %d %d", &threads, &fds);
      ProcessFigures f;
      side.PumpUntil(
          [&] {
            f = OwnFigures();
            return f.threads <= threads && f.fds <= fds;
          },
          ChildLimitMs(5000));
      side.Say(FiguresLine(f));
    } else if (command == "inventory") {
      side.Say(Inventory());
    } else if (command == "streams") {
      for (auto& entry : party.watches)
        side.Say(entry.second->Line(OwnerOf(entry.first)));
      side.Say("streams end");
    } else if (command == "check") {
      Check(side, people);
    }
  }
  if (party.room)
    Leave(side);
  nyx_engine_uninit();
  g_party = nullptr;
  if (log)
    std::ofstream(side.Get("NYX_PARTY_LOG")) << log->Text();
#if defined(__SANITIZE_ADDRESS__)
  // The role ends with _exit, which skips the leak check of the exit.
  if (__lsan_do_recoverable_leak_check() != 0)
    return 1;
#endif
  side.Say("quit");
  return 0;
}

ChildRole g_role(kMeetingPartyRole, &RunParty);

}  // namespace
}  // namespace testing
}  // namespace rtcimp
