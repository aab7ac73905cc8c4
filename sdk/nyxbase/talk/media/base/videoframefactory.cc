#include "talk/media/base/videoframefactory.h"

#include <algorithm>

#include "webrtc/base/logging.h"

namespace cricket {

VideoFrame* VideoFrameFactory::CreateAliasedFrame(
    const CapturedFrame* input_frame,
    int cropped_input_width,
    int cropped_input_height,
    int output_width,
    int output_height) const {
  std::unique_ptr<VideoFrame> cropped_input_frame(CreateAliasedFrame(
      input_frame, cropped_input_width, cropped_input_height));
  if (!cropped_input_frame)
    return nullptr;
  if (cropped_input_width == output_width &&
      cropped_input_height == output_height) {
    return cropped_input_frame.release();
  }
  // The output turns with the cropped frame: it was made upright (rotation
  // 0 left) when rotation was applied then, even if the setting has changed
  // since on another thread.
  if ((input_frame->GetRotation() == 90 || input_frame->GetRotation() == 270) &&
      cropped_input_frame->GetVideoRotation() == webrtc::kVideoRotation_0) {
    std::swap(output_width, output_height);
  }
  // Reuse the output frame unless a consumer still holds a copy of it.
  if (output_frame_ && output_frame_->IsExclusive() &&
      output_frame_->GetWidth() == static_cast<size_t>(output_width) &&
      output_frame_->GetHeight() == static_cast<size_t>(output_height)) {
    cropped_input_frame->StretchToFrame(output_frame_.get(), true, true);
    output_frame_->SetElapsedTime(cropped_input_frame->GetElapsedTime());
    output_frame_->SetTimeStamp(cropped_input_frame->GetTimeStamp());
    return output_frame_->Copy();
  }
  output_frame_.reset(
      cropped_input_frame->Stretch(output_width, output_height, true, true));
  if (!output_frame_) {
    LOG(LS_WARNING) << "Failed to stretch frame to " << output_width << "x"
                    << output_height;
    return nullptr;
  }
  return output_frame_->Copy();
}

}  // namespace cricket
