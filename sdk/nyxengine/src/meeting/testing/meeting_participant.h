#pragma once

// One engine process of a meeting run, in the role the run started it in:
// the engine against the run's signalling server, with the virtual devices
// of NYX_VIRTUAL_AV (its own camera pattern, microphone tone and speaker
// file), in the room, as $NYX_MEETING_USER. What its listeners hear it
// says as lines ("join <result>", "connection <status>", "leave-indication
// <reason>", "user-leave <id>", "subscribed <result>"); when the other's
// camera is announced it attaches its render, subscribes and says
// "subscribe <result> <attached>"; a subscription that timed out is asked
// again (meeting_subscription.h). "publish" is answered "published
// <camera> <microphone>", "hear" "tone <other> <own>" (Goertzel power
// ratios of the speaker's last second against a frequency nobody sends);
// on "leave" it leaves, writes its log to $NYX_MEETING_LOG when that is
// set and says "left".

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_render.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_subscription.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace testing {

// When the other's camera is subscribed to again.
enum class Resubscribe {
  // Only after it went (unpublished) and came back: an announcement of a
  // camera still known is the server repeating itself.
  kWhenItCameBack,
  // At every announcement: a re-join that the session does not know of
  // (a media server that forgot its clients) announces it anew.
  kOnEachAnnouncement,
};

class MeetingEvents : public vexo::nyx::IRoom::IListener,
                      public vexo::nyx::IMUserManager::IListener,
                      public vexo::nyx::IMVideo::IListener,
                      public EventLines {
 public:
  explicit MeetingEvents(Resubscribe resubscribe) : resubscribe_(resubscribe) {}

  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId&) override {
    Add("leave-indication " + std::to_string(reason));
  }
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override {
    Add("connection " + std::to_string(status));
  }
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onUserJoinNotify(const vexo::nyx::User&) override {}
  void onUserLeaveNotify(int, const vexo::nyx::User& user) override {
    Add("user-leave " + user.userId);
  }
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    Add("user-leave " + user.userId);
  }
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
  }
  // An own camera is announced here too, after its publish result.
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (camera.id == ownCamera_)
      return;
    if (resubscribe_ == Resubscribe::kOnEachAnnouncement ||
        remoteCamera_.empty()) {
      remoteCamera_ = camera.id;
      ++announced_;
    }
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (camera.id == remoteCamera_)
      remoteCamera_.clear();
  }
  void onSubscribeResult(int result, const std::string&) override {
    Add("subscribed " + std::to_string(result));
  }
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int, const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ownCamera_ = deviceId;
  }
  void onUnpublishLocalResult(int, const std::string&) override {}

  // The other's camera while it is published; empty before and after.
  std::string remoteCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteCamera_;
  }
  std::string ownCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ownCamera_;
  }
  // How many announcements of the other's camera called for a
  // subscription.
  int announced() {
    std::lock_guard<std::mutex> lock(mutex_);
    return announced_;
  }

 private:
  const Resubscribe resubscribe_;
  std::mutex mutex_;
  std::string ownCamera_;
  std::string remoteCamera_;
  int announced_ = 0;
};

class MeetingParticipant {
 public:
  // |logLevel|: what of the engine's log is kept (for the log file and
  // the role's own look at it).
  MeetingParticipant(ChildSide& side,
                     Resubscribe resubscribe = Resubscribe::kWhenItCameBack,
                     rtcbase::LoggingSeverity logLevel = rtcbase::LS_VERBOSE)
      : side_(side),
        log_(logLevel),
        events_(resubscribe),
        user_(side.Get("NYX_MEETING_USER")),
        otherPattern_(atoi(side.Get("NYX_MEETING_OTHER_PATTERN").c_str())),
        ownTone_(atof(side.Get("NYX_MEETING_OWN_TONE").c_str())),
        otherTone_(atof(side.Get("NYX_MEETING_OTHER_TONE").c_str())) {}
  ~MeetingParticipant() { Leave(); }

  // Starts the engine (|name| names it in its log), with |camera| as its
  // default camera capability when given, joins |room| and says "joined
  // 0", or "joined failed" and false.
  bool Join(const std::string& room,
            const char* name = "meeting",
            vexo::nyx::CameraCapability* camera = nullptr) {
    engine_ = StartRoomEngine(&engineListener_, side_.port(), name);
    if (engine_ && camera &&
        engine_->setOption(vexo::nyx::eo_camera_capability_default,
                           camera) != 0) {
      side_.Say("joined failed");
      return false;
    }
    room_ = engine_ ? vexo::nyx::IRoom::obtain(room, user_) : nullptr;
    if (!room_) {
      side_.Say("joined failed");
      return false;
    }
    room_->setListener(&events_);
    vexo::nyx::IMUserManager::getUserManager(room_)->setListener(&events_);
    video_ = vexo::nyx::IMVideo::getVideo(room_);
    audio_ = vexo::nyx::IMAudio::getAudio(room_);
    video_->setListener(&events_);
    vexo::nyx::User user;
    user.userId = user_;
    user.userName = "name-" + user_;
    if (room_->join(user, "", nullptr) != 0 || !events_.Wait("join 0")) {
      side_.Say("joined failed");
      return false;
    }
    side_.Say("joined 0");
    joined_ = true;
    reported_ = events_.All().size();
    return true;
  }

  // Between commands: says what the listeners heard since, asks again for
  // a subscription that timed out, and subscribes |render| to the other's
  // camera when it is announced.
  void Each(vexo::nyx::IVideoRender* render) {
    const std::vector<std::string> all = events_.All();
    for (; reported_ < all.size(); ++reported_) {
      side_.Say(all[reported_]);
      ResubscribeTimedOut(side_, all[reported_], video_,
                          events_.remoteCamera(), &resubscribed_);
    }
    const std::string camera = events_.remoteCamera();
    if (subscribed_ < events_.announced() && !camera.empty()) {
      subscribed_ = events_.announced();
      video_->detachRender(render);
      const int attached = video_->attachRender(camera, render);
      side_.Say("subscribe " + std::to_string(video_->subscribe(camera)) +
                " " + std::to_string(attached));
      render_ = render;
    }
  }

  // The commands every participant answers alike; false for others.
  bool Answer(const std::string& command) {
    if (command == "publish") {
      side_.Say("published " + std::to_string(video_->publishLocalCamera()) +
                " " + std::to_string(audio_->openMicrophone()));
      return true;
    }
    if (command == "hear") {
      side_.Say(Tone());
      return true;
    }
    return false;
  }

  // "tone <other> <own>" of the speaker's last |seconds|.
  std::string Tone(int seconds = 1) const {
    const std::vector<int16_t> heard =
        SpeakerSamples(side_.Get("NYX_MEETING_SPEAKER"), seconds);
    return "tone " +
           std::to_string(static_cast<long>(ToneRatio(heard, otherTone_))) +
           " " + std::to_string(static_cast<long>(ToneRatio(heard, ownTone_)));
  }

  // Leaves and says "left"; once, and only after a join (a participant
  // that could not join just ends).
  void Leave() {
    if (!joined_)
      return;
    joined_ = false;
    if (video_ && render_)
      video_->detachRender(render_);
    if (room_) {
      room_->leave(0);
      room_->release();
    }
    engine_->release();
    const std::string path = side_.Get("NYX_MEETING_LOG");
    if (!path.empty())
      std::ofstream(path) << log_.Text();
    side_.Say("left");
  }

  vexo::nyx::IRoom* room() { return room_; }
  vexo::nyx::IMVideo* video() { return video_; }
  vexo::nyx::IMAudio* audio() { return audio_; }
  MeetingEvents& events() { return events_; }
  const rtcbase::testing::SdkLogCapture& log() const { return log_; }
  int otherPattern() const { return otherPattern_; }

 private:
  ChildSide& side_;
  rtcbase::testing::SdkLogCapture log_;
  NullEngineListener engineListener_;
  MeetingEvents events_;
  const std::string user_;
  const int otherPattern_;
  const double ownTone_;
  const double otherTone_;
  NYXEngineImp* engine_ = nullptr;
  vexo::nyx::IRoom* room_ = nullptr;
  vexo::nyx::IMVideo* video_ = nullptr;
  vexo::nyx::IMAudio* audio_ = nullptr;
  vexo::nyx::IVideoRender* render_ = nullptr;
  size_t reported_ = 0;
  int subscribed_ = 0;
  int resubscribed_ = 0;
  bool joined_ = false;
};

}  // namespace testing
}  // namespace rtcimp
