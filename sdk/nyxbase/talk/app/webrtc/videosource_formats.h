#pragma once

// How a video source picks its capture format: candidate lists, the
// constraint filter and the choice of the best candidate.

#include <vector>

#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/media/base/videocommon.h"

namespace webrtc {
namespace videosource {

// 3840x2160 down to 320x180 at 30 frames a second, any FourCC.
std::vector<cricket::VideoFormat> DefaultCandidates();
// 1920x1080 at 30 frames a second, any FourCC.
cricket::VideoFormat ScreenCandidate();

// Mandatory constraints each remove what they refuse (possibly all);
// optional ones apply only when something is left.
std::vector<cricket::VideoFormat> FilterFormats(
    const MediaConstraintsInterface::Constraints& mandatory,
    const MediaConstraintsInterface::Constraints& optional,
    const std::vector<cricket::VideoFormat>& candidates);

// Area nearest 1920x1080, then interval nearest 33333333 ns, then first.
// |candidates| must not be empty.
cricket::VideoFormat GetBestFormat(
    const std::vector<cricket::VideoFormat>& candidates);

// 10^9 / interval; 0 for interval 0.
int FrameRate(const cricket::VideoFormat& format);

}  // namespace videosource
}  // namespace webrtc
