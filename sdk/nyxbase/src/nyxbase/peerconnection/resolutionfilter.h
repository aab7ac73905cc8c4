#pragma once

// Chooses which of a camera's formats is opened for a requested format.
// Its limits say how far a format may be scaled or cropped.

#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API ResolutionFilter {
 public:
  ResolutionFilter();
  ~ResolutionFilter();

  // Rotation-aware matching (true) takes the tight limits 4.1, 4.1, 0.34;
  // otherwise 7.1, 5.1 and 5.0, which accept any crop.
  void ChangeToSwipeWH(bool swap);

  void SetScaleDownAreaLimit(float limit) { scale_down_area_limit_ = limit; }
  void SetScaleUpAreaLimit(float limit) { scale_up_area_limit_ = limit; }
  void SetCutRatioLimit(float limit) { cut_ratio_limit_ = limit; }
  float GetScaleDownAreaLimit() const { return scale_down_area_limit_; }
  float GetScaleUpAreaLimit() const { return scale_up_area_limit_; }
  float GetCutRatioLimit() const { return cut_ratio_limit_; }

 private:
  float scale_down_area_limit_;
  float scale_up_area_limit_;
  float cut_ratio_limit_;
};

}  // namespace rtcimp
