#include "src/nyxbase/peerconnection/resolutionfilter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using vexo::nyx::CameraCapability;
using R = ResolutionFilter;

CameraCapability Cap(int w, int h, int fps, int rotation = 0, int tag = 0) {
  CameraCapability c(w, h, fps);
  c.rotation = rotation;
  c.catX = tag;  // not compared: tells equal formats apart
  return c;
}

struct Case {
  const char* name;
  bool tight;  // ChangeToSwipeWH's flag
  std::vector<CameraCapability> modes;
  CameraCapability request;
  R::ResolutionResult code;
  CameraCapability chosen;
};

bool Same(const CameraCapability& a, const CameraCapability& b) {
  return a.width == b.width && a.height == b.height && a.maxFPS == b.maxFPS &&
         a.rotation == b.rotation && a.catX == b.catX;
}

TEST(ResolutionFilterTest, ChoosesTheFormatThatServesTheRequest) {
  const CameraCapability none;
  const Case cases[] = {
      // Exact match, found while walking, behind other rates.
      {"exact behind other rates", true,
       {Cap(1280, 720, 30), Cap(640, 480, 15), Cap(640, 480, 30)},
       Cap(640, 480, 30), R::ResultEqual, Cap(640, 480, 30)},
      // Frame-rate order.
      {"only a higher rate", true, {Cap(1280, 720, 30)}, Cap(1280, 720, 15),
       R::ResultEqual, Cap(1280, 720, 30)},
      {"above the highest: highest first", true,
       {Cap(640, 480, 15), Cap(640, 480, 30)}, Cap(640, 480, 60),
       R::ResultEqual, Cap(640, 480, 30)},
      {"below the lowest: lowest first", true,
       {Cap(640, 480, 30), Cap(640, 480, 15)}, Cap(640, 480, 5),
       R::ResultEqual, Cap(640, 480, 15)},
      {"between: higher rates first", true,
       {Cap(640, 480, 15), Cap(640, 480, 30)}, Cap(640, 480, 20),
       R::ResultEqual, Cap(640, 480, 30)},
      {"between: second pass from the lowest", true,
       {Cap(1920, 1080, 30), Cap(640, 480, 15)}, Cap(640, 480, 20),
       R::ResultEqual, Cap(640, 480, 15)},
      // Quarter turns.
      {"quarter turn is the same size", true, {Cap(1280, 720, 30, 0)},
       Cap(720, 1280, 30, 90), R::ResultEqual, Cap(1280, 720, 30, 0)},
      {"three quarters is a quarter turn", true, {Cap(1280, 720, 30, 270)},
       Cap(720, 1280, 30, 0), R::ResultEqual, Cap(1280, 720, 30, 270)},
      {"half turn is no quarter turn", true, {Cap(1280, 720, 30, 270)},
       Cap(720, 1280, 30, 90), R::ResultNotFound, none},
      // The steps.
      {"same size, other rate", true, {Cap(640, 480, 25)}, Cap(640, 480, 30),
       R::ResultEqual, Cap(640, 480, 25)},
      {"one side equal: cut 0.25", true,
       {Cap(1280, 720, 30), Cap(640, 480, 30)}, Cap(640, 360, 15),
       R::ResultCut, Cap(640, 480, 30)},
      {"larger, same shape: smallest area", true,
       {Cap(1920, 1080, 30), Cap(1280, 720, 30), Cap(960, 540, 30)},
       Cap(640, 360, 30), R::ResultScaleDown, Cap(960, 540, 30)},
      {"larger, other shape: cut 0.25", true,
       {Cap(1280, 720, 30), Cap(640, 360, 30)}, Cap(640, 480, 30),
       R::ResultCutScaleDown, Cap(1280, 720, 30)},
      {"smaller, same shape: largest area", true,
       {Cap(640, 360, 30), Cap(960, 540, 30), Cap(320, 180, 30)},
       Cap(1280, 720, 30), R::ResultScaleUp, Cap(960, 540, 30)},
      {"smaller, other shape: cut 0.25", true, {Cap(640, 480, 30)},
       Cap(1280, 720, 30), R::ResultCutScaleUp, Cap(640, 480, 30)},
      {"area ratio 9 is too far", true, {Cap(640, 360, 30)},
       Cap(1920, 1080, 30), R::ResultNotFound, none},
      // Ties go to the earlier format.
      {"tie of cut ratios", true,
       {Cap(640, 480, 30, 0, 1), Cap(640, 480, 30, 0, 2)}, Cap(640, 360, 30),
       R::ResultCut, Cap(640, 480, 30, 0, 1)},
      {"tie of larger areas", true,
       {Cap(1280, 720, 30, 0, 1), Cap(1280, 720, 30, 0, 2)},
       Cap(640, 360, 30), R::ResultScaleDown, Cap(1280, 720, 30, 0, 1)},
      {"tie of larger crops", true,
       {Cap(1280, 720, 30, 0, 1), Cap(1280, 720, 30, 0, 2)},
       Cap(640, 480, 30), R::ResultCutScaleDown, Cap(1280, 720, 30, 0, 1)},
      {"tie of smaller areas", true,
       {Cap(640, 360, 30, 0, 1), Cap(640, 360, 30, 0, 2)},
       Cap(1280, 720, 30), R::ResultScaleUp, Cap(640, 360, 30, 0, 1)},
      // The limits: 4.1/4.1/0.34 against 7.1/5.1/5.0.
      {"cut 0.684 refused under 0.34", true, {Cap(720, 1280, 30)},
       Cap(1280, 720, 30), R::ResultNotFound, none},
      {"cut 0.684 taken under 5.0", false, {Cap(720, 1280, 30)},
       Cap(1280, 720, 30), R::ResultCutScaleUp, Cap(720, 1280, 30)},
      {"area 6.25 times refused under 4.1", true, {Cap(1600, 900, 30)},
       Cap(640, 360, 30), R::ResultNotFound, none},
      {"area 6.25 times taken under 7.1", false, {Cap(1600, 900, 30)},
       Cap(640, 360, 30), R::ResultScaleDown, Cap(1600, 900, 30)},
      {"area 9 times refused under 7.1", false, {Cap(640, 360, 30)},
       Cap(1920, 1080, 30), R::ResultNotFound, none},
      {"one side cut 0.5 taken under 5.0", false, {Cap(640, 720, 30)},
       Cap(640, 360, 30), R::ResultCut, Cap(640, 720, 30)},
      {"one side cut 0.5 refused under 0.34", true, {Cap(640, 720, 30)},
       Cap(640, 360, 30), R::ResultNotFound, none},
      // Formats of frame rate 0 take no part, alone or mixed.
      {"all of rate 0", true, {Cap(640, 480, 0), Cap(320, 240, 0)},
       Cap(640, 480, 30), R::ResultNotFound, none},
      {"rate 0 mixed in", true, {Cap(640, 480, 0), Cap(640, 480, 30)},
       Cap(640, 480, 25), R::ResultEqual, Cap(640, 480, 30)},
      {"no size is never picked", true, {Cap(0, 480, 30), Cap(640, 0, 30)},
       Cap(640, 480, 30), R::ResultNotFound, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolutionFilter filter;
    filter.ChangeToSwipeWH(c.tight);
    CameraCapability out = Cap(1, 1, 1, 0, 99);
    EXPECT_EQ(c.code, filter.GetRealCaptureFormate(c.modes, c.request, out));
    EXPECT_TRUE(Same(c.chosen, out))
        << out.width << "x" << out.height << "@" << out.maxFPS << " rot "
        << out.rotation << " tag " << out.catX;
  }
}

TEST(ResolutionFilterTest, BadInputLeavesTheOutputAlone) {
  struct BadCase {
    const char* name;
    std::vector<CameraCapability> modes;
    CameraCapability request;
    const char* line;
  };
  const BadCase cases[] = {
      {"empty list", {}, Cap(640, 480, 30),
       "rtcimp::ResolutionFilter::GetRealCaptureFormate: Input Capabilities "
       "is empty."},
      {"no width", {Cap(640, 480, 30)}, Cap(0, 480, 30),
       "rtcimp::ResolutionFilter::GetRealCaptureFormate: Input "
       "desiredCaptureFormat is invalid."},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_ERROR);
    ResolutionFilter filter;
    CameraCapability out = Cap(7, 7, 7);
    EXPECT_EQ(R::ResultNotFound,
              filter.GetRealCaptureFormate(c.modes, c.request, out));
    EXPECT_EQ(7, out.width);
    EXPECT_TRUE(log.Contains(c.line)) << log.Text();
  }
}

TEST(ResolutionFilterTest, CutRatioMeasuresTheCroppedSide) {
  struct RatioCase {
    CameraCapability src;
    CameraCapability dst;
    float ratio;
  };
  const RatioCase cases[] = {
      {Cap(640, 480, 30), Cap(1280, 720, 30), 0.25f},   // height cut
      {Cap(1280, 720, 30), Cap(640, 480, 30), 0.25f},   // width cut
      {Cap(720, 1280, 30), Cap(1280, 720, 30), 0.684f},  // portrait to wide
      {Cap(720, 1280, 30, 90), Cap(1280, 720, 30), 0.0f},  // turned: none
      {Cap(640, 360, 30), Cap(1280, 720, 30), 0.0f},
      {Cap(640, 360, 30), Cap(0, 720, 30), 1.0f},  // no shape to cut to
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.src.width) + "x" +
                 std::to_string(c.src.height) + " to " +
                 std::to_string(c.dst.width) + "x" +
                 std::to_string(c.dst.height));
    EXPECT_NEAR(c.ratio, ratioOfCutLenth(c.src, c.dst), 0.0005f);
  }
  rtc::LogCapture log(rtc::LS_INFO);
  ratioOfCutLenth(Cap(640, 480, 30), Cap(1280, 720, 30));
  EXPECT_TRUE(log.Contains(
      "rtcimp::ratioOfCutLenth: cutRatio=0.25, src:640 x 480, dst:1280 x 720"))
      << log.Text();
}

TEST(ResolutionFilterTest, LimitsAndDivision) {
  ResolutionFilter filter;
  EXPECT_FLOAT_EQ(4.1f, filter.GetScaleDownAreaLimit());
  EXPECT_FLOAT_EQ(4.1f, filter.GetScaleUpAreaLimit());
  EXPECT_FLOAT_EQ(0.34f, filter.GetCutRatioLimit());
  filter.ChangeToSwipeWH(false);
  EXPECT_FLOAT_EQ(7.1f, filter.GetScaleDownAreaLimit());
  EXPECT_FLOAT_EQ(5.1f, filter.GetScaleUpAreaLimit());
  EXPECT_FLOAT_EQ(5.0f, filter.GetCutRatioLimit());
  filter.SetCutRatioLimit(0.1f);
  EXPECT_FLOAT_EQ(0.1f, filter.GetCutRatioLimit());

  CameraCapability cap = Cap(641, 358, 30);
  ResolutionFilter::Division(cap, ResolutionFilter::Division_16);
  EXPECT_EQ(640, cap.width);
  EXPECT_EQ(352, cap.height);
  cap = Cap(638, 362, 30);
  ResolutionFilter::Division(cap, ResolutionFilter::Division_4);
  EXPECT_EQ(640, cap.width);
  EXPECT_EQ(364, cap.height);
}

}  // namespace
}  // namespace rtcimp
