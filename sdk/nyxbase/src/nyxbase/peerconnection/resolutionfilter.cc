#include "src/nyxbase/peerconnection/resolutionfilter.h"

#include <math.h>

#include <algorithm>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

using vexo::nyx::CameraCapability;

namespace {

bool IsQuarterTurn(const CameraCapability& a, const CameraCapability& b) {
  const int32_t diff = a.rotation > b.rotation ? a.rotation - b.rotation
                                               : b.rotation - a.rotation;
  return diff == 90 || diff == 270;
}

// The target's sides as the candidate sees them.
struct Sides {
  Sides(const CameraCapability& target, const CameraCapability& candidate)
      : turned(IsQuarterTurn(target, candidate)) {
    w = static_cast<uint32_t>(turned ? target.height : target.width);
    h = static_cast<uint32_t>(turned ? target.width : target.height);
  }
  bool turned;
  uint32_t w;
  uint32_t h;
};

uint32_t Width(const CameraCapability& c) {
  return static_cast<uint32_t>(c.width);
}
uint32_t Height(const CameraCapability& c) {
  return static_cast<uint32_t>(c.height);
}
uint32_t Area(const CameraCapability& c) {
  return Width(c) * Height(c);
}

bool SameFormat(const CameraCapability& a, const CameraCapability& b) {
  return a.width == b.width && a.height == b.height && a.maxFPS == b.maxFPS &&
         a.rotation == b.rotation;
}

enum class Coverage { kSmaller, kLarger, kOneSideEqual };

// |t|: the target's sides oriented to the candidate.
Coverage Cover(const CameraCapability& candidate,
               uint32_t candidate_area,
               uint32_t target_area,
               const Sides& t) {
  if (candidate_area < target_area)
    return Coverage::kSmaller;
  const uint32_t w = Width(candidate);
  const uint32_t h = Height(candidate);
  if (w > t.w && h > t.h)
    return Coverage::kLarger;
  if ((h == t.h && w > t.w) || (w == t.w && h > t.h))
    return Coverage::kOneSideEqual;
  return Coverage::kSmaller;
}

float Aspect(uint32_t w, uint32_t h) {
  return static_cast<float>(w) / static_cast<float>(h);
}

}  // namespace

float ratioOfCutLenth(const CameraCapability& src,
                      const CameraCapability& dst) {
  const Sides d(dst, src);
  const uint32_t sw = Width(src);
  const uint32_t sh = Height(src);
  // A side of 0 would divide by zero below; nothing of such a shape is kept.
  if (d.w == 0 || d.h == 0 || sw == 0 || sh == 0)
    return 1.0f;
  float g;
  if (sw * d.h / d.w > sh) {
    g = static_cast<float>(sh * d.w) / static_cast<float>(d.h) /
        static_cast<float>(sw);
  } else {
    g = static_cast<float>(sw * d.h) / static_cast<float>(d.w) /
        static_cast<float>(sh);
  }
  const float ratio = fabsf(1.0f - g);
  RTLOG_F(LS_INFO) << "cutRatio=" << ratio << ", src:" << src.width << " x "
                   << src.height << ", dst:" << dst.width << " x "
                   << dst.height;
  return ratio;
}

ResolutionFilter::ResolutionFilter()
    : scale_down_area_limit_(4.1f),
      scale_up_area_limit_(4.1f),
      cut_ratio_limit_(0.34f) {}

ResolutionFilter::~ResolutionFilter() {
  caps_by_fps_.clear();
}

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

void ResolutionFilter::Division(CameraCapability& cap,
                                ResolutionDivision division) {
  // Rounds the quotient before multiplying back, so that the result is a
  // multiple of the division.
  const float d = static_cast<float>(division);
  auto align = [d, division](int32_t x) {
    return static_cast<int32_t>(
               static_cast<double>(static_cast<float>(x) / d) + 0.5) *
           static_cast<int32_t>(division);
  };
  cap.width = align(cap.width);
  cap.height = align(cap.height);
}

ResolutionFilter::ResolutionResult ResolutionFilter::GetRealCaptureFormate(
    const std::vector<CameraCapability>& caps,
    const CameraCapability& desired,
    CameraCapability& out) {
  if (caps.empty()) {
    RTLOG_F(LS_ERROR) << "Input Capabilities is empty.";
    return ResultNotFound;
  }
  if (!desired.isValid()) {
    RTLOG_F(LS_ERROR) << "Input desiredCaptureFormat is invalid.";
    return ResultNotFound;
  }

  // Groups keep their storage from call to call; an emptied group counts
  // as absent.
  for (auto& group : caps_by_fps_)
    group.second.clear();
  std::vector<CameraCapability>* group = nullptr;
  uint32_t group_fps = 0;
  uint32_t lowest = 60;
  uint32_t highest = 0;
  for (const CameraCapability& cap : caps) {
    const uint32_t fps = static_cast<uint32_t>(cap.maxFPS);
    // A format without a frame rate says nothing we could open it at.
    if (fps == 0)
      continue;
    // Cameras list their formats by rate, so the last group mostly serves.
    if (!group || fps != group_fps) {
      group = &caps_by_fps_[fps];
      group_fps = fps;
    }
    group->push_back(cap);
    if (SameFormat(cap, desired)) {
      out = cap;
      return ResultEqual;
    }
    lowest = std::min(lowest, fps);
    highest = std::max(highest, fps);
  }

  const uint32_t wanted = static_cast<uint32_t>(desired.maxFPS);
  // Tries the groups whose rate lies in [from, to], in the given direction.
  auto try_range = [&](uint32_t from, uint32_t to, bool up,
                       ResolutionResult* result) {
    if (up) {
      for (auto it = caps_by_fps_.lower_bound(from);
           it != caps_by_fps_.end() && it->first <= to; ++it) {
        if (it->second.empty())
          continue;
        *result = findConformableCap(it->second, desired, out);
        if (out.isValid())
          return true;
      }
    } else {
      for (auto it = caps_by_fps_.rbegin(); it != caps_by_fps_.rend(); ++it) {
        if (it->first > from || it->first < to || it->second.empty())
          continue;
        *result = findConformableCap(it->second, desired, out);
        if (out.isValid())
          return true;
      }
    }
    return false;
  };

  ResolutionResult result = ResultNotFound;
  if (wanted < lowest) {
    if (try_range(lowest, highest, true, &result))
      return result;
  } else if (wanted > highest) {
    if (try_range(highest, lowest, false, &result))
      return result;
  } else {
    if (try_range(wanted, highest, true, &result))
      return result;
    if (try_range(lowest, wanted, true, &result))
      return result;
  }
  out = CameraCapability();
  return ResultNotFound;
}

ResolutionFilter::ResolutionResult ResolutionFilter::findConformableCap(
    const std::vector<CameraCapability>& caps,
    const CameraCapability& desired,
    CameraCapability& out) {
  out = CameraCapability();
  const uint32_t area = Area(desired);
  const float area_f = static_cast<float>(area);
  const float down = scale_down_area_limit_;
  const float cut = cut_ratio_limit_;

  // Shape and coverage of each format, worked out once for all steps.
  const float aspect = Aspect(Width(desired), Height(desired));
  const float turned_aspect = Aspect(Height(desired), Width(desired));
  candidates_.clear();
  for (const CameraCapability& cap : caps) {
    const Sides t(desired, cap);
    const uint32_t a = Area(cap);
    const Coverage cover = Cover(cap, a, area, t);
    Candidate c;
    c.cap = &cap;
    c.area = a;
    c.same_size = Width(cap) == t.w && Height(cap) == t.h;
    c.same_aspect = Aspect(Width(cap), Height(cap)) ==
                    (t.turned ? turned_aspect : aspect);
    c.one_side_equal = cover == Coverage::kOneSideEqual;
    c.larger = cover == Coverage::kLarger && a >= area &&
               static_cast<float>(a) <= area_f * down;
    c.smaller = cover == Coverage::kSmaller && a <= area &&
                static_cast<float>(a) * down >= area_f;
    candidates_.push_back(c);
  }

  // 1: the same size.
  for (const Candidate& c : candidates_) {
    if (c.same_aspect && c.same_size) {
      out = *c.cap;
      return ResultEqual;
    }
  }

  // 2: one side equal, the other cropped; the first of equal ratios wins.
  {
    const CameraCapability* best = nullptr;
    float best_ratio = 0;
    for (const Candidate& c : candidates_) {
      if (!c.one_side_equal)
        continue;
      const float ratio = ratioOfCutLenth(*c.cap, desired);
      if (!best || ratio < best_ratio) {
        best = c.cap;
        best_ratio = ratio;
      }
    }
    if (best && best_ratio <= cut) {
      out = *best;
      return ResultCut;
    }
  }

  // 3: the smallest larger format of the same shape. The bound starts
  // truncated and then follows the pick, so the first of equal areas wins.
  {
    uint32_t bound = static_cast<uint32_t>(area_f * down);
    for (const Candidate& c : candidates_) {
      if (c.same_aspect && c.larger && c.area < bound) {
        out = *c.cap;
        bound = c.area;
      }
    }
    if (out.isValid())
      return ResultScaleDown;
  }

  // The format among |pool| whose shape cuts least of the request's, below
  // the cut limit; the first of equal cuts wins.
  auto least_cut = [&](bool Candidate::*pool) {
    float best = 1.0f;
    for (const Candidate& c : candidates_) {
      if (!(c.*pool))
        continue;
      const float ratio = ratioOfCutLenth(desired, *c.cap);
      if (ratio < cut && ratio < best) {
        out = *c.cap;
        best = ratio;
      }
    }
    return out.isValid();
  };

  // 4: a larger format of another shape, cropped least.
  if (least_cut(&Candidate::larger))
    return ResultCutScaleDown;

  // 5: the largest smaller format of the same shape.
  {
    uint32_t best = 0;
    for (const Candidate& c : candidates_) {
      if (c.same_aspect && c.smaller && c.area > best) {
        out = *c.cap;
        best = c.area;
      }
    }
    if (out.isValid())
      return ResultScaleUp;
  }

  // 6: a smaller format of another shape, cropped least.
  if (least_cut(&Candidate::smaller))
    return ResultCutScaleUp;

  out = CameraCapability();
  return ResultNotFound;
}

}  // namespace rtcimp
