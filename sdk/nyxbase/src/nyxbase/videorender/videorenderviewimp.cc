#include "src/nyxbase/videorender/videorenderviewimp.h"

#include <string>

#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/nyxbase/videorender/videorenderimp.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/video_render/video_render.h"

namespace rtcimp {

namespace {

// The engine's "cann't found".
constexpr int kNotFound = 1011;

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const char* text, size_t length) {
  std::u16string out;
  size_t i = 0;
  while (i < length) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2
                             : (b >> 3) == 30 ? 3 : -1;
    uint32_t c = extra == 0   ? b
                 : extra == 1 ? (b & 0x1F)
                 : extra == 2 ? (b & 0x0F)
                              : (b & 0x07);
    bool ok = extra >= 0 && i + extra < length;
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out.push_back(u'\xFFFD');
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

VideoRenderViewImp::VideoRenderViewImp(int viewId,
                                       void* window,
                                       bool fullscreen)
    : module_(webrtc::VideoRenderModule::CreateVideoRender(
          viewId, window, fullscreen, webrtc::kRenderWindows)) {}

VideoRenderViewImp::~VideoRenderViewImp() {
  {
    rtc::CritScope scope(&lock_);
    for (auto& entry : renders_)
      DropRender(entry.first, entry.second);
    renders_.clear();
  }
  webrtc::VideoRenderModule::DestroyVideoRender(module_);
}

void VideoRenderViewImp::DropRender(unsigned renderId, VideoRenderImp* render) {
  if (!render) {
    LOG(LS_ERROR) << "VideoRenderViewImp::DeleteVideoRender," << renderId
                  << ":Render is NULL";
    module_->DeleteIncomingRenderStream(renderId);
    return;
  }
  // The render's stream is its callback: a frame that a capture or decode
  // thread is handing to the stream holds the render's lock, so the render
  // lets go of the stream (waiting for that frame) before the stream goes.
  render->SetRenderCallback(nullptr);
  module_->DeleteIncomingRenderStream(renderId);
  delete render;
}

vexo::nyx::IVideoRender* VideoRenderViewImp::CreateVideoRender(
    unsigned renderId,
    unsigned zOrder,
    int scalingType,
    float left,
    float top,
    float right,
    float bottom) {
  vexo::nyx::IVideoRender* render =
      CreateVideoRender(renderId, zOrder, left, top, right, bottom);
  module_->SetStreamRenderMode(renderId, scalingType);
  return render;
}

vexo::nyx::IVideoRender* VideoRenderViewImp::CreateVideoRender(
    unsigned renderId,
    unsigned zOrder,
    float left,
    float top,
    float right,
    float bottom) {
  LOG(LS_INFO) << "VideoRenderViewImp::CreateVideoRender, id = " << renderId
               << ",zOrder = " << zOrder << ",left = " << left
               << ",top = " << top << ",right = " << right
               << ",bottom = " << bottom;
  rtc::CritScope scope(&lock_);
  if (renders_.count(renderId)) {
    LOG(LS_ERROR) << "VideoRenderViewImp::CreateVideoRender," << renderId
                  << ":Render already exists";
    return nullptr;
  }
  webrtc::VideoRenderCallback* callback = module_->AddIncomingRenderStream(
      renderId, zOrder, left, top, right, bottom);
  if (!callback) {
    LOG(LS_ERROR)
        << "VideoRenderViewImp::CreateVideoRender, AddIncomingRenderStream "
           "return NULL ";
    return nullptr;
  }
  VideoRenderImp* render = new VideoRenderImp(
      static_cast<int>(renderId), callback,
      reinterpret_cast<vexo::nyx::NativeWindowHandle>(module_->Window()));
  renders_[renderId] = render;
  return render;
}

int VideoRenderViewImp::DeleteVideoRender(unsigned renderId) {
  LOG(LS_INFO) << "VideoRenderViewImp::DeleteVideoRender, renderId = "
               << renderId;
  rtc::CritScope scope(&lock_);
  auto it = renders_.find(renderId);
  if (it == renders_.end()) {
    LOG(LS_ERROR) << "VideoRenderViewImp::DeleteVideoRender," << renderId
                  << ":Render isn't exists";
    module_->DeleteIncomingRenderStream(renderId);
    return kNotFound;
  }
  VideoRenderImp* render = it->second;
  renders_.erase(it);
  DropRender(renderId, render);
  return 0;
}

int VideoRenderViewImp::StartRender(unsigned renderId) {
  return module_->StartRender(renderId);
}

int VideoRenderViewImp::StopRender(unsigned renderId) {
  return module_->StopRender(renderId);
}

bool VideoRenderViewImp::SetScalingType(unsigned renderId, int scalingType) {
  rtc::CritScope scope(&lock_);
  return module_->SetStreamRenderMode(renderId, scalingType);
}

int VideoRenderViewImp::GetScalingType(unsigned renderId) {
  return module_->GetStreamRenderMode(renderId);
}

int VideoRenderViewImp::UpdateSize() {
  const int result = module_->UpdateWindowSize();
  rtc::CritScope scope(&lock_);
  for (auto& entry : renders_) {
    VideoRenderImp* render = entry.second;
    if (!render)
      continue;
    rtc::CritScope held(render->GetLock());
    const vexo::nyx::IVideoFrame* frame = render->GetHeldFrame();
    render->RedrawFrame(frame ? frame : GetBlackFrame());
  }
  return result;
}

int VideoRenderViewImp::SetBitmap(const void* bitmap,
                                  uint8_t pictureId,
                                  const void* colorKey,
                                  float left,
                                  float top,
                                  float right,
                                  float bottom) {
  return module_->SetBitmap(static_cast<const webrtc::RenderBitmap*>(bitmap),
                            pictureId, static_cast<const uint32_t*>(colorKey),
                            left, top, right, bottom);
}

int VideoRenderViewImp::Reserved(int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}

int VideoRenderViewImp::SetText(uint8_t textId,
                                const char* text,
                                int textLength,
                                unsigned textColor,
                                unsigned backgroundColor,
                                float left,
                                float top,
                                float right,
                                float bottom) {
  const std::u16string wide =
      text && textLength > 0 ? Utf8ToUtf16(text, static_cast<size_t>(textLength))
                             : std::u16string();
  return module_->SetText(textId, reinterpret_cast<const uint8_t*>(wide.data()),
                          static_cast<int32_t>(wide.size()), textColor,
                          backgroundColor, left, top, right, bottom);
}

}  // namespace rtcimp
