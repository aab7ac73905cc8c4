#include "src/nyxbase/videorender/videorenderviewgdi.h"

#include "src/nyxbase/videorender/videowindow.h"
#include "webrtc/base/logging.h"

namespace rtcimp {

namespace {
// The engine's "function logic failed" and "cann't found".
constexpr int kLogicFailed = 1001;
constexpr int kNotFound = 1011;
}  // namespace

VideoRenderViewGdi::VideoRenderViewGdi(void* window) : window_(window) {}

VideoRenderViewGdi::~VideoRenderViewGdi() {
  LOG(LS_INFO) << "VideoRenderViewGdi::DeleteAllVideoRender, renders = "
               << renders_.size();
  rtc::CritScope scope(&lock_);
  for (auto& entry : renders_)
    delete entry.second;
  renders_.clear();
}

vexo::nyx::IVideoRender* VideoRenderViewGdi::CreateVideoRender(
    unsigned renderId,
    unsigned zOrder,
    int scalingType,
    float left,
    float top,
    float right,
    float bottom) {
  LOG(LS_INFO) << "VideoRenderViewGdi::CreateVideoRender, id = " << renderId
               << ",scalingType = " << scalingType << ",zOrder = " << zOrder
               << ",left = " << left << ",top = " << top
               << ",right = " << right << ",bottom = " << bottom;
  rtc::CritScope scope(&lock_);
  auto it = renders_.find(renderId);
  if (it != renders_.end()) {
    LOG(LS_ERROR) << "VideoRenderViewGdi::CreateVideoRender," << renderId
                  << ":Render already exists";
    return it->second;
  }
  VideoWindow* render =
      new VideoWindow(static_cast<int>(renderId), left, top, right, bottom,
                      reinterpret_cast<vexo::nyx::NativeWindowHandle>(window_));
  renders_[renderId] = render;
  render->SetScalingType(scalingType);
  return render;
}

vexo::nyx::IVideoRender* VideoRenderViewGdi::CreateVideoRender(
    unsigned renderId,
    unsigned zOrder,
    float left,
    float top,
    float right,
    float bottom) {
  return CreateVideoRender(renderId, zOrder, 1, left, top, right, bottom);
}

int VideoRenderViewGdi::DeleteVideoRender(unsigned renderId) {
  LOG(LS_INFO) << "VideoRenderViewGdi::DeleteVideoRender, renderId = "
               << renderId;
  rtc::CritScope scope(&lock_);
  auto it = renders_.find(renderId);
  if (it == renders_.end()) {
    LOG(LS_ERROR) << "VideoRenderViewGdi::DeleteVideoRender," << renderId
                  << ":Render isn't exists";
    return kNotFound;
  }
  delete it->second;
  renders_.erase(it);
  return 0;
}

// Under the lock: a render deleted from another thread meanwhile is not
// touched.
int VideoRenderViewGdi::StartRender(unsigned renderId) {
  rtc::CritScope scope(&lock_);
  auto it = renders_.find(renderId);
  if (it == renders_.end())
    return kNotFound;
  it->second->Start();
  return 0;
}

int VideoRenderViewGdi::StopRender(unsigned renderId) {
  rtc::CritScope scope(&lock_);
  auto it = renders_.find(renderId);
  if (it == renders_.end())
    return kNotFound;
  it->second->Stop();
  return 0;
}

bool VideoRenderViewGdi::SetScalingType(unsigned renderId, int scalingType) {
  rtc::CritScope scope(&lock_);
  auto it = renders_.find(renderId);
  if (it == renders_.end())
    return false;
  it->second->SetScalingType(scalingType);
  return true;
}

int VideoRenderViewGdi::GetScalingType(unsigned) {
  return 1;
}

int VideoRenderViewGdi::UpdateSize() {
  return kLogicFailed;
}

int VideoRenderViewGdi::SetBitmap(const void*,
                                  uint8_t,
                                  const void*,
                                  float,
                                  float,
                                  float,
                                  float) {
  return kLogicFailed;
}

int VideoRenderViewGdi::Reserved(int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t) {
  return kLogicFailed;
}

int VideoRenderViewGdi::SetText(uint8_t,
                                const char*,
                                int,
                                unsigned,
                                unsigned,
                                float,
                                float,
                                float,
                                float) {
  return kLogicFailed;
}

}  // namespace rtcimp
