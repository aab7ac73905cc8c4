#pragma once

// Chooses which of a camera's formats is opened for a requested format:
// the request itself, a format of the same size, one that only needs
// cropping, then larger and smaller formats of the same or another shape.
// The scaling capturer turns the chosen format into the requested size.
// Its limits say how far a format may be scaled or cropped.

#include <stdint.h>

#include <map>
#include <vector>

#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API ResolutionFilter {
 public:
  enum ResolutionResult {
    ResultNotFound = 0,
    ResultEqual = 1,
    ResultScaleUp = 2,
    ResultScaleDown = 3,
    ResultCut = 4,
    ResultCutScaleUp = 5,
    ResultCutScaleDown = 6,
  };

  // Alignments that Division rounds a size to.
  enum ResolutionDivision {
    Division_2 = 2,
    Division_4 = 4,
    Division_8 = 8,
    Division_16 = 16,
  };

  ResolutionFilter();
  ~ResolutionFilter();

  // Writes the chosen format into |out|. An empty list or an invalid
  // request leaves |out| alone; otherwise |out| is all zero when nothing
  // fits. Formats of frame rate 0 never take part.
  ResolutionResult GetRealCaptureFormate(
      const std::vector<vexo::nyx::CameraCapability>& caps,
      const vexo::nyx::CameraCapability& desired,
      vexo::nyx::CameraCapability& out);

  // Rotation-aware matching (true) takes the tight limits 4.1, 4.1, 0.34;
  // otherwise 7.1, 5.1 and 5.0, which accept any crop.
  void ChangeToSwipeWH(bool swap);

  void SetScaleDownAreaLimit(float limit) { scale_down_area_limit_ = limit; }
  void SetScaleUpAreaLimit(float limit) { scale_up_area_limit_ = limit; }
  void SetCutRatioLimit(float limit) { cut_ratio_limit_ = limit; }
  float GetScaleDownAreaLimit() const { return scale_down_area_limit_; }
  float GetScaleUpAreaLimit() const { return scale_up_area_limit_; }
  float GetCutRatioLimit() const { return cut_ratio_limit_; }

  // Rounds width and height to the nearest multiple of |division|.
  static void Division(vexo::nyx::CameraCapability& cap,
                       ResolutionDivision division);

 protected:
  // The choice within one list; |out| is all zero when nothing fits.
  ResolutionResult findConformableCap(
      const std::vector<vexo::nyx::CameraCapability>& caps,
      const vexo::nyx::CameraCapability& desired,
      vexo::nyx::CameraCapability& out);

 private:
  // What the selection steps ask of one format of the list.
  struct Candidate {
    const vexo::nyx::CameraCapability* cap;
    uint32_t area;
    bool same_size;  // oriented to the request
    bool same_aspect;
    bool one_side_equal;
    bool larger;   // both sides longer, area within the scale limit
    bool smaller;  // not larger, area within the scale limit
  };

  float scale_down_area_limit_;
  float scale_up_area_limit_;
  float cut_ratio_limit_;
  // Scratch of findConformableCap, kept to spare an allocation a call.
  std::vector<Candidate> candidates_;
  std::map<uint32_t, std::vector<vexo::nyx::CameraCapability>> caps_by_fps_;
};

// The fraction of |src|'s width or height cut away when it is cropped to
// |dst|'s shape; 1 when either has no size.
NYXBASE_API float ratioOfCutLenth(const vexo::nyx::CameraCapability& src,
                                  const vexo::nyx::CameraCapability& dst);

}  // namespace rtcimp
