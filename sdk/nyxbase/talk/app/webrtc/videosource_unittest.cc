/*
 * Checks format choice, the video source and its track on a single thread, against a fake capturer
 * and a fake capture controller. The controller records each request in order and can be told to
 * refuse a start or restart, so tests compare the recorded operations with the source's format and
 * state. Capture states are emitted by hand through the controller, since the fake does not
 * produce them from a start. The filter and the final choice are also tested directly, as tables
 * of inputs and expected lists.
 */
#include "talk/app/webrtc/videosource.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/testing/fakecapturecontroller.h"
#include "talk/app/webrtc/testing/fakevideotrackrenderer.h"
#include "talk/app/webrtc/videosource_formats.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

using cricket::VideoFormat;

const int64_t k30Fps = 33333333;

// VideoFormat equality includes the FourCC, so this helper suits the built-in candidates; formats
// taken from the fake capturer's own list are compared as I420.
VideoFormat Any(int w, int h, int64_t interval = k30Fps) {
  return VideoFormat(w, h, interval, cricket::FOURCC_ANY);
}

class StateObserver : public ObserverInterface {
 public:
  explicit StateObserver(VideoSource* source) : source_(source) {}
  // Reads the state at the moment of the notification, so the list shows both the order of the
  // changes and how many notifications were sent.
  void OnChanged() override { states.push_back(source_->GetState()); }
  std::vector<int> states;

 private:
  // Not owned: the source must live as long as notifications can arrive.
  VideoSource* source_;
};

class VideoSourceTest : public testing::Test {
 protected:
  VideoSourceTest()
      : capturer_(new rtc::RefCountedObject<cricket::FakeVideoCapturer>()) {}

  rtc::scoped_refptr<VideoSource> Create(
      const MediaConstraintsInterface* constraints) {
    return VideoSource::Create(&controller_, capturer_.get(), constraints);
  }
  // The format a source over a capturer without formats ends up with.
  VideoFormat ChosenWithoutFormats(const FakeConstraints& constraints) {
    // With no formats from the capturer, the source falls back to the built-in candidates, which
    // makes the result independent of the fake's own list.
    capturer_->ResetSupportedFormats({});
    rtc::scoped_refptr<VideoSource> source = Create(&constraints);
    EXPECT_NE(nullptr, source.get());
    // A failed creation gives a default format, so the caller's comparison fails instead of
    // reading through null.
    return source ? source->format() : VideoFormat();
  }

  // A source calls the controller when it is released. The tests hold their sources in local
  // variables, which go before these members do.
  FakeCaptureController controller_;
  rtc::scoped_refptr<cricket::FakeVideoCapturer> capturer_;
};

TEST(VideoSourceFormatsTest, DefaultCandidatesInOrderAt30Fps) {
  // Vectors compare element by element, so the order is checked as well as the content.
  const std::vector<VideoFormat> expected = {
      Any(3840, 2160), Any(1920, 1080), Any(1280, 720),
      Any(960, 720),   Any(640, 360),   Any(640, 480),
      Any(355, 288),   Any(320, 240),   Any(320, 180)};
  EXPECT_EQ(expected, videosource::DefaultCandidates());
  EXPECT_EQ(Any(1920, 1080), videosource::ScreenCandidate());
}

TEST(VideoSourceFormatsTest, FilteringTable) {
  typedef std::vector<MediaConstraintsInterface::Constraint> List;
  typedef MediaConstraintsInterface::Constraint C;
  // All three run at 30 fps. Their aspect ratios are 1.7778, 1.3333 and 1.3333, so the ratio rows
  // separate the first from the other two.
  const std::vector<VideoFormat> candidates = {Any(1280, 720), Any(640, 480),
                                               Any(320, 240)};
  // In the row with two optional constraints, maxWidth 640 leaves 640x480 and 320x240. The
  // optional minWidth 1000 would leave nothing and is skipped, then maxHeight 240 still applies
  // and leaves 320x240.
  const struct {
    const char* name;
    List mandatory;
    List optional;
    std::vector<VideoFormat> expected;
  } kCases[] = {
      {"none", {}, {}, candidates},
      {"maxWidth", {C("maxWidth", "640")}, {}, {Any(640, 480), Any(320, 240)}},
      {"minWidth", {C("minWidth", "641")}, {}, {Any(1280, 720)}},
      {"minHeight+maxHeight",
       {C("minHeight", "240"), C("maxHeight", "479")},
       {},
       {Any(320, 240)}},
      {"maxFrameRate 15",
       {C("maxFrameRate", "15")},
       {},
       {Any(1280, 720, 66666666), Any(640, 480, 66666666),
        Any(320, 240, 66666666)}},
      {"maxFrameRate above the rate keeps the interval",
       {C("maxFrameRate", "60")},
       {},
       candidates},
      {"mandatory maxFrameRate 0", {C("maxFrameRate", "0")}, {}, {}},
      {"optional maxFrameRate 0 counts as 1",
       {},
       {C("maxFrameRate", "0")},
       {Any(1280, 720, 1000000000), Any(640, 480, 1000000000),
        Any(320, 240, 1000000000)}},
      {"minFrameRate", {C("minFrameRate", "31")}, {}, {}},
      {"minAspectRatio 16:9 within 0.0005",
       {C("minAspectRatio", "1.778")},
       {},
       {Any(1280, 720)}},
      {"maxAspectRatio 4:3", {C("maxAspectRatio", "1.3333")}, {},
       {Any(640, 480), Any(320, 240)}},
      {"mandatory unknown key", {C("width", "640")}, {}, {}},
      {"mandatory unreadable number", {C("maxWidth", "wide")}, {}, {}},
      {"optional filter that empties is ignored",
       {C("maxWidth", "640")},
       {C("minWidth", "1000"), C("maxHeight", "240")},
       {Any(320, 240)}},
      {"optional unknown key is ignored", {}, {C("foo", "1")}, candidates},
      {"noise reduction is no filter",
       {C("googNoiseReduction", "true")},
       {},
       candidates},
  };
  for (const auto& c : kCases) {
    // Names the table row in a failure message, since the rows share one assertion.
    SCOPED_TRACE(c.name);
    MediaConstraintsInterface::Constraints mandatory, optional;
    mandatory.assign(c.mandatory.begin(), c.mandatory.end());
    optional.assign(c.optional.begin(), c.optional.end());
    EXPECT_EQ(c.expected,
              videosource::FilterFormats(mandatory, optional, candidates));
  }
}

TEST(VideoSourceFormatsTest, UnknownKeyIsLogged) {
  rtc::LogCapture log(rtc::LS_WARNING);
  MediaConstraintsInterface::Constraints mandatory;
  mandatory.push_back(MediaConstraintsInterface::Constraint("zoom", "2"));
  // The candidate is needed although the result is ignored: keys are examined per format, so an
  // empty list would log nothing.
  videosource::FilterFormats(mandatory, {}, {Any(640, 480)});
  EXPECT_TRUE(
      log.Contains("Found unknown MediaStream constraint. Name:zoom Value:2"));
}

TEST(VideoSourceFormatsTest, BestIsNearestAreaThenNearestInterval) {
  // 1280x720 and 720x1280 both have 921600 pixels, which leaves the interval to decide. 16666666
  // and 50000000 are each 16666667 ns away from 33333333, so that row is a full tie and the first
  // one stays.
  const struct {
    const char* name;
    std::vector<VideoFormat> candidates;
    VideoFormat expected;
  } kCases[] = {
      {"area wins over order",
       {Any(320, 240), Any(1920, 1080), Any(3840, 2160)},
       Any(1920, 1080)},
      // 3840x2160 is 6220800 off, 640x480 1766400 off.
      {"smaller wins when nearer", {Any(3840, 2160), Any(640, 480)},
       Any(640, 480)},
      {"equal area: interval nearer 30 fps",
       {Any(1280, 720, 66666666), Any(720, 1280, 33333333)},
       Any(720, 1280, 33333333)},
      {"equal area and interval: first",
       {Any(1280, 720, 16666666), Any(720, 1280, 50000000)},
       Any(1280, 720, 16666666)},
      {"first at 30 fps stays against an equal one",
       {Any(640, 480), Any(480, 640)},
       Any(640, 480)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, videosource::GetBestFormat(c.candidates));
  }
}

TEST_F(VideoSourceTest, CameraWithoutFormatsUnderMaxWidthTakes640x480) {
  FakeConstraints constraints;
  // Leaves five candidates from 640x360 down. 640x480 is 1766400 pixels from the preferred area
  // and 640x360 is 1843200, so the taller one wins although it comes later in the list.
  constraints.AddMandatory("maxWidth", "640");
  EXPECT_EQ(Any(640, 480), ChosenWithoutFormats(constraints));
}

TEST_F(VideoSourceTest, CameraWithoutFormatsCanTake355x288) {
  FakeConstraints constraints;
  // The limit is inclusive, so 355x288 just passes, and its area is the largest of the three
  // candidates left.
  constraints.AddMandatory("maxWidth", "355");
  EXPECT_EQ(Any(355, 288), ChosenWithoutFormats(constraints));
}

TEST_F(VideoSourceTest, ScreenCandidateIsLimitedByMandatoryMaxima) {
  // A screen capturer has the single candidate 1920x1080, which the filter alone would refuse
  // under these limits. The expected 1280x720 shows that the maxima shrink the candidate first,
  // and that the smaller of two maxWidth values counts.
  capturer_->set_screencast(true);
  FakeConstraints constraints;
  constraints.AddMandatory("maxWidth", "1600");
  constraints.AddMandatory("maxWidth", "1280");
  constraints.AddMandatory("maxHeight", "720");
  EXPECT_EQ(Any(1280, 720), ChosenWithoutFormats(constraints));

  FakeConstraints none;
  EXPECT_EQ(Any(1920, 1080), ChosenWithoutFormats(none));
}

TEST_F(VideoSourceTest, StartsInTheBestSupportedFormatAndLogsIt) {
  rtc::LogCapture log(rtc::LS_INFO);
  FakeConstraints constraints;
  // The chosen 30 fps format is slowed to 10^9 / 15 = 66666666 ns. The controller must be given
  // the slowed format, not the one the capturer listed.
  constraints.AddMandatory("maxFrameRate", "15");
  rtc::scoped_refptr<VideoSource> source = Create(&constraints);
  ASSERT_NE(nullptr, source.get());
  const VideoFormat expected(1280, 720, 66666666, cricket::FOURCC_I420);
  EXPECT_EQ(expected, source->format());
  // ASSERT, because the next check reads the first recorded call.
  ASSERT_EQ(std::vector<std::string>{"start"}, controller_.ops());
  EXPECT_EQ(expected, controller_.calls[0].format);
  std::ostringstream line;
  // The log line begins with the source's address and ends with the rate in frames a second, not
  // the interval.
  line << source.get()
       << ": webrtc::VideoSource::Initialize: format:1280,720,15";
  EXPECT_TRUE(log.Contains(line.str())) << log.Text();
  // Live only once the capturer says it runs.
  EXPECT_EQ(MediaSourceInterface::kInitializing, source->GetState());
}

// Each row fails at a different step: choosing a format, reading the options, starting the
// capturer. The first two must fail before the controller is asked for a start. The value "maybe"
// passes the format filter, which accepts that key whatever its value, and fails only when the
// options are read.
TEST_F(VideoSourceTest, CreationFailuresGiveNullWithTheirLog) {
  const struct {
    const char* name;
    const char* key;
    const char* value;
    bool start_result;
    const char* log;
    bool start_called;
  } kCases[] = {
      {"no format", "maxFrameRate", "0", true,
       "Failed to find a suitable video format.", false},
      {"unreadable noise reduction", "googNoiseReduction", "maybe", true,
       "Could not satisfy mandatory options.", false},
      {"capture does not start", "maxWidth", "640", false, nullptr, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_WARNING);
    // A controller for each row, so that the recorded calls belong to this row alone.
    FakeCaptureController controller;
    controller.start_result = c.start_result;
    FakeConstraints constraints;
    constraints.AddMandatory(c.key, c.value);
    EXPECT_EQ(nullptr, VideoSource::Create(&controller, capturer_.get(),
                                           &constraints)
                           .get());
    if (c.log)
      EXPECT_TRUE(log.Contains(c.log)) << log.Text();
    else
      EXPECT_EQ("", log.Text());
    EXPECT_EQ(c.start_called, !controller.calls.empty());
    // Nothing keeps the failed source: the capturer is ours alone again.
    EXPECT_TRUE(capturer_->HasOneRef());
  }
}

TEST_F(VideoSourceTest, NoiseReductionBecomesAnOption) {
  FakeConstraints constraints;
  // The optional value is added first and contradicts the mandatory one, so the true below shows
  // that mandatory wins whatever the order.
  constraints.AddOptional("googNoiseReduction", "false");
  constraints.AddMandatory("googNoiseReduction", "true");
  rtc::scoped_refptr<VideoSource> source = Create(&constraints);
  ASSERT_NE(nullptr, source.get());
  bool value = false;
  EXPECT_TRUE(source->GetOptions()->noise_reduction.Get(&value));
  EXPECT_TRUE(value);

  rtc::scoped_refptr<VideoSource> plain = Create(nullptr);
  // Without constraints the option stays unset, which is different from being set to false.
  EXPECT_FALSE(plain->GetOptions()->noise_reduction.IsSet());
}

TEST_F(VideoSourceTest, CaptureStateMapsToSourceStateForItsCapturerOnly) {
  rtc::scoped_refptr<VideoSource> source = Create(nullptr);
  ASSERT_NE(nullptr, source.get());
  StateObserver observer(source.get());
  source->RegisterObserver(&observer);
  rtc::scoped_refptr<cricket::FakeVideoCapturer> other(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());

  // The controller's signal carries the states of other capturers too, so the source has to
  // compare the capturer before it takes a state over.
  controller_.EmitState(other.get(), cricket::CS_RUNNING);
  EXPECT_EQ(MediaSourceInterface::kInitializing, source->GetState());

  // The rows run in sequence on one source. Running after failed gives live again, so ended is not
  // a final state.
  const struct {
    cricket::CaptureState capture;
    MediaSourceInterface::SourceState source;
  } kCases[] = {
      {cricket::CS_RUNNING, MediaSourceInterface::kLive},
      {cricket::CS_PAUSED, MediaSourceInterface::kMuted},
      {cricket::CS_STARTING, MediaSourceInterface::kInitializing},
      {cricket::CS_FAILED, MediaSourceInterface::kEnded},
      {cricket::CS_RUNNING, MediaSourceInterface::kLive},
      {cricket::CS_STOPPED, MediaSourceInterface::kEnded},
      {cricket::CS_NO_DEVICE, MediaSourceInterface::kEnded},
  };
  for (const auto& c : kCases) {
    controller_.EmitState(capturer_.get(), c.capture);
    EXPECT_EQ(c.source, source->GetState()) << c.capture;
  }
  // The last state repeated the one before: no notification for it.
  EXPECT_EQ((std::vector<int>{1, 3, 0, 2, 1, 2}), observer.states);
}

// Applies three sets of constraints in turn: one that works, one whose restart is refused and one
// that no format fits. The recorded calls and the kept format tell the three apart.
TEST_F(VideoSourceTest, ApplyConstraintsForcesARestartInTheNewFormat) {
  rtc::scoped_refptr<VideoSource> source = Create(nullptr);
  ASSERT_NE(nullptr, source.get());
  const VideoFormat hd(1280, 720, k30Fps, cricket::FOURCC_I420);
  const VideoFormat vga(640, 480, k30Fps, cricket::FOURCC_I420);
  EXPECT_EQ(hd, source->format());

  FakeConstraints small;
  small.AddMandatory("maxWidth", "640");
  source->ApplyConstraints(&small);
  // The first call is the start from creation, so the restart is at index 1.
  ASSERT_EQ(2u, controller_.calls.size());
  EXPECT_EQ("restart", controller_.calls[1].op);
  // The restart names the old format as well as the new one, so the source must replace its own
  // format only after the call.
  EXPECT_EQ(hd, controller_.calls[1].previous);
  EXPECT_EQ(vga, controller_.calls[1].format);
  EXPECT_EQ(CaptureControllerInterface::kForceRestart,
            controller_.calls[1].option);
  EXPECT_EQ(vga, source->format());

  // A refused restart keeps the running format.
  controller_.restart_result = false;
  // Without constraints the choice would be 1280x720 again; the refusal is what keeps 640x480.
  source->ApplyConstraints(nullptr);
  EXPECT_EQ(vga, source->format());
  EXPECT_EQ(MediaSourceInterface::kInitializing, source->GetState());

  // No format: the source ends, the format stays, nothing is restarted.
  controller_.restart_result = true;
  FakeConstraints impossible;
  impossible.AddMandatory("minWidth", "4000");
  source->ApplyConstraints(&impossible);
  // Start, restart and the refused restart, which the fake records too; the impossible constraints
  // add no call.
  EXPECT_EQ(3u, controller_.calls.size());
  EXPECT_EQ(MediaSourceInterface::kEnded, source->GetState());
  EXPECT_EQ(vga, source->format());
}

TEST_F(VideoSourceTest, SinksAreReattachedAfterRestart) {
  rtc::scoped_refptr<VideoSource> source = Create(nullptr);
  cricket::FakeVideoRenderer a, b;
  EXPECT_TRUE(source->AddSink(&a));
  EXPECT_TRUE(source->AddSink(&b));
  // The same renderer is added a second time, so the source's list holds a, b, a. One removal must
  // clear both entries, or the restart would attach a again.
  EXPECT_TRUE(source->AddSink(&a));
  EXPECT_TRUE(source->RemoveSink(&a));  // every occurrence
  // Drops the start and the renderer calls so far, leaving only what the restart does.
  controller_.calls.clear();

  source->Restart();
  // The renderer is attached after the start, and no stop comes before it.
  ASSERT_EQ((std::vector<std::string>{"start", "add"}), controller_.ops());
  EXPECT_EQ(&b, controller_.calls[1].renderer);
  EXPECT_EQ(source->format(), controller_.calls[0].format);

  controller_.calls.clear();
  controller_.start_result = false;
  StateObserver observer(source.get());
  source->RegisterObserver(&observer);
  source->Restart();
  // After a refused start no renderer is attached, and the source ends with a single notification.
  EXPECT_EQ(std::vector<std::string>{"start"}, controller_.ops());
  EXPECT_EQ(MediaSourceInterface::kEnded, source->GetState());
  EXPECT_EQ(std::vector<int>{2}, observer.states);

  // An ended source comes back when the capturer runs again.
  controller_.EmitState(capturer_.get(), cricket::CS_RUNNING);
  EXPECT_EQ(MediaSourceInterface::kLive, source->GetState());

  // Stop hands over the format the capture was started with.
  EXPECT_TRUE(source->Stop());
  EXPECT_EQ("stop", controller_.calls.back().op);
  EXPECT_EQ(source->format(), controller_.calls.back().format);
}

TEST_F(VideoSourceTest, ReleasedSourceStopsEveryCaptureItStarted) {
  rtc::scoped_refptr<VideoSource> source = Create(nullptr);
  // A second start without a stop between them, so the source now has two starts to give back.
  source->Restart();
  // Copied, because the source is gone when the format is compared.
  const VideoFormat format = source->format();
  // Drops the last reference, which runs the destructor and its stops: two starts, two stops.
  source = nullptr;
  ASSERT_EQ((std::vector<std::string>{"start", "start", "stop", "stop"}),
            controller_.ops());
  EXPECT_EQ(format, controller_.calls[3].format);

  // A source stopped by the application stops nothing more when it goes.
  controller_.calls.clear();
  source = Create(nullptr);
  EXPECT_TRUE(source->Stop());
  source = nullptr;
  EXPECT_EQ((std::vector<std::string>{"start", "stop"}), controller_.ops());

  // Nor does one whose capture never started.
  controller_.calls.clear();
  controller_.start_result = false;
  // The refused start is not counted, so the release that follows a failed creation sends no stop.
  EXPECT_EQ(nullptr, Create(nullptr).get());
  EXPECT_EQ(std::vector<std::string>{"start"}, controller_.ops());
}

TEST_F(VideoSourceTest, FrameInputFeedsTheCapturersFrameSignalWhileRunning) {
  rtc::scoped_refptr<VideoSource> source = Create(nullptr);
  struct FrameSink : public sigslot::has_slots<> {
    // The capturer's signal passes the capturer along with the frame, so this adapter forwards
    // only the frame to the renderer.
    void OnFrame(cricket::VideoCapturer*, const cricket::VideoFrame* frame) {
      renderer.RenderFrame(frame);
    }
    cricket::FakeVideoRenderer renderer;
  } sink;
  capturer_->SignalVideoFrame.connect(&sink, &FrameSink::OnFrame);
  cricket::FakeVideoRenderer& video_sink = sink.renderer;
  cricket::VideoRenderer* input = source->GetFrameInput();
  // The same object comes back on each call, so a caller may keep the pointer while the source
  // lives.
  EXPECT_EQ(input, source->GetFrameInput());
  EXPECT_TRUE(input->SetSize(1, 2, 0));
  cricket::WebRtcVideoFrame frame;
  frame.InitToBlack(32, 16, 1, 1, 0, 0);

  EXPECT_TRUE(input->RenderFrame(&frame));  // not running: dropped
  EXPECT_EQ(0, video_sink.num_rendered_frames());
  // Started directly, because the fake controller only records the start and leaves the capturer
  // stopped.
  capturer_->Start(source->format());
  // The result is true here as well as for the dropped frame, so only the renderer's count tells
  // the two apart.
  EXPECT_TRUE(input->RenderFrame(&frame));
  EXPECT_EQ(1, video_sink.num_rendered_frames());
  EXPECT_EQ(32, video_sink.last_width());
}

// The track puts one renderer set between the source and its own renderers. The source sees a
// single sink however many renderers the track has, and the test plays the capturer by rendering
// into that set.
TEST_F(VideoSourceTest, TrackRegistersItsRendererSetAndPassesEnabled) {
  rtc::scoped_refptr<VideoSource> source = Create(nullptr);
  // Removes the start, so that the track's own registration is the first call.
  controller_.calls.clear();
  rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v", source.get());
  EXPECT_EQ("video", track->GetKind());
  EXPECT_EQ(source.get(), track->GetSource());
  ASSERT_EQ(std::vector<std::string>{"add"}, controller_.ops());
  cricket::VideoRenderer* set = controller_.calls[0].renderer;
  EXPECT_EQ(track->renderers(), set);

  FakeVideoTrackRenderer renderer;
  track->AddRenderer(&renderer);
  // Added twice, yet the frame below must be counted once.
  track->AddRenderer(&renderer);
  cricket::WebRtcVideoFrame frame;
  frame.InitToBlack(32, 16, 1, 1, 0, 0);
  set->RenderFrame(&frame);
  EXPECT_EQ(1, renderer.frames());

  // The result tells whether the flag changed; a new track is already enabled.
  EXPECT_FALSE(track->SetEnabled(true));
  EXPECT_TRUE(track->SetEnabled(false));
  set->RenderFrame(&frame);
  EXPECT_EQ(1, renderer.frames());
  // Enabled again before the removal, so the unchanged count below is due to the removal and not
  // to the flag.
  track->SetEnabled(true);
  track->RemoveRenderer(&renderer);
  set->RenderFrame(&frame);
  EXPECT_EQ(1, renderer.frames());

  // Releasing the track takes its set off the source. The pointer is then only compared, not used.
  track = nullptr;
  ASSERT_EQ((std::vector<std::string>{"add", "remove"}), controller_.ops());
  EXPECT_EQ(set, controller_.calls[1].renderer);
}

// Covers the lookup of a constraint as an integer or a decimal. Mandatory entries are searched
// first, and the last argument, which may be null, counts the mandatory ones found.
TEST(FindConstraintNumberTest, IntegerAndDecimalForms) {
  FakeConstraints constraints;
  constraints.AddMandatory("w", "640");
  constraints.AddOptional("w", "320");
  constraints.AddOptional("r", "1.5");
  constraints.AddOptional("bad", "64x");
  size_t mandatory = 0;
  int number = 0;
  // The key is in both lists; 640 is the mandatory value.
  EXPECT_TRUE(FindConstraint(&constraints, "w", &number, &mandatory));
  EXPECT_EQ(640, number);
  EXPECT_EQ(1u, mandatory);
  double ratio = 0;
  // Found among the optional ones, so the count stays at 1, as the last check confirms.
  EXPECT_TRUE(FindConstraint(&constraints, "r", &ratio, &mandatory));
  EXPECT_DOUBLE_EQ(1.5, ratio);
  // The whole text must fit the type: "1.5" stops at the point when read as an integer, and "64x"
  // fails in both forms.
  EXPECT_FALSE(FindConstraint(&constraints, "r", &number, nullptr));
  EXPECT_FALSE(FindConstraint(&constraints, "bad", &number, nullptr));
  EXPECT_FALSE(FindConstraint(&constraints, "bad", &ratio, nullptr));
  EXPECT_FALSE(FindConstraint(nullptr, "w", &number, nullptr));
  EXPECT_EQ(1u, mandatory);
}

}  // namespace
}  // namespace webrtc
