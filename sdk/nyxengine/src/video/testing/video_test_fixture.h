/*
 * Drives the video module in a test with scripted cameras, room and stream session, so that what
 * the module asks for and reports can be compared as plain text lines. The test calls Joined(),
 * which completes a join and only then hands the module the session. From then on the module's
 * calls append to the session's list, which Take() empties, while its callbacks append to the
 * listener's list, which Await() empties. Setters on the session choose what later calls answer,
 * so a test sets them before it triggers the module. Both recorders guard their state with their
 * own mutex, as calls may come from a thread other than the test's.
 */
#pragma once

// The video module's test fixture: a joined room over a scripted stream
// session that records the calls it is given and answers as far as the
// module relies on it, a recording listener and an application frame
// source that only tells its format.

#include <stdint.h>
#include <stdio.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/cameradeviceimp.h"
#include "src/video/videoimp.h"

namespace rtcimp {
namespace testing {

using Lines = std::vector<std::string>;

// "1280x720", and " #RRGGBB" after it for a background that is not black.
inline std::string MixerSizeText(int32_t width,
                                 int32_t height,
                                 int32_t background) {
  // A 1280 by 720 canvas with background 0xFF gives "1280x720 #0000FF"; with background 0 it gives
  // just "1280x720".
  std::string text = std::to_string(width) + "x" + std::to_string(height);
  if (background != 0) {
    // Large enough for any value: %06X pads to six digits but may print eight, so the longest text
    // is two characters, eight digits and the terminating zero, 11 bytes in all.
    char colour[16];
    snprintf(colour, sizeof(colour), " #%06X",
             static_cast<unsigned>(background));
    text += colour;
  }
  return text;
}
using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;
using vexo::nyx::PublishVideoOptions;

// The text stands for the whole id, both in the recorded lines and as the key of the session's
// sets. Two ids count as the same media only if user, device and numeric type all agree.
inline std::string Key(const MediaId& id) {
  return id.userId + "/" + id.deviceId + "/" + std::to_string(id.type);
}

// Answers the video calls as a stream session does, as far as the module
// relies on it, and records each as one line.
class ScriptedVideoSession : public testing::NullStreamSession {
 public:
  int setVideoSink(ConnectionVideoSink* sink) override {
    // Stored without a line in the call list, so a test that compares Take() does not see the sink
    // being set; sink() shows it instead.
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    return 0;
  }
  int setVideoBitrate(const MediaId& id,
                      int32_t minBps,
                      int32_t maxBps,
                      bool flag) override {
    // The line holds the values as the module passed them, before the adjustment below, while
    // getVideoBitrate() returns the adjusted ones.
    Record("setVideoBitrate " + Key(id) + " " + std::to_string(minBps) + " " +
           std::to_string(maxBps) + (flag ? " 1" : " 0"));
    // A zero maximum is refused before anything is stored, so an earlier bitrate for the device
    // stays in force.
    if (maxBps == 0)
      return 1008;
    // Keeps the minimum below the maximum. Asked for 700000 to 600000, it stores 592000 to 600000.
    // With a maximum of 8000 the subtraction would leave 0, so half is taken and 4000 is stored.
    if (minBps >= maxBps)
      minBps = maxBps - 8000 < 1 ? maxBps / 2 : maxBps - 8000;
    std::lock_guard<std::mutex> lock(mutex_);
    // Keyed by device alone, without user or type, because getVideoBitrate() is given only a
    // device id.
    bitrates_[id.deviceId] = {minBps, maxBps};
    // The range has been stored by now, so a failure set through SetBitrateAnswer() still changes
    // what getVideoBitrate() reports.
    return bitrate_answer_;
  }
  int getVideoBitrate(const std::string& deviceId,
                      int32_t& minBps,
                      int32_t& maxBps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map's index operator adds a zero pair for an unknown device, so a device whose bitrate
    // was never set reads as 0 and 0, and the call still returns 0.
    minBps = bitrates_[deviceId].first;
    maxBps = bitrates_[deviceId].second;
    return 0;
  }
  int previewMedia(const MediaId& id,
                   PublishVideoOptions options,
                   vexo::nyx::IVideoRender* render,
                   vexo::nyx::FakeVideoCapturer* capturer) override {
    // The render and the capturer are only tested for null and never used, which is why a made-up
    // address such as kRender will do here.
    Record("previewMedia " + Key(id) + " " + std::to_string(options.getMask()) +
           (render ? " render" : "") + (capturer ? " capturer" : ""));
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike publishing, a preview changes the state by itself: isMediaInPreview() is true from
    // here until unpreviewMedia().
    previewing_.insert(Key(id));
    return 0;
  }
  int unpreviewMedia(const MediaId& id) override {
    Record("unpreviewMedia " + Key(id));
    std::lock_guard<std::mutex> lock(mutex_);
    // erase returns how many entries it removed, so stopping a preview that is not running, or
    // stopping it twice, answers 1011.
    return previewing_.erase(Key(id)) ? 0 : 1011;
  }
  int publishMedia(const MediaId& id,
                   const PublishVideoOptions& options,
                   vexo::nyx::FakeVideoCapturer* capturer) override {
    // Only records. published_ is left alone, so isMediaPublished() stays false until the test
    // calls SetPublished().
    Record("publishMedia " + Key(id) + " " + std::to_string(options.getMask()) +
           (capturer ? " capturer" : ""));
    return 0;
  }
  int publishMedia(const MediaId& id,
                   const PublishVideoOptions& options) override {
    // Forwards with a null capturer, so both overloads leave the same line when no capturer is
    // given.
    return publishMedia(id, options, nullptr);
  }
  int unpublishMedia(const MediaId& id) override {
    Record("unpublishMedia " + Key(id));
    return 0;
  }
  int changeVideoQuality(const MediaId& id,
                         vexo::nyx::StreamType stream,
                         CameraCapability capability,
                         bool changeCapture) override {
    // The frame rate is written only when it is not zero: 640x480 at 30 reads "640x480x30", and
    // with maxFPS 0 it reads "640x480". The last digit is changeCapture.
    Record("changeVideoQuality " + Key(id) + " " + std::to_string(stream) +
           " " + std::to_string(capability.width) + "x" +
           std::to_string(capability.height) +
           (capability.maxFPS ? "x" + std::to_string(capability.maxFPS) : "") +
           (changeCapture ? " 1" : " 0"));
    std::lock_guard<std::mutex> lock(mutex_);
    return quality_answer_;
  }
  int attachRender(const MediaId& id, vexo::nyx::IVideoRender*) override {
    Record("attachRender " + Key(id));
    std::lock_guard<std::mutex> lock(mutex_);
    // Remembers the calling thread so that a test can check where the module attaches renders.
    // Each call overwrites the one before.
    attach_thread_ = rtcbase::RtThread::current();
    return 0;
  }
  int detachRender(vexo::nyx::IVideoRender*) override {
    // Writes the fixed word "render" in place of a key, which tells this overload from the one
    // that detaches by media id.
    Record("detachRender render");
    return 0;
  }
  int detachRender(const MediaId& id) override {
    Record("detachRender " + Key(id));
    return 0;
  }
  int unsubscribeMedia(const MediaId& id) override {
    Record("unsubscribeMedia " + Key(id));
    return 0;
  }
  int subscribeMedia(const MediaId& id,
                     vexo::nyx::StreamType stream,
                     vexo::nyx::VideoQuality level) override {
    Record("subscribeMedia " + Key(id) + " stream " + std::to_string(stream) +
           " level " + std::to_string(level));
    return 0;
  }
  int changeSubscribedVideoQuality(const MediaId& id,
                                   vexo::nyx::VideoQuality level) override {
    Record("changeSubscribedVideoQuality " + Key(id) + " level " +
           std::to_string(level));
    return 0;
  }
  int switchLocalMedia(const MediaId& from, const MediaId& to) override {
    Record("switchLocalMedia " + Key(from) + " " + Key(to));
    std::lock_guard<std::mutex> lock(mutex_);
    return switch_answer_;
  }
  int muteMedia(const MediaId& id, bool mute) override {
    Record("muteMedia " + Key(id) + (mute ? " 1" : " 0"));
    return 0;
  }
  int getCapturedCapability(const MediaId& id,
                            CameraCapability& capability) override {
    Record("getCapturedCapability " + Key(id));
    std::lock_guard<std::mutex> lock(mutex_);
    capability = captured_;
    return 0;
  }
  bool isCameraOngoing(const MediaId& id, const std::string& kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The text built here must equal the one given to SetTask() character by character, for
    // example "ongoing " followed by the key, a space and the kind.
    return tasks_.count("ongoing " + Key(id) + " " + kind) != 0;
  }
  bool isCameraWait(const MediaId& id, const std::string& kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.count("wait " + Key(id) + " " + kind) != 0;
  }
  bool setRemoteUnpubed(const MediaId& id) override {
    Record("setRemoteUnpubed " + Key(id));
    return true;
  }
  bool getSubscribedMedias(std::vector<MediaId>& medias,
                           const std::string& kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // For any other kind the caller's vector is left as it was, and the call still returns true.
    if (kind == "video")
      medias = subscribed_;
    return true;
  }
  bool isMediaSubscribed(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaId& media : subscribed_) {
      if (Key(media) == Key(id))
        return true;
    }
    return false;
  }
  int setMixerDataListener(vexo::nyx::IVideoRender* listener) override {
    Record(listener ? "setMixerDataListener" : "setMixerDataListener null");
    return 0;
  }
  int setMixerMainVideo(const MediaId& id) override {
    Record("setMixerMainVideo " + Key(id));
    std::lock_guard<std::mutex> lock(mutex_);
    // Either this call or setMixerVideoSize() makes the joiner exist. Nothing resets it, so
    // overlays succeed for the rest of the session's life.
    joiner_ = true;
    return 0;
  }
  int setMixerVideoSize(int32_t width,
                        int32_t height,
                        int32_t background) override {
    Record("setMixerVideoSize " + MixerSizeText(width, height, background));
    std::lock_guard<std::mutex> lock(mutex_);
    joiner_ = true;
    return 0;
  }
  int addOverlayVideo(const MediaId& id,
                      int32_t zOrder,
                      float,
                      float,
                      float,
                      float) override {
    // The position and size are not recorded, only the key and the z-order. The integer overloads
    // add "px" to the name, so a test can see which form the module chose.
    return Overlay("addOverlayVideo", id, zOrder);
  }
  int addOverlayVideo(const MediaId& id,
                      int32_t zOrder,
                      int32_t,
                      int32_t,
                      int32_t,
                      int32_t) override {
    return Overlay("addOverlayVideo px", id, zOrder);
  }
  int updateOverlayVideo(const MediaId& id,
                         int32_t zOrder,
                         float,
                         float,
                         float,
                         float) override {
    return Overlay("updateOverlayVideo", id, zOrder);
  }
  int updateOverlayVideo(const MediaId& id,
                         int32_t zOrder,
                         int32_t,
                         int32_t,
                         int32_t,
                         int32_t) override {
    return Overlay("updateOverlayVideo px", id, zOrder);
  }
  int removeOverlayVideo(const MediaId& id) override {
    Record("removeOverlayVideo " + Key(id));
    return 0;
  }
  int clearOverlayVideo() override {
    Record("clearOverlayVideo");
    return 0;
  }
  bool isMediaInPreview(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answered without a line in the call list, so the number of times the module asks does not
    // affect what a test compares.
    return previewing_.count(Key(id)) != 0;
  }
  bool isMediaPublished(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_.count(Key(id)) != 0;
  }
  bool isMediaUnpublishing(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return unpublishing_.count(Key(id)) != 0;
  }

  void SetBitrateAnswer(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    bitrate_answer_ = answer;
  }
  void SetSwitchAnswer(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch_answer_ = answer;
  }
  void SetQualityAnswer(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    quality_answer_ = answer;
  }
  void SetCaptured(const CameraCapability& capability) {
    std::lock_guard<std::mutex> lock(mutex_);
    captured_ = capability;
  }
  // |task|: "ongoing KEY kind" or "wait KEY kind".
  void SetTask(const std::string& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.insert(task);
  }
  // Sets both states at once, and each flag adds or removes its entry. Passing true and true
  // describes a published camera whose unpublishing is still under way.
  void SetPublished(const MediaId& id, bool published, bool unpublishing) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (published)
      published_.insert(Key(id));
    else
      published_.erase(Key(id));
    if (unpublishing)
      unpublishing_.insert(Key(id));
    else
      unpublishing_.erase(Key(id));
  }
  void SetSubscribed(const std::vector<MediaId>& medias) {
    std::lock_guard<std::mutex> lock(mutex_);
    subscribed_ = medias;
  }
  void SetPreviewing(const MediaId& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    previewing_.insert(Key(id));
  }
  rtcbase::RtThread* attachThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return attach_thread_;
  }
  ConnectionVideoSink* sink() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sink_;
  }
  // Hands over the lines recorded so far and leaves the list empty, so the next call returns only
  // what came after this one.
  Lines Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Lines calls;
    calls.swap(calls_);
    return calls;
  }

 protected:
  // Takes the mutex itself. As std::mutex is not recursive, a method must call this before it
  // locks for its own state, or it would block on itself.
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }

  // 1015 until the joiner exists, as the session answers.
  int Overlay(const char* what, const MediaId& id, int32_t zOrder) {
    // Recorded before the answer is chosen, so overlays refused with 1015 appear in the call list
    // too.
    Record(std::string(what) + " " + Key(id) + " z" + std::to_string(zOrder));
    std::lock_guard<std::mutex> lock(mutex_);
    return joiner_ ? 0 : 1015;
  }

  std::mutex mutex_;
  ConnectionVideoSink* sink_ = nullptr;
  rtcbase::RtThread* attach_thread_ = nullptr;
  bool joiner_ = false;
  std::vector<MediaId> subscribed_;
  int bitrate_answer_ = 0;
  int switch_answer_ = 0;
  int quality_answer_ = 0;
  CameraCapability captured_;
  std::set<std::string> tasks_;
  std::map<std::string, std::pair<int32_t, int32_t>> bitrates_;
  std::set<std::string> previewing_;
  std::set<std::string> published_;
  std::set<std::string> unpublishing_;
  Lines calls_;
};

// An application frame source that only tells its frame format.
class FormatOnlyCapturer : public vexo::nyx::FakeVideoCapturer {
 public:
  explicit FormatOnlyCapturer(vexo::nyx::FourCC format) : format_(format) {}
  // Never reports itself as running, and the two input methods drop what they are given and return
  // 0. Only the format can be read back or changed.
  bool isRunning() override { return false; }
  int inputCapturedFrame(uint64_t,
                         vexo::nyx::FourCC,
                         int32_t,
                         int32_t,
                         const uint8_t*,
                         uint32_t,
                         int32_t,
                         bool) override {
    return 0;
  }
  int inputEncodedFrame(uint64_t,
                        int32_t,
                        int32_t,
                        const uint8_t*,
                        uint32_t) override {
    return 0;
  }
  vexo::nyx::FourCC getFourFormat() override { return format_; }
  int setFourFormat(vexo::nyx::FourCC format) override {
    format_ = format;
    return 0;
  }

 private:
  vexo::nyx::FourCC format_;
};

// Every event as one line, with the thread it ran on.
class RecordingVideoListener : public vexo::nyx::IMVideo::IListener {
 public:
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& id) override {
    Add("status " + std::to_string(status) + " " + id);
  }
  void onCameraDataNotify(int level,
                          const std::string& description,
                          const std::string& id) override {
    Add("data " + std::to_string(level) + " " + description + " " + id);
  }
  void onPublishCameraNotify(const Camera& camera) override {
    Add("published " + camera.id + " " + std::to_string(camera.status));
  }
  void onUnpublishCameraNotify(const Camera& camera) override {
    Add("unpublished " + camera.id + " " +
        std::to_string(camera.publishOptions.getMask()));
  }
  void onSubscribeResult(int result, const std::string& id) override {
    Add("subscribe " + std::to_string(result) + " " + id);
  }
  void onUnsubscribeResult(int result, const std::string& id) override {
    Add("unsubscribe " + std::to_string(result) + " " + id);
  }
  void onPublishLocalResult(int result, const std::string& id) override {
    Add("publishLocal " + std::to_string(result) + " " + id);
  }
  void onUnpublishLocalResult(int result, const std::string& id) override {
    Add("unpublishLocal " + std::to_string(result) + " " + id);
  }

  Lines Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy and keeps the list, unlike Await(), which empties it.
    return events_;
  }
  // Looks at the thread of every event since the listener was made, including those Await() has
  // already taken, because Await() leaves threads_ as it is. With no events at all it returns
  // true.
  bool AllOn(rtcbase::RtThread* thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (rtcbase::RtThread* t : threads_) {
      if (t != thread)
        return false;
    }
    return true;
  }
  // Pumps the main thread until |count| events arrived, then a little
  // longer to show that no more come.
  Lines Await(size_t count) {
    // The mutex is held only inside Events(), not across the pump, since a callback run by the
    // pump takes it in Add(). The pump's result is not checked, so a list shorter than |count| can
    // come back and the caller should compare the contents.
    rtcbase::testing::PumpMainThreadUntil(
        [&] { return Events().size() >= count; });
    // The condition never holds, so the pump runs for its whole limit and late or duplicate events
    // still land in the list.
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 30);
    std::lock_guard<std::mutex> lock(mutex_);
    Lines events;
    events.swap(events_);
    return events;
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The line and its thread are added under one lock, so another thread's event cannot come
    // between them.
    events_.push_back(line);
    threads_.push_back(rtcbase::RtThread::current());
  }

  std::mutex mutex_;
  Lines events_;
  std::vector<rtcbase::RtThread*> threads_;
};

// A recognisable non-null address with no object behind it. It may be passed on and compared but
// must never be dereferenced.
inline vexo::nyx::IVideoRender* const kRender =
    reinterpret_cast<vexo::nyx::IVideoRender*>(0x1000);

// The order of the bases matters: the device proxy is built before the room fixture and destroyed
// after it.
class VideoTest : public DeviceProxyScope, public RoomFixture {
 protected:
  explicit VideoTest(bool twoCameras = true) {
    // The cameras are added here because the join loads them, so they must be in place before
    // Joined() runs.
    proxy_.AddCamera("Front", "{front}",
                     {CameraCapability(640, 480, 30),
                      CameraCapability(1280, 720, 30)});
    if (twoCameras)
      proxy_.AddCamera("Back", "{back}", {CameraCapability(640, 480, 30)});
  }
  ~VideoTest() override {
    // The room is null if the test never made one. Otherwise the listener is detached while the
    // room still exists, since the base class is torn down only after this body.
    if (room_)
      video()->setListener(nullptr);
  }
  VideoImp* video() { return room_->getVideoImp(); }
  CameraDeviceImp* cameras() { return video()->cameraDeviceImp(); }
  // Joins (which loads the cameras) and gives the module the scripted
  // session.
  void Joined() {
    // A failed ASSERT returns from this method only, so the test body goes on after it; a test
    // that must stop has to check for the failure itself.
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree));
    ASSERT_TRUE(PumpUntilEvents(1));
    SyncWorker();
    // Taken after the worker has been synchronised, so messages queued by the join fall before the
    // mark. With 3 sent by then and 5 later, SentTypes() reads the entries at 3 and 4, and
    // SentByTheJoin() those at 0 to 2.
    joinSent_ = main()->Sent().size();
    video()->SetStreamSession(session_.get());
    // Setting the session must have made the module register itself as the session's video sink.
    ASSERT_EQ(video(), session_->sink());
  }
  std::string IdOf(const std::string& name) {
    std::vector<Camera> list;
    cameras()->getLocalCameras(list);
    for (const Camera& camera : list) {
      if (camera.name == name)
        return camera.id;
    }
    // An unknown name gives an empty id, and of several cameras with one name the first listed
    // wins.
    return std::string();
  }
  // The types of the room messages the main session sent since the join.
  std::vector<int> SentTypes() {
    std::vector<int> types;
    const std::vector<std::string> sent = main()->Sent();
    for (size_t i = joinSent_; i < sent.size(); ++i) {
      room_pdu::Packet parsed;
      // Messages that do not parse as a room envelope are left out, so the result can be shorter
      // than the number sent.
      if (room_pdu::ParseEnvelope(sent[i].data(), sent[i].size(), &parsed))
        types.push_back(parsed.type());
    }
    return types;
  }
  // The room messages sent during the join, after the join request.
  std::vector<room_pdu::Packet> SentByTheJoin() {
    std::vector<room_pdu::Packet> packets;
    const std::vector<std::string> sent = main()->Sent();
    // The second bound keeps the index inside the list should it hold fewer messages than were
    // counted at the join.
    for (size_t i = 0; i < joinSent_ && i < sent.size(); ++i) {
      room_pdu::Packet parsed;
      if (room_pdu::ParseEnvelope(sent[i].data(), sent[i].size(), &parsed) &&
          parsed.type() != room_pdu::INVITE_ROOM_REQ1)
        packets.push_back(parsed);
    }
    return packets;
  }

  size_t joinSent_ = 0;  // what the main session sent by the join's end
  rtcbase::scoped_refptr<ScriptedVideoSession> session_{
      new rtcbase::RefCountedObject<ScriptedVideoSession>()};
};

}  // namespace testing
}  // namespace rtcimp
