#include "src/nyxbase/peerconnection/resolutionfilter.h"

namespace rtcimp {

ResolutionFilter::ResolutionFilter()
    : scale_down_area_limit_(4.1f),
      scale_up_area_limit_(4.1f),
      cut_ratio_limit_(0.34f) {}

ResolutionFilter::~ResolutionFilter() {}

void ResolutionFilter::ChangeToSwipeWH(bool swap) {
  if (swap) {
    scale_down_area_limit_ = 4.1f;
    scale_up_area_limit_ = 4.1f;
    cut_ratio_limit_ = 0.34f;
  } else {
    scale_down_area_limit_ = 7.1f;
    scale_up_area_limit_ = 5.1f;
    cut_ratio_limit_ = 5.0f;
  }
}

}  // namespace rtcimp
