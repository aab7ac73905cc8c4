/*
 * Drives the file and stream-out recorders with hand-made frames and PCM, and checks what they
 * attach to, write and report. The selection tests work on the fixture's session: they select
 * media on a recorder and then read the sinks that pc_ holds, while the writing tests read the
 * records in files_ or a collecting sink. Two states are kept apart throughout: a selected medium
 * is wanted, an attached one is being delivered, and a detach ends only the second. A recorder is
 * started before it gets its session, and must be stopped before its last reference goes. The last
 * test runs deliveries on two threads against selections and the stop.
 */
#include "src/nyxbase/peerconnection/mediarecorder.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/audiomixer.h"
#include "src/nyxbase/peerconnection/testing/recording_media_file.h"
#include "src/nyxbase/peerconnection/testing/tap_session_test_base.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::MediaFileRecord;
using testing::RecordingMediaFiles;

// The "me" id is selected below with isLocal true and needs no preparation; the others are remote,
// and a test calls AddRemote() for them before it expects a sink.
const MediaId kMyMic("me", "mic", MediaId::kAudio);
const MediaId kMyCam("me", "cam", MediaId::kVideo);
const MediaId kHisMic("u2", "mic2", MediaId::kAudio);
const MediaId kHisCam("u2", "cam2", MediaId::kVideo);
const MediaId kHerCam("u3", "cam3", MediaId::kVideo);

// One payload serves every codec and both frame kinds: the tests tell frames apart by codec, key
// flag and stamp, not by their bytes.
const uint8_t kBytes[] = {0, 0, 0, 1, 0x65, 1, 2, 3};

// By default a delta frame at stamp 0, so a test that needs a file's video to begin must ask for a
// key frame itself.
webrtc::EncodedFrame Encoded(webrtc::VideoCodecType codec,
                           bool key = false,
                           int64_t stamp = 0) {
  return webrtc::EncodedFrame(kBytes, sizeof(kBytes), 640, 360, stamp,
                              key ? webrtc::kVideoFrameKey
                                  : webrtc::kVideoFrameDelta,
                              codec);
}

// What a stream-out recorder hands over.
class CollectingStreamOut : public RecorderStreamOut {
 public:
  // One shape for both callbacks, so a and b change their meaning with the list the call is in;
  // key stays false for audio.
  struct Call {
    std::string recorderId;
    int64_t stamp;
    int32_t a;  // width or sample rate
    int32_t b;  // height or channels
    bool key;
    int32_t length;
  };
  void onVideoFrame(const std::string& id,
                    int64_t stamp,
                    int32_t width,
                    int32_t height,
                    bool key,
                    const uint8_t*,
                    int32_t length) override {
    // Only the length is kept, not the data pointer, so nothing here refers to the recorder's
    // buffer after the callback.
    videos.push_back({id, stamp, width, height, key, length});
  }
  void onAudioFrame(const std::string& id,
                    int64_t stamp,
                    int32_t rate,
                    int32_t channels,
                    const int16_t*,
                    int32_t length) override {
    audios.push_back({id, stamp, rate, channels, false, length});
  }
  std::vector<Call> videos;
  std::vector<Call> audios;
};

class MediaRecorderTest : public testing::TapSessionTestBase {
 protected:
  // Starts the recorder first and gives it the session afterwards, the order
  // MediaRecorderManager::Start() uses. The id "rec" is the name the proxies are looked up by
  // later, and the true makes video sinks ask for continued decoding.
  rtcbase::scoped_refptr<MediaRecorderFile> MakeFile(
      const std::string& path = "/tmp/rec.mp4") {
    rtcbase::scoped_refptr<MediaRecorderFile> recorder(
        new rtcbase::RefCountedObject<MediaRecorderFile>("rec", true, path));
    EXPECT_EQ(0, recorder->StartRecorder());
    recorder->setStreamSession(session_.get());
    // This second reference lets TearDown stop the recorder even if the test has dropped its own.
    made_.push_back(recorder);
    return recorder;
  }
  // As the manager does, every recorder is stopped before its last
  // release, while the mixers may still deliver.
  void TearDown() override {
    // Some tests have stopped their recorder already, so StopRecorder() has to bear a second call.
    // The base class comes last because the recorders were given its session as a plain pointer.
    for (auto& recorder : made_)
      recorder->StopRecorder();
    made_.clear();
    testing::TapSessionTestBase::TearDown();
  }

  std::vector<rtcbase::scoped_refptr<MediaRecorderFile>> made_;

  // Holds a record for each media file the recorders open, with its frames, its audio and whether
  // it was started, stopped and destroyed.
  RecordingMediaFiles files_;
};

// Letter case does not matter, but the dot does: "/tmp/mp4" ends in the right letters and still
// gets no file. A path without a media file is accepted by the constructor and refused only by
// StartRecorder(), with 1011.
TEST_F(MediaRecorderTest, FileKindFollowsTheExtension) {
  struct Case {
    const char* path;
    bool file;
  } cases[] = {
      {"/tmp/a.MP4", true}, {"/tmp/a.mp4", true},  {"/tmp/a.webm", false},
      {"/tmp/a.WebM", false}, {"/tmp/a.avi", false}, {"/tmp/mp4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Released at the end of each turn without a stop, so the closing checked after the loop comes
    // from the release alone.
    rtcbase::scoped_refptr<MediaRecorderFile> recorder(
        new rtcbase::RefCountedObject<MediaRecorderFile>("r", false, c.path));
    EXPECT_EQ(c.file, recorder->hasMediaFile());
    EXPECT_EQ(c.file ? 0 : 1011, recorder->StartRecorder());
    EXPECT_EQ(c.file ? 2 : 1, recorder->format());
    EXPECT_EQ(c.file ? vexo::nyx::codec_h264 : vexo::nyx::codec_vp8,
              recorder->videoCodec());
  }
  // Six paths were tried, but only the two MP4 ones may have opened a file.
  ASSERT_EQ(2u, files_.files().size());
  EXPECT_EQ(kMediaFormatMp4Pcm, files_.files()[0].format);
  EXPECT_EQ(vexo::nyx::codec_h264, files_.files()[0].codec);
  EXPECT_EQ(kMediaTypeAudioVideo, files_.files()[0].mediaType);
  // Each closed whole when its recorder went.
  for (const MediaFileRecord& f : files_.files())
    EXPECT_TRUE(f.stopped && f.destroyed);
}

// The session is checked before the start of any attachment and answers 1015; with a session in
// place, an id that is not valid answers 1008.
TEST_F(MediaRecorderTest, SelectionsNeedASessionAndAValidId) {
  rtcbase::scoped_refptr<MediaRecorderFile> recorder(
      new rtcbase::RefCountedObject<MediaRecorderFile>("r", false, "a.mp4"));
  {
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(1015, recorder->SelectVideo(kHisCam, false));
    EXPECT_EQ(1015, recorder->SelectAudio(kHisMic, false));
    EXPECT_EQ(1015, recorder->AttachVideo(kHisCam, false));
    EXPECT_EQ(1015, recorder->AttachAudio(kHisMic, false));
    EXPECT_TRUE(log.Contains("m_streamSession is null"));
  }
  {
    rtc::LogCapture log(rtc::LS_WARNING);
    // The two all-audio calls report the lack of a session as warnings, unlike the four calls
    // above, which log errors.
    EXPECT_EQ(1015, recorder->SelectAllAudio());
    EXPECT_EQ(1015, recorder->selectAllAudioWithoutMe());
    EXPECT_TRUE(log.Contains("Session is null"));
    EXPECT_TRUE(log.Contains("(RT_FAILED(rv))"));
  }
  recorder = MakeFile();
  rtc::LogCapture log(rtc::LS_ERROR);
  // A user without a device does not make a valid id, nor does a default-constructed MediaId.
  const MediaId noDevice("u2", "", MediaId::kVideo);
  EXPECT_EQ(1008, recorder->SelectVideo(noDevice, false));
  EXPECT_EQ(1008, recorder->SelectAudio(MediaId(), false));
  EXPECT_TRUE(log.Contains("MediaId is not valid"));
  // A refused id must leave no selection behind, or a later notice for it would be taken as
  // wanted.
  EXPECT_TRUE(recorder->selectedVideos().empty());
  EXPECT_TRUE(recorder->selectedAudios().empty());
}

// A recorder holds one video at a time: selecting another takes its sink off the first camera and
// forgets that selection.
TEST_F(MediaRecorderTest, OneVideoThePreviousDetached) {
  AddRemote(kHisCam, "u2cam");
  AddRemote(kHerCam, "u3cam");
  auto recorder = MakeFile();
  ASSERT_EQ(0, recorder->SelectVideo(kHisCam, false));
  EXPECT_EQ(recorder.get(), pc_->video_sink("u2cam"));
  EXPECT_TRUE(pc_->video_sink_calls().back().continue_decoding);
  // The sink is the same before and after a repeated selection, so only the number of calls shows
  // that it was not taken off and set again.
  const size_t calls = pc_->video_sink_calls().size();
  {
    rtc::LogCapture log(rtc::LS_WARNING);
    EXPECT_EQ(0, recorder->SelectVideo(kHisCam, false));
    EXPECT_TRUE(log.Contains("MediaId is already selected, "));
  }
  EXPECT_EQ(calls, pc_->video_sink_calls().size());  // kept as it was

  ASSERT_EQ(0, recorder->SelectVideo(kHerCam, false));
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  EXPECT_EQ(recorder.get(), pc_->video_sink("u3cam"));
  EXPECT_EQ(1u, recorder->selectedVideos().size());
  EXPECT_TRUE(recorder->isVideoSelected(kHerCam));
  EXPECT_FALSE(recorder->isVideoSelected(kHisCam));
}

// Selecting a camera that is not there yet still answers 0; only the log tells of the 1011
// underneath. The selection stays, and it is what the manager asks for when the camera's notice
// comes, before it calls AttachVideo().
TEST_F(MediaRecorderTest, VideoNotReceivedYetIsAttachedLater) {
  auto recorder = MakeFile();
  {
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(0, recorder->SelectVideo(kHisCam, false));
    EXPECT_TRUE(log.Contains("RegisterVideoEncodedCallback failed. ret=1011"));
  }
  EXPECT_TRUE(recorder->isVideoSelected(kHisCam));
  EXPECT_TRUE(recorder->attachedVideos().empty());
  AddRemote(kHisCam, "u2cam");
  EXPECT_EQ(0, recorder->AttachVideo(kHisCam, false));
  EXPECT_EQ(recorder.get(), pc_->video_sink("u2cam"));
  // Ends the delivery only; the camera stays selected and can be attached again by its next
  // notice.
  recorder->DetachVideo(kHisCam, false);
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  EXPECT_TRUE(recorder->isVideoSelected(kHisCam));
}

// The own mixer appears with the first single audio and lasts as long as any medium is attached,
// video included. Here both audios go first, and the mixer is released only with the camera.
TEST_F(MediaRecorderTest, SingleAudiosGoThroughAMixerOfTheirOwn) {
  AddRemote(kHisMic, "u2mic");
  AddRemote(kHisCam, "u2cam");
  auto recorder = MakeFile();
  // The local microphone is tapped through the connection's local sink, so it is found without
  // AddRemote().
  ASSERT_EQ(0, recorder->SelectAudio(kMyMic, true));
  ASSERT_EQ(0, recorder->SelectAudio(kHisMic, false));
  ASSERT_TRUE(recorder->hasOwnMixer());
  webrtc::MixerParticipant* mine = pc_->local_audio_sink();
  webrtc::MixerParticipant* his = pc_->remote_audio_sink("u2mic");
  ASSERT_TRUE(mine);
  ASSERT_TRUE(his);
  EXPECT_NE(mine, his);  // one input of the own mixer each
  EXPECT_EQ(2u, recorder->attachedAudios().size());
  EXPECT_FALSE(session_->m_audioMixer);  // not the session's

  // The last audio goes while a video stays: only its input goes.
  ASSERT_EQ(0, recorder->SelectVideo(kHisCam, false));
  recorder->DetachAudio(kMyMic, true);
  EXPECT_FALSE(pc_->local_audio_sink());
  recorder->DetachAudio(kHisMic, false);
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_TRUE(recorder->hasOwnMixer());
  // The last medium of any kind releases the mixer.
  recorder->DetachVideo(kHisCam, false);
  EXPECT_FALSE(recorder->hasOwnMixer());
  // Both stay selected, waiting for their notices.
  EXPECT_TRUE(recorder->isAudioSelected(kMyMic));
  EXPECT_TRUE(recorder->isAudioSelected(kHisMic));
}

// After the stop each selecting or attaching call answers 1015, the same as for a recorder without
// a session.
TEST_F(MediaRecorderTest, AStoppedRecorderTakesNoMoreMedia) {
  AddRemote(kHisMic, "u2mic");
  AddRemote(kHisCam, "u2cam");
  auto recorder = MakeFile();
  ASSERT_EQ(0, recorder->SelectAudio(kHisMic, false));
  ASSERT_EQ(0, recorder->StopRecorder());
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_EQ(1015, recorder->SelectAudio(kHisMic, false));
  EXPECT_EQ(1015, recorder->SelectVideo(kHisCam, false));
  EXPECT_EQ(1015, recorder->AttachAudio(kHisMic, false));
  EXPECT_EQ(1015, recorder->AttachVideo(kHisCam, false));
  // The refused calls must not have built the own mixer anew, since the stop that would release it
  // is already over.
  EXPECT_FALSE(recorder->hasOwnMixer());
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_FALSE(pc_->video_sink("u2cam"));
}

// Switching to all audio drops the single selections with their mixer and uses the session's
// instead. With the own microphone the recorder hangs on m_audioMixer; without it, on
// m_audioDataListeners.
TEST_F(MediaRecorderTest, AllAudioGoesThroughTheSessionsMixer) {
  AddRemote(kHisMic, "u2mic");
  struct Case {
    const char* name;
    bool withMine;
  } cases[] = {{"all", true}, {"all but mine", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = MakeFile();
    // A single audio is selected first so that the switch has an own mixer and a selection to
    // clear away.
    ASSERT_EQ(0, recorder->SelectAudio(kHisMic, false));
    ASSERT_TRUE(recorder->hasOwnMixer());
    ASSERT_EQ(0, c.withMine ? recorder->SelectAllAudio()
                            : recorder->selectAllAudioWithoutMe());
    EXPECT_FALSE(recorder->hasOwnMixer());
    EXPECT_TRUE(recorder->selectedAudios().empty());
    EXPECT_TRUE(recorder->attachedAudios().empty());
    // In this mode no single id counts as selected, so the manager's audio notices pass the
    // recorder over.
    EXPECT_FALSE(recorder->isAudioSelected(kHisMic));
    if (c.withMine) {
      ASSERT_TRUE(session_->m_audioMixer);
      EXPECT_TRUE(session_->m_audioMixer->hasProxy("rec"));
    } else {
      EXPECT_TRUE(session_->m_audioDataListeners->hasProxy("rec"));
    }
    {
      rtc::LogCapture log(rtc::LS_WARNING);
      // A single selection on top of all audio answers 0 but adds nothing; only the warning shows
      // that it had no effect.
      EXPECT_EQ(0, recorder->SelectAudio(kHisMic, false));
      EXPECT_TRUE(log.Contains("already selected all audio"));
    }
    EXPECT_TRUE(recorder->selectedAudios().empty());
    // Detached before a reconnection, the callbacks stop; the mode stays.
    recorder->DetachAllMedias();
    EXPECT_FALSE(session_->m_audioMixer);
    EXPECT_FALSE(session_->m_audioDataListeners->hasProxy("rec"));
    EXPECT_FALSE(recorder->isAudioSelected(kHisMic));
    // The next turn makes another recorder with the id "rec", so this one must be gone before its
    // proxies are looked up.
    recorder->StopRecorder();
  }
}

// Unlike a stop, DetachAllMedias() leaves the recorder usable: sinks and own mixer go, while both
// selections remain for the Attach calls below.
TEST_F(MediaRecorderTest, DetachAllKeepsTheSelections) {
  AddRemote(kHisMic, "u2mic");
  AddRemote(kHisCam, "u2cam");
  auto recorder = MakeFile();
  ASSERT_EQ(0, recorder->SelectAudio(kHisMic, false));
  ASSERT_EQ(0, recorder->SelectVideo(kHisCam, false));
  recorder->DetachAllMedias();
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_TRUE(recorder->attachedVideos().empty());
  EXPECT_TRUE(recorder->attachedAudios().empty());
  EXPECT_FALSE(recorder->hasOwnMixer());
  EXPECT_TRUE(recorder->isVideoSelected(kHisCam));
  EXPECT_TRUE(recorder->isAudioSelected(kHisMic));
  // The notices after a reconnection attach them again.
  EXPECT_EQ(0, recorder->AttachVideo(kHisCam, false));
  EXPECT_EQ(0, recorder->AttachAudio(kHisMic, false));
  EXPECT_TRUE(pc_->video_sink("u2cam"));
  EXPECT_TRUE(pc_->remote_audio_sink("u2mic"));
}

// Video stamps come in milliseconds and go out in nanoseconds, 1234 becoming 1234000000, while
// audio stamps are in nanoseconds already and pass unchanged. H.264 and VP8 frames both go
// through.
TEST_F(MediaRecorderTest, StreamOutStamps) {
  CollectingStreamOut out;
  rtcbase::scoped_refptr<MediaRecorderStreamOut> recorder(
      new rtcbase::RefCountedObject<MediaRecorderStreamOut>("out", false,
                                                            &out));
  EXPECT_EQ(0, recorder->StartRecorder());
  recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH264, true, 1234));
  recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecVP8, false, 1244));
  // 320 bytes are 160 samples, 10 ms of 16 kHz mono.
  const char pcm[320] = {};
  recorder->onAudioData("tap name", 987654321, pcm, sizeof(pcm));
  ASSERT_EQ(2u, out.videos.size());
  EXPECT_EQ("out", out.videos[0].recorderId);
  EXPECT_EQ(1234000000, out.videos[0].stamp);
  EXPECT_EQ(640, out.videos[0].a);
  EXPECT_EQ(360, out.videos[0].b);
  EXPECT_TRUE(out.videos[0].key);
  EXPECT_FALSE(out.videos[1].key);
  EXPECT_EQ(static_cast<int32_t>(sizeof(kBytes)), out.videos[0].length);
  ASSERT_EQ(1u, out.audios.size());
  EXPECT_EQ("out", out.audios[0].recorderId);  // not the tap's name
  EXPECT_EQ(987654321, out.audios[0].stamp);
  EXPECT_EQ(16000, out.audios[0].a);
  EXPECT_EQ(1, out.audios[0].b);
  // The audio length is handed over in bytes, not in samples.
  EXPECT_EQ(320, out.audios[0].length);
  // Nothing reaches the sink once stopped.
  recorder->StopRecorder();
  // Deliveries may still arrive after the stop; the counts must stay at two frames and one block.
  recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH264, true, 1));
  recorder->onAudioData("tap name", 1, pcm, sizeof(pcm));
  EXPECT_EQ(2u, out.videos.size());
  EXPECT_EQ(1u, out.audios.size());
}

// An MP4 holds VP8 as well as H.264: a camera that sends VP8, or switches
// between the two, goes on in the one media file with its audio (its
// writer moves to the next numbered file at a key frame of the other
// codec); nothing is dropped.
TEST_F(MediaRecorderTest, Vp8AndH264GoOnInTheOneMp4) {
  auto recorder = MakeFile("/tmp/meeting.mp4");
  const char pcm[320] = {};
  // Two codec changes, each beginning with a key frame: VP8 to H.264 at the third frame and back
  // at the fifth.
  const struct {
    webrtc::VideoCodecType codec;
    bool key;
  } frames[] = {{webrtc::kVideoCodecVP8, true},
                {webrtc::kVideoCodecVP8, false},
                {webrtc::kVideoCodecH264, true},
                {webrtc::kVideoCodecH264, false},
                {webrtc::kVideoCodecVP8, true}};
  rtc::LogCapture log(rtc::LS_INFO);
  for (const auto& f : frames) {
    recorder->EncodedFrameCallback(Encoded(f.codec, f.key));
    recorder->onAudioData("", 0, pcm, sizeof(pcm));
    // The container's format must not move with the codec, while videoCodec() follows the frames
    // and ends as VP8, the codec of the last one.
    EXPECT_EQ(kMediaFormatMp4Pcm, recorder->format());
  }
  EXPECT_EQ(vexo::nyx::codec_vp8, recorder->videoCodec());
  EXPECT_EQ(0u, log.Count("format ")) << log.Text();
  EXPECT_EQ(0u, log.Count("are not recorded")) << log.Text();

  // A copy of the records taken before the stop; files_ is asked again below to see the file
  // closed.
  std::vector<MediaFileRecord> files = files_.files();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("/tmp/meeting.mp4", files[0].name);
  EXPECT_TRUE(files[0].started);
  EXPECT_FALSE(files[0].stopped);
  ASSERT_EQ(5u, files[0].videos.size());
  // With all five key flags in their order, no frame was lost or swapped around a switch.
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(frames[i].key, files[0].videos[i].keyFrame) << i;
  EXPECT_EQ(640, files[0].videos[0].width);
  EXPECT_EQ(5u, files[0].audios.size());
  EXPECT_EQ(0, files[0].misuses);
  recorder->StopRecorder();
  EXPECT_TRUE(files_.files()[0].stopped && files_.files()[0].destroyed);
}

// Flattens each status into one line of id, number and text, so a whole sequence can be compared
// at once.
struct StatusLines : RecorderStatusObserver {
  void OnRecorderStatus(const std::string& recorderId,
                        int status,
                        const std::string& what) override {
    lines.push_back(recorderId + " " + std::to_string(status) + " " + what);
  }
  std::vector<std::string> lines;
};

// A codec no file of the recorder holds is refused with a warning and a
// status to the observer, once until the codec changes; the file and its
// audio go on, and nothing is told after the stop.
TEST_F(MediaRecorderTest, FramesOfAnotherCodecAreNotWritten) {
  auto recorder = MakeFile();
  StatusLines status;
  recorder->SetStatusObserver(&status);
  const char pcm[320] = {};
  // Gives the file its video first, so the refusals that follow happen in the middle of a running
  // recording.
  recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH264, true));
  {
    rtc::LogCapture log(rtc::LS_WARNING);
    recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH265, true));
    // The same refused codec again: no second warning, so the count below is still 1.
    recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH265));
    recorder->onAudioData("", 0, pcm, sizeof(pcm));
    EXPECT_EQ(1u, log.Count("are not recorded")) << log.Text();
    recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecI420));
    EXPECT_EQ(2u, log.Count("are not recorded"));
    // An accepted frame ends the refused run, so the H.265 frame after it is reported anew and the
    // count goes from 2 to 3.
    recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH264));
    recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecH265));
    EXPECT_EQ(3u, log.Count("are not recorded"));
    recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecVP9, true));
    EXPECT_EQ(4u, log.Count("are not recorded"));
    EXPECT_EQ(4u, log.Count("frames of codec type "));
  }
  // Four lines for five refused frames, as the second H.265 frame was silent. Type 3 appears twice
  // because other frames came between.
  EXPECT_EQ((std::vector<std::string>{
                "rec 1004 frames of codec type 3 are not recorded",
                "rec 1004 frames of codec type 4 are not recorded",
                "rec 1004 frames of codec type 3 are not recorded",
                "rec 1004 frames of codec type 1 are not recorded"}),
            status.lines);
  // The same file throughout, with only the H.264 frames and the audio.
  ASSERT_EQ(1u, files_.files().size());
  // Of seven frames only the two H.264 ones were written, the first and the fifth.
  EXPECT_EQ(2u, files_.files()[0].videos.size());
  EXPECT_EQ(1u, files_.files()[0].audios.size());
  EXPECT_TRUE(recorder->hasMediaFile());
  recorder->StopRecorder();
  // Set again after the stop, so the silence checked next does not depend on the observer having
  // been dropped.
  recorder->SetStatusObserver(&status);
  recorder->EncodedFrameCallback(Encoded(webrtc::kVideoCodecVP9));
  EXPECT_EQ(4u, status.lines.size());
}

// A file that lacks frames of its video says so at the stop, the only
// answer the application gets from a recording.
TEST_F(MediaRecorderTest, TheStopAnswers1004WhenVideoWasRefused) {
  // One refused frame is enough for 1004, whether it comes before or after frames that were
  // written. A recording without any video is complete and answers 0.
  const struct {
    const char* name;
    std::vector<webrtc::VideoCodecType> codecs;
    int stopped;
  } cases[] = {
      {"no video", {}, 0},
      {"H.264", {webrtc::kVideoCodecH264, webrtc::kVideoCodecH264}, 0},
      {"VP8 and H.264", {webrtc::kVideoCodecVP8, webrtc::kVideoCodecH264}, 0},
      {"VP9", {webrtc::kVideoCodecVP9, webrtc::kVideoCodecVP9}, 1004},
      {"H.265", {webrtc::kVideoCodecH265}, 1004},
      {"raw", {webrtc::kVideoCodecI420}, 1004},
      {"H.264 then VP9",
       {webrtc::kVideoCodecH264, webrtc::kVideoCodecVP9},
       1004},
      {"VP9 then H.264",
       {webrtc::kVideoCodecVP9, webrtc::kVideoCodecH264},
       1004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rtcbase::scoped_refptr<MediaRecorderFile> recorder(
        new rtcbase::RefCountedObject<MediaRecorderFile>("rec", true,
                                                         "/tmp/rec.mp4"));
    ASSERT_EQ(0, recorder->StartRecorder());
    for (webrtc::VideoCodecType codec : c.codecs)
      recorder->EncodedFrameCallback(Encoded(codec, true));
    // Opened after the frames were sent, so it holds only what the stop itself logs: one summary
    // line however many frames were refused.
    rtc::LogCapture log(rtc::LS_WARNING);
    EXPECT_EQ(c.stopped, recorder->StopRecorder());
    EXPECT_EQ(c.stopped ? 1u : 0u,
              log.Count("frames of its video were not recorded"));
    EXPECT_FALSE(recorder->hasMediaFile());
  }
}

// The video thread and the own mixer's thread write into the recorder
// while the selections change, the codec switches and the recorder stops.
TEST_F(MediaRecorderTest, ThreadsAgainstSelectionsAndCodecSwitches) {
  AddRemote(kHisMic, "u2mic");
  AddRemote(kHisCam, "u2cam");
  AddRemote(kHerCam, "u3cam");
  auto recorder = MakeFile();
  std::atomic<bool> done(false);
  std::thread video([&] {
    for (int i = 0; !done; ++i) {
      // Runs of 20 frames: 0 to 19 are H.264, 20 to 39 VP8, 40 to 79 H.264 again, then 80 to 99
      // VP8. Each multiple of 20 is a key frame, so every codec change starts with one.
      const bool h264 = (i / 20) % 3 != 1;
      recorder->EncodedFrameCallback(
          Encoded(h264 ? webrtc::kVideoCodecH264 : webrtc::kVideoCodecVP8,
                  i % 20 == 0));
      std::this_thread::yield();
    }
  });
  // Calls the recorder directly in place of a mixer's thread, so audio keeps arriving even while
  // none is selected.
  std::thread audio([&] {
    const char pcm[320] = {};
    while (!done) {
      recorder->onAudioData("", 0, pcm, sizeof(pcm));
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Even turns take one camera and odd turns the other, so each selection has to detach the
    // previous one while frames flow.
    recorder->SelectVideo(i % 2 ? kHisCam : kHerCam, false);
    recorder->SelectAudio(kHisMic, false);
    recorder->DetachAudio(kHisMic, false);
    // At turns 49, 99, 149 and 199 the video goes too, so the own mixer is torn down and built
    // again during the run.
    if (i % 50 == 49)
      recorder->DetachAllMedias();
  }
  // Stopped while both threads still deliver; done is set only afterwards, so late calls meet a
  // stopped recorder.
  recorder->StopRecorder();
  done = true;
  video.join();
  audio.join();
  // Read after both joins, when nothing can write any more. Every file opened on the way must have
  // been used correctly and be gone.
  for (const MediaFileRecord& f : files_.files()) {
    EXPECT_EQ(0, f.misuses);
    EXPECT_TRUE(f.destroyed);
  }
}

}  // namespace
}  // namespace rtcimp
