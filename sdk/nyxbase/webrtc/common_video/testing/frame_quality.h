#pragma once

// Objective quality of one I420 frame against another of the same size.

#include "webrtc/common_video/video_frame.h"

namespace webrtc {
namespace test {

// Peak signal-to-noise ratio over all three planes in dB; 99 for identical
// frames; -1 when either frame is empty or the sizes differ.
double I420PSNR(const VideoFrame& ref_frame, const VideoFrame& test_frame);

// Structural similarity (0..1, 1 identical) of the two frames; -1 when
// either frame is empty or the sizes differ.
double I420SSIM(const VideoFrame& ref_frame, const VideoFrame& test_frame);

}  // namespace test
}  // namespace webrtc
