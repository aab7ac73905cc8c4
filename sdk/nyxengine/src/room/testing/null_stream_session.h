/*
 * Gives StreamSession a concrete form in which calls have no effect, so a derived fake overrides
 * just the operations its test looks at. Arguments are ignored: sinks, channels, listeners and
 * renders are not stored, nothing is called back, and output parameters keep the value the caller
 * put in. CountedSession adds one thing to this, a count of destroyed sessions kept outside the
 * session, with which a test can check that the last reference was really dropped.
 */
#pragma once

// A stream session that does nothing: every operation answers its type's
// zero (0, false, empty, null). Fakes of the room's tests derive from it
// and override what they record.

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/streamsession.h"

namespace rtcimp {
namespace testing {

// Each method is marked override, so a signature changed in StreamSession fails to compile here
// instead of quietly leaving a method that nobody calls. A new pure virtual there needs a body
// here too, or the fakes derived from this class become abstract and can no longer be created.
class NullStreamSession : public StreamSession {
 public:
  // The braces value-initialize whatever the return type is: 0 for int, false for bool, null for a
  // pointer, a default value for a class. The sink is dropped, so no state change ever reaches the
  // room from this session.
  int initlize(ConnectionSink*, bool) override { return {}; }
  int uninitlize() override { return {}; }
  int reconnect(ConnectionSink*, bool) override { return {}; }
  int refreshNetwork() override { return {}; }
  int closeConnect() override { return {}; }
  // Does not register as a listener, so frames on the channel pass this session by. A fake that
  // wants them must add itself and also remove itself again, as FakeStreamSession does.
  int setSignalChannel(rtcbase::SignalChannel*) override { return {}; }
  void receiveEarlyRecord(rtcbase::SignalChannel*,
                          const std::string&) override {}
  int setParams(const std::string&,
                int32_t,
                const std::string&,
                bool,
                bool,
                const std::string&,
                const std::string&,
                const std::string&,
                const std::string&,
                const std::string&,
                const std::string&) override {
    return {};
  }
  int setAudioCodec(const std::string&) override { return {}; }
  int setAutoAudioSubscrib(bool) override { return {}; }
  int setVideoBitrate(const MediaId&, int32_t, int32_t, bool) override {
    return {};
  }
  // Both output numbers stay as they were. A caller that reads them after the 0 sees its own
  // initial values.
  int getVideoBitrate(const std::string&, int32_t&, int32_t&) override {
    return {};
  }
  int addIceServer(const IceServerInfo&) override { return {}; }
  int addIceServers(const std::vector<IceServerInfo>&) override { return {}; }
  int setRemoteICEaddr(const std::string&, bool) override { return {}; }
  int setRemoteICECandidate(const std::string&,
                            int32_t,
                            const std::string&) override {
    return {};
  }
  // The body is discarded; a fake that checks what was sent has to keep it in its own override.
  int sendPdu(int32_t, int32_t, int32_t, int32_t, const std::string&) override {
    return {};
  }
  // Answers the State whose value is zero on each call, whatever was called before; starting or
  // closing the session does not move it.
  State getState() override { return {}; }
  int getCapturedCapability(const MediaId&,
                            vexo::nyx::CameraCapability&) override {
    return {};
  }
  int setAudioSink(ConnectionAudioSink*) override { return {}; }
  int setVideoSink(ConnectionVideoSink*) override { return {}; }
  int setScreenSink(ConnectionScreenSink*) override { return {}; }
  int setExcludedWindows(const vexo::nyx::ScreenWindow&,
                         const std::vector<vexo::nyx::WindowId>&) override {
    return {};
  }
  int setExcludedWindows(const std::vector<vexo::nyx::WindowId>&) override {
    return {};
  }
  int setAnnotationScreenCapture(const vexo::nyx::ScreenWindow&,
                                 AnnotationCapture*) override {
    return {};
  }
  // A derived class that overrides one publishMedia hides the other overloads of that name for
  // calls made through its own type. Calls through StreamSession still find them all.
  int publishMedia(const MediaId&,
                   const vexo::nyx::PublishVideoOptions&,
                   vexo::nyx::FakeVideoCapturer*) override {
    return {};
  }
  int publishMedia(const MediaId&,
                   const vexo::nyx::PublishVideoOptions&) override {
    return {};
  }
  int publishMedia(const MediaId&) override { return {}; }
  int unpublishMedia(const MediaId&) override { return {}; }
  int subscribeMedia(const MediaId&,
                     vexo::nyx::StreamType,
                     vexo::nyx::VideoQuality) override {
    return {};
  }
  int subscribeMedia(const MediaId&) override { return {}; }
  int unsubscribeMedia(const MediaId&) override { return {}; }
  int switchLocalMedia(const MediaId&, const MediaId&) override { return {}; }
  int previewMedia(const MediaId&,
                   vexo::nyx::PublishVideoOptions,
                   vexo::nyx::IVideoRender*,
                   vexo::nyx::FakeVideoCapturer*) override {
    return {};
  }
  int unpreviewMedia(const MediaId&) override { return {}; }
  int changeVideoQuality(const MediaId&,
                         vexo::nyx::StreamType,
                         vexo::nyx::CameraCapability,
                         bool) override {
    return {};
  }
  int attachRender(const MediaId&, vexo::nyx::IVideoRender*) override {
    return {};
  }
  // A literal nullptr selects this overload, since a conversion to a pointer ranks above one to a
  // class such as MediaId.
  int detachRender(vexo::nyx::IVideoRender*) override { return {}; }
  int detachRender(const MediaId&) override { return {}; }
  MediaId getMediaIdOfRender(vexo::nyx::IVideoRender*) override { return {}; }
  // Null even after attachRender, because the render was never stored.
  vexo::nyx::IVideoRender* getRender(const MediaId&) override { return {}; }
  int muteMedia(const MediaId&, bool) override { return {}; }
  int muteRemoteAudio(bool) override { return {}; }
  int monitorAudioLevel(bool) override { return {}; }
  bool isMediaInPreview(const MediaId&) override { return {}; }
  bool isMediaUnpublishing(const MediaId&) override { return {}; }
  // Stays false after publishMedia returned 0, so code that waits for this to turn true needs a
  // fake with its own override.
  bool isMediaPublished(const MediaId&) override { return {}; }
  bool isMediaSubscribed(const MediaId&) override { return {}; }
  bool setRemoteUnpubed(const MediaId&) override { return {}; }
  // Returns false without clearing the vector: entries the caller had in it are still there
  // afterwards.
  bool getPublishedMedias(std::vector<MediaId>&, const std::string&) override {
    return {};
  }
  bool getSubscribedMedias(std::vector<MediaId>&, const std::string&) override {
    return {};
  }
  bool reservedQuery(const MediaId&, const std::string&) override { return {}; }
  int startRemoteAudioFrameCallback(const MediaId&,
                                    const std::string&,
                                    IAudioDataListener*,
                                    const vexo::nyx::AudioCodecInst&) override {
    return {};
  }
  int stopRemoteAudioFrameCallback(const MediaId&,
                                   const std::string&) override {
    return {};
  }
  int startLocalAudioFrameCallback(const MediaId&,
                                   const std::string&,
                                   IAudioDataListener*,
                                   const vexo::nyx::AudioCodecInst&) override {
    return {};
  }
  int stopLocalAudioFrameCallback(const std::string&) override { return {}; }
  int startMixerAudioFrameCallback(const std::string&,
                                   IAudioDataListener*,
                                   const vexo::nyx::AudioCodecInst&) override {
    return {};
  }
  int stopMixerAudioFrameCallback(const std::string&) override { return {}; }
  int setMixerDataListener(vexo::nyx::IVideoRender*) override { return {}; }
  int setMixerMainVideo(const MediaId&) override { return {}; }
  int setMixerVideoSize(int32_t, int32_t, int32_t) override { return {}; }
  // Chosen when the last four arguments are floats, while four ints choose the overload below.
  // Mixing the two, or passing doubles such as 0.5, is ambiguous and does not compile.
  int addOverlayVideo(const MediaId&, int32_t, float, float, float, float)
      override {
    return {};
  }
  int addOverlayVideo(const MediaId&,
                      int32_t,
                      int32_t,
                      int32_t,
                      int32_t,
                      int32_t) override {
    return {};
  }
  int updateOverlayVideo(const MediaId&, int32_t, float, float, float, float)
      override {
    return {};
  }
  int updateOverlayVideo(const MediaId&,
                         int32_t,
                         int32_t,
                         int32_t,
                         int32_t,
                         int32_t) override {
    return {};
  }
  int removeOverlayVideo(const MediaId&) override { return {}; }
  int clearOverlayVideo() override { return {}; }
  int enableStats(bool) override { return {}; }
  // The report is left unchanged, so what the caller had gathered in it before the call survives.
  int getPduStatisticInfo(statistic_pdu::StatisticDataInfo&) override {
    return {};
  }
  // The statistics are a default value built for each call, not a shared object, so a caller may
  // change its copy freely.
  vexo::nyx::RoomStats getRoomStats() override { return {}; }
  vexo::nyx::MediaStats getMediaStats(const std::string&) override {
    return {};
  }
  vexo::nyx::MediaStats getAudioStats() override { return {}; }
  vexo::nyx::MediaStats getVideoStats() override { return {}; }
  // The pointer is never read here, so null does no harm; FakeStreamSession overrides this and
  // does read it.
  int setOption(int32_t, const void*) override { return {}; }
  int getOption(int32_t, int32_t&) override { return {}; }
  // Leaves the string reference as it was, so a caller gets no new text in it although the result
  // is 0.
  int createRecorder(RecorderStreamOut*, std::string&, bool) override {
    return {};
  }
  int createRecorder(const std::string&, std::string&, bool) override {
    return {};
  }
  int selectVideo4Recorder(const std::string&, const MediaId&) override {
    return {};
  }
  int selectAudio4Recorder(const std::string&, const MediaId&) override {
    return {};
  }
  int selectAllAudio4Recorder(const std::string&) override { return {}; }
  int selectAllAudioWithoutMe4Recorder(const std::string&) override {
    return {};
  }
  int stopRecorder(const std::string&) override { return {}; }
  int stopRecorderAll() override { return {}; }
  int changeSubscribedVideoQuality(const MediaId&,
                                   vexo::nyx::VideoQuality) override {
    return {};
  }
};

// A null session that counts itself out when it is deleted (on whichever
// thread drops it last).
class CountedSession : public NullStreamSession {
 public:
  // The counter belongs to the caller, must not be null and must outlive the session, which
  // touches it last in its destructor. Several sessions may share one: starting from 0, it reads 2
  // once two of them are gone.
  explicit CountedSession(std::atomic<int>* gone) : gone_(gone) {}
  // Atomic, because the last references to sessions sharing a counter may fall on different
  // threads while the test reads it on a third. The count rises before the base class destructor
  // runs, so it shows that destruction has begun, not that the memory is already released.
  ~CountedSession() override { ++*gone_; }

 private:
  std::atomic<int>* gone_;
};

}  // namespace testing
}  // namespace rtcimp
