/*
 * Drives a session's recorder manager through creation, selection, notices and stops, and checks
 * result codes, ids, attached sinks and what is left behind. The manager comes from the test
 * session itself, so its calls act on the same peer connection and audio mixer that the tests
 * inspect. The usual path is to create a recorder, select a medium, add the remote stream and send
 * the notice, and then to look at the sinks. That order matters, because a notice for a stream
 * that is not there yet attaches nothing. The last test runs stops, notices and selections on
 * three threads at once.
 */
#include "src/nyxbase/peerconnection/mediarecordermanager.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/recording_media_file.h"
#include "src/nyxbase/peerconnection/testing/tap_session_test_base.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::MediaFileRecord;
using testing::RecordingMediaFiles;

const MediaId kHisMic("u2", "mic2", MediaId::kAudio);
const MediaId kHisCam("u2", "cam2", MediaId::kVideo);
// Serves for a notice about a microphone that was not selected by its id and has no stream behind
// it.
const MediaId kHerMic("u3", "mic3", MediaId::kAudio);

// Discards what it is given. It exists because a null sink is refused with 1008, and as it holds
// no state, several recorders and threads can share one instance.
class NullStreamOut : public RecorderStreamOut {
 public:
  void onVideoFrame(const std::string&,
                    int64_t,
                    int32_t,
                    int32_t,
                    bool,
                    const uint8_t*,
                    int32_t) override {}
  void onAudioFrame(const std::string&,
                    int64_t,
                    int32_t,
                    int32_t,
                    const int16_t*,
                    int32_t) override {}
};

// Accepts exactly 32 lower-case hex digits, so upper case or dashes fail. None of the ids that the
// tests pass in has that form, so a match means the id was replaced.
bool IsGuid(const std::string& id) {
  if (id.size() != 32)
    return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

class MediaRecorderManagerTest : public testing::TapSessionTestBase {
 protected:
  // A borrowed pointer: the session keeps the reference, so it must not be used after the session
  // is gone.
  MediaRecorderManager* manager() { return session_->m_recorderManager.get(); }

  RecordingMediaFiles files_;
  NullStreamOut out_;
};

TEST_F(MediaRecorderManagerTest, MissingIdsAreGenerated) {
  // The 300 NULs are longer than the part of an id that is looked at, and must still count as
  // missing. |file| picks the overload to call.
  struct Case {
    const char* name;
    std::string id;
    bool file;
  } cases[] = {
      {"empty, file", "", true},
      {"empty, stream out", "", false},
      {"NUL only", std::string(3, '\0'), true},
      {"NUL only, stream out", std::string(300, '\0'), false},
  };
  // The recorders stay in the manager from case to case, which the count after the loop relies on.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id = c.id;
    ASSERT_EQ(0, c.file ? manager()->CreateRecorder("/tmp/a.mp4", id, false)
                        : manager()->CreateRecorder(&out_, id, false));
    EXPECT_TRUE(IsGuid(id)) << id;
    auto made = manager()->GetRecorder(id);
    ASSERT_TRUE(made);
    EXPECT_EQ(id, made->recorderId());
    // The same id again: 0, nothing made.
    std::string again = id;
    // Counted before the second call, whose other path and decode flag must have no effect: a
    // recorder made by mistake would show as another file or as a different pointer.
    const size_t files = files_.files().size();
    EXPECT_EQ(0, c.file ? manager()->CreateRecorder("/tmp/b.mp4", again, true)
                        : manager()->CreateRecorder(&out_, again, true));
    EXPECT_EQ(id, again);
    EXPECT_EQ(made, manager()->GetRecorder(id));
    EXPECT_EQ(files, files_.files().size());
  }
  // Four cases with two calls each leave four recorders, since each second call found its id.
  EXPECT_EQ(4u, manager()->recorderCount());
  // Only the first 256 characters are looked at.
  std::string longId(256, '\0');
  longId += "x";
  // The "x" is at index 256, just beyond the part looked at, so the id counts as NULs and is
  // replaced.
  ASSERT_EQ(0, manager()->CreateRecorder(&out_, longId, false));
  EXPECT_TRUE(IsGuid(longId));
  std::string shortId(255, '\0');
  shortId += "x";
  // Here the "x" is at index 255, the last one looked at, so the id is kept whole with its leading
  // NULs: 255 + 1 = 256 characters.
  ASSERT_EQ(0, manager()->CreateRecorder(&out_, shortId, false));
  EXPECT_EQ(256u, shortId.size());
}

// Bad arguments leave the caller's id alone, while a recorder that fails to start clears it. A
// caller that tries again after 1001 with the same variable therefore asks for a generated id.
TEST_F(MediaRecorderManagerTest, CreationFailures) {
  std::string id = "kept";
  {
    rtc::LogCapture log(rtc::LS_WARNING);
    EXPECT_EQ(1008, manager()->CreateRecorder("", id, false));
    EXPECT_TRUE(log.Contains("Recorder's filePath is empty. recorderId = kept"));
    // A bare nullptr picks the stream-out overload, because a conversion to a pointer ranks above
    // building a std::string.
    EXPECT_EQ(1008, manager()->CreateRecorder(nullptr, id, false));
    EXPECT_TRUE(log.Contains("Recorder's streamOutPointer is null"));
  }
  EXPECT_EQ("kept", id);
  struct Case {
    const char* path;
    bool failStart;
  } cases[] = {{"/tmp/a.webm", false}, {"/tmp/a.avi", false},
               {"/tmp/a.mp4", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.failStart)
      files_.FailNextStart();
    // Set anew for each case, because the failure empties it.
    std::string failed = "rec";
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(1001, manager()->CreateRecorder(c.path, failed, false));
    EXPECT_TRUE(log.Contains("Recorder file write failed. recorderId = rec"));
    EXPECT_TRUE(failed.empty());
  }
  EXPECT_EQ(0u, manager()->recorderCount());
  // The file that did not start is closed all the same.
  ASSERT_EQ(1u, files_.files().size());
  // One file for three failures: the .webm and .avi paths failed before a file was made, and just
  // the .mp4 got as far as a start.
  EXPECT_TRUE(files_.files()[0].destroyed);
}

// The manager's status observer hears what its file recorders cannot
// record, with their ids.
TEST_F(MediaRecorderManagerTest, FileRecordersTellTheManagersObserver) {
  struct Lines : RecorderStatusObserver {
    // Joins each report into one line, so that a single comparison of the vector checks the
    // number, order and content of the reports.
    void OnRecorderStatus(const std::string& recorderId,
                          int status,
                          const std::string& what) override {
      lines.push_back(recorderId + " " + std::to_string(status) + " " + what);
    }
    std::vector<std::string> lines;
  } status;
  // Must come before the recorder is made, since an observer reaches just the recorders created
  // after it is set.
  manager()->SetStatusObserver(&status);
  std::string id = "told";
  ASSERT_EQ(0, manager()->CreateRecorder("/tmp/told.mp4", id, false));
  rtcbase::scoped_refptr<MediaRecorder> recorder = manager()->GetRecorder(id);
  ASSERT_TRUE(recorder);
  const uint8_t bytes[] = {0, 0, 0, 1, 0x26, 1, 2, 3};
  // Handed straight to the recorder, so no stream or selection is needed. The H265 codec type is
  // what the expected text prints as 3.
  recorder->EncodedFrameCallback(
      webrtc::EncodedFrame(bytes, sizeof(bytes), 640, 360, 0,
                           webrtc::kVideoFrameKey, webrtc::kVideoCodecH265));
  EXPECT_EQ(
      (std::vector<std::string>{"told 1004 frames of codec type 3 are not "
                                "recorded"}),
      status.lines);
  // The stop tells it too, and the recorder goes all the same.
  EXPECT_EQ(1004, manager()->StopRecorder(id));
  EXPECT_FALSE(manager()->hasRecorder(id));
  // |status| is a local and the manager outlives it, so the pointer is taken back before the test
  // returns.
  manager()->SetStatusObserver(nullptr);
}

TEST_F(MediaRecorderManagerTest, UnknownRecorderIs1011) {
  std::string id = "rec";
  ASSERT_EQ(0, manager()->CreateRecorder(&out_, id, false));
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"video", [&] { return manager()->SelectVideo4Recorder("x", kHisCam, 0); }},
      {"audio", [&] { return manager()->SelectAudio4Recorder("x", kHisMic, 0); }},
      {"all", [&] { return manager()->SelectAllAudio4Recorder("x"); }},
      {"all but me",
       [&] { return manager()->selectAllAudioWithoutMe4Recorder("x"); }},
      {"stop", [&] { return manager()->StopRecorder("x"); }},
  };
  // Each case has its own log capture, so the lines of an earlier case cannot satisfy a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_WARNING);
    EXPECT_EQ(1011, c.call());
    EXPECT_TRUE(log.Contains("Not found recorder"));
    EXPECT_TRUE(log.Contains("Failed: (RT_FAILED(rv))"));
  }
  EXPECT_EQ(1u, manager()->recorderCount());
  // A known one answers with its own result.
  EXPECT_EQ(1008, manager()->SelectVideo4Recorder("rec", MediaId(), false));
}

// The selections are made while no stream exists, so the attachments that follow have to come from
// the notices.
TEST_F(MediaRecorderManagerTest, NoticesReachTheRecordersThatSelected) {
  std::string single = "single", all = "all", video = "video";
  ASSERT_EQ(0, manager()->CreateRecorder(&out_, single, false));
  ASSERT_EQ(0, manager()->CreateRecorder(&out_, all, false));
  ASSERT_EQ(0, manager()->CreateRecorder("/tmp/v.mp4", video, true));
  ASSERT_EQ(0, manager()->SelectAudio4Recorder(single, kHisMic, false));
  ASSERT_EQ(0, manager()->SelectAllAudio4Recorder(all));
  ASSERT_EQ(0, manager()->SelectVideo4Recorder(video, kHisCam, false));
  auto s = manager()->GetRecorder(single);
  auto v = manager()->GetRecorder(video);
  EXPECT_TRUE(s->attachedAudios().empty());  // not there yet

  AddRemote(kHisMic, "u2mic");
  manager()->NodifyAudioOn(kHisMic, false);
  EXPECT_EQ(1u, s->attachedAudios().size());
  EXPECT_TRUE(pc_->remote_audio_sink("u2mic"));
  EXPECT_FALSE(manager()->GetRecorder(all)->hasOwnMixer());
  manager()->NodifyAudioOn(kHerMic, false);  // nobody selected it
  EXPECT_EQ(1u, s->attachedAudios().size());

  // Taken before two notices that must not touch a sink: one for a selected camera without a
  // stream, one for a camera nobody selected.
  const size_t calls = pc_->video_sink_calls().size();
  manager()->NodifyVideoOn(kHisCam, false);  // the stream is not there
  EXPECT_TRUE(v->attachedVideos().empty());
  AddRemote(kHisCam, "u2cam");
  // Sent while the selected camera's stream is there but not yet announced, so a notice that
  // ignored its id would attach it and raise the call count.
  manager()->NodifyVideoOn(MediaId("u9", "cam", MediaId::kVideo), false);
  EXPECT_EQ(calls, pc_->video_sink_calls().size());
  manager()->NodifyVideoOn(kHisCam, false);
  EXPECT_EQ(v.get(), pc_->video_sink("u2cam"));
  // The true comes from the continueDecode argument this recorder was created with.
  EXPECT_TRUE(pc_->video_sink_calls().back().continue_decoding);

  // The remote streams stay in place, so the sinks go because of the notices and not because the
  // streams ended.
  manager()->NodifyVideoOff(kHisCam, false);
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  manager()->NodifyAudioOff(kHisMic, false);
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_FALSE(s->hasOwnMixer());

  // Before a reconnection every recorder lets go and keeps its selection.
  manager()->NodifyAudioOn(kHisMic, false);
  // The off notices kept the selections, so these on notices attach again without a new select
  // call.
  manager()->NodifyVideoOn(kHisCam, false);
  // Makes sure there is a mixer to lose; otherwise the check after the detach would pass without
  // proving anything.
  ASSERT_TRUE(session_->m_audioMixer);
  manager()->DetachAllRecorderMedias();
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_FALSE(session_->m_audioMixer);
  EXPECT_TRUE(v->isVideoSelected(kHisCam));
  EXPECT_TRUE(s->isAudioSelected(kHisMic));
}

TEST_F(MediaRecorderManagerTest, StopAllStopsEachBeforeDeletingIt) {
  // Stopping everything in an empty manager is a success.
  EXPECT_EQ(0, manager()->StopRecorderAll());
  for (const char* name : {"c", "a", "b"}) {
    std::string id = name;
    ASSERT_EQ(0, manager()->CreateRecorder(std::string("/tmp/") + name +
                                               ".mp4",
                                           id, false));
  }
  AddRemote(kHisCam, "u2cam");
  ASSERT_EQ(0, manager()->SelectVideo4Recorder("b", kHisCam, false));
  // Held across the stop, so the removed sink and the closed file are the work of the stop and not
  // of the recorder's deletion.
  auto b = manager()->GetRecorder("b");
  EXPECT_EQ(0, manager()->StopRecorder("a"));
  EXPECT_EQ(2u, manager()->recorderCount());
  EXPECT_EQ(0, manager()->StopRecorderAll());
  EXPECT_EQ(0u, manager()->recorderCount());
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  // The records outlast their files, so the loop also covers "a", which was stopped on its own.
  for (const MediaFileRecord& f : files_.files())
    EXPECT_TRUE(f.started && f.stopped && f.destroyed) << f.name;
}

// Stop-all on one thread against the session's notices and selections on
// others.
TEST_F(MediaRecorderManagerTest, StopAllAgainstNotices) {
  AddRemote(kHisMic, "u2mic");
  AddRemote(kHisCam, "u2cam");
  // Stop-all empties the manager, so each round makes new recorders; the repeats give the threads
  // other chances to interleave.
  for (int round = 0; round < 20; ++round) {
    for (const char* name : {"a", "b"}) {
      std::string id = name;
      ASSERT_EQ(0, manager()->CreateRecorder(&out_, id, false));
      manager()->SelectVideo4Recorder(id, kHisCam, false);
      manager()->SelectAudio4Recorder(id, kHisMic, false);
    }
    std::atomic<bool> done(false);
    std::thread notices([&] {
      while (!done) {
        manager()->NodifyAudioOn(kHisMic, false);
        manager()->NodifyVideoOn(kHisCam, false);
        manager()->NodifyAudioOff(kHisMic, false);
        manager()->NodifyVideoOff(kHisCam, false);
      }
    });
    std::thread selections([&] {
      while (!done) {
        // The results are ignored on purpose: once the stop has removed the recorder, 1011 is a
        // proper answer.
        manager()->SelectAudio4Recorder("b", kHisMic, false);
        manager()->SelectVideo4Recorder("a", kHisCam, false);
      }
    });
    manager()->StopRecorderAll();
    // Set after stop-all has returned, so the loops can run during the stop and also against the
    // emptied table.
    done = true;
    // Both threads use locals of this round by reference and must end before those go out of
    // scope.
    notices.join();
    selections.join();
    // Checked after the joins, when no late notice or selection can still be running; none may
    // have brought a recorder back.
    EXPECT_EQ(0u, manager()->recorderCount());
  }
}

}  // namespace
}  // namespace rtcimp
