#include "webrtc/modules/audio_coding/codecs/isac/bandwidth_estimator.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace isac {
namespace {

TEST(IsacBandwidthEstimatorTest, Placeholder) {}

}  // namespace
}  // namespace isac
}  // namespace webrtc
