#include "webrtc/modules/video_render/video_render_direct3d9.h"

#include <string.h>

#include <algorithm>

#include "nyx_os/window_presenter.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {

namespace {

constexpr uint32_t kMaxWaitMs = 100;
constexpr int64_t kWindowPollMs = 1000;

}  // namespace

Direct3D9Renderer::Direct3D9Renderer(void* hWnd, bool fullScreen)
    : _refD3DCritsect(CriticalSectionWrapper::CreateCriticalSection()),
      _hWnd(static_cast<nyx_os::WindowId>(reinterpret_cast<uintptr_t>(hWnd))),
      _screenUpdateThread(ThreadWrapper::CreateThread(
          ScreenUpdateThreadProc, this, "ScreenUpdateThread")),
      _screenUpdateEvent(EventTimerWrapper::Create()),
      _fullScreen(fullScreen),
      _lastWindowPollMs(rtc::Time()) {}

Direct3D9Renderer::~Direct3D9Renderer() {
  std::unique_ptr<ThreadWrapper> thread;
  {
    CriticalSectionScoped cs(_refD3DCritsect.get());
    thread = std::move(_screenUpdateThread);
    _screenUpdateEvent->Set();
    _screenUpdateEvent->StopTimer();
  }
  if (thread && _threadRunning)
    thread->Stop();
  CriticalSectionScoped cs(_refD3DCritsect.get());
  CloseDevice();
  _d3dChannels.clear();
  _d3dZorder.clear();
}

bool Direct3D9Renderer::ScreenUpdateThreadProc(void* obj) {
  return static_cast<Direct3D9Renderer*>(obj)->ScreenUpdatePass();
}

int32_t Direct3D9Renderer::Init() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  if (!_screenUpdateThread || !_screenUpdateThread->Start()) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "webrtc::Direct3D9Renderer::Init: the screen update thread did "
           "not start.";
    return -1;
  }
  _threadRunning = true;
  _screenUpdateThread->SetPriority(kRealtimePriority);
  return StartDevice();
}

int32_t Direct3D9Renderer::InitStepped() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  _stepped = true;
  return StartDevice();
}

int32_t Direct3D9Renderer::StartDevice() {
  // One drawing per display refresh; 60 Hz when the display does not say.
  const int rate = nyx_os::CurrentWindowPresenter()->RefreshRate();
  _refreshIntervalMs = rate > 0 ? 1000 / rate : 1000 / 60;
  if (!_stepped)
    _screenUpdateEvent->StartTimer(true, _refreshIntervalMs);
  return InitDevice();
}

bool Direct3D9Renderer::ReadWindowSize(float* width, float* height) {
  int w, h;
  if (!nyx_os::CurrentWindowPresenter()->GetClientSize(_hWnd, &w, &h))
    return false;
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
  return true;
}

int Direct3D9Renderer::InitDevice() {
  if (!ReadWindowSize(&_winWidth, &_winHeight))
    return -1;
  if (!nyx_os::CurrentWindowPresenter()->GetScreenSize(&_screenWidth,
                                                       &_screenHeight))
    return -1;
  // Windowed or not, the back buffer has the screen's width and height (the
  // presentation stretches it over the window).
  _pd3dDevice.reset(new SoftwareDevice(_hWnd, _screenWidth, _screenHeight));
  _drawnValid = false;
  return 0;
}

int Direct3D9Renderer::CloseDevice() {
  _pTextureLogo.reset();
  _pd3dDevice.reset();
  return 0;
}

int Direct3D9Renderer::ResetDevice() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  for (auto& channel : _d3dChannels)
    channel.second->SetD3DDevice(nullptr);
  // The overlay does not survive a reset.
  if (CloseDevice() != 0 || InitDevice() != 0)
    return -1;
  for (auto& channel : _d3dChannels)
    channel.second->SetD3DDevice(_pd3dDevice.get());
  return 0;
}

void Direct3D9Renderer::SimulateDeviceLost(bool resettable) {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  _lostResettable = resettable;
  if (_pd3dDevice)
    _pd3dDevice->set_level(resettable ? SoftwareDevice::kDeviceNotReset
                                      : SoftwareDevice::kDeviceLost);
}

const ArgbSurface* Direct3D9Renderer::BackBuffer() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  return _pd3dDevice ? &_pd3dDevice->back_buffer() : nullptr;
}

bool Direct3D9Renderer::ScreenUpdatePass() {
  bool stepped;
  {
    CriticalSectionScoped cs(_refD3DCritsect.get());
    stepped = _stepped;
  }
  if (!stepped)
    _screenUpdateEvent->Wait(kMaxWaitMs);
  CriticalSectionScoped cs(_refD3DCritsect.get());
  if (!_screenUpdateThread && !_stepped)
    return false;  // shutting down
  if (!_pd3dDevice)
    return true;
  switch (_pd3dDevice->TestCooperativeLevel()) {
    case SoftwareDevice::kOk:
      UpdateRenderSurface();
      break;
    case SoftwareDevice::kDeviceNotReset:
      ResetDevice();
      break;
    case SoftwareDevice::kDeviceLost:
      break;
  }
  return true;
}

int Direct3D9Renderer::UpdateRenderSurface() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  bool updated = false;
  for (auto& channel : _d3dChannels)
    updated |= channel.second->IsUpdated();
  if (!updated)
    return -1;

  const uint32_t now = rtc::Time();
  if (!_windowPolled || rtc::TimeDiff(now, _lastWindowPollMs) > kWindowPollMs) {
    _windowPolled = true;
    float width, height;
    if (ReadWindowSize(&width, &height) &&
        (width != _winWidth || height != _winHeight)) {
      _winWidth = width;
      _winHeight = height;
    }
    _lastWindowPollMs = now;
  }

  // Highest z order first: what is drawn later covers it.
  std::vector<Direct3D9Channel*> order;
  std::vector<DrawnStream> layout;
  for (auto it = _d3dZorder.rbegin(); it != _d3dZorder.rend(); ++it) {
    auto channel = _d3dChannels.find(it->second);
    if (channel == _d3dChannels.end())
      continue;
    Direct3D9Channel* c = channel->second.get();
    c->UpdateDisplayRect(_winWidth, _winHeight);
    float left, top, right, bottom;
    c->GetDrawRect(left, top, right, bottom);
    order.push_back(c);
    layout.push_back(DrawnStream{it->second,
                                 _pd3dDevice->ToPixels(left, top, right, bottom),
                                 c->TextureGeneration()});
  }

  // A stream whose picture changed is redrawn over black, and with it every
  // stream it overlaps, in the same order as a full drawing: each pixel of
  // those rectangles gets the same draws as if the whole buffer were drawn,
  // and no other pixel changes. Any other change of what is where (streams
  // added, removed, moved, resized, the overlay) redraws everything.
  std::vector<bool> dirty(order.size(), true);
  bool full = !_drawnValid || layout.size() != _drawn.size();
  for (size_t i = 0; !full && i < layout.size(); ++i)
    full = !layout[i].SamePlace(_drawn[i]);
  if (!full) {
    for (size_t i = 0; i < order.size(); ++i) {
      dirty[i] = order[i]->IsUpdated() ||
                 layout[i].generation != _drawn[i].generation;
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < order.size(); ++i) {
        for (size_t j = 0; !dirty[i] && j < order.size(); ++j) {
          if (dirty[j] && layout[i].rect.Intersects(layout[j].rect)) {
            dirty[i] = true;
            grew = true;
          }
        }
      }
    }
    if (_pTextureLogo) {
      // The overlay is blended: drawn again over pixels that were not
      // redrawn under it, it would darken them.
      const PixelRect logo =
          _pd3dDevice->ToPixels(_logoLeft, _logoTop, _logoRight, _logoBottom);
      for (size_t i = 0; !full && i < order.size(); ++i)
        full = dirty[i] && logo.Intersects(layout[i].rect);
    }
  }

  if (full) {
    std::fill(dirty.begin(), dirty.end(), true);
    _pd3dDevice->Clear(0xFF000000);
  } else {
    // A stream's texture is drawn opaque over every pixel of its rectangle
    // after all the clears, so only a stream without one needs the black
    // under it.
    for (size_t i = 0; i < order.size(); ++i) {
      if (dirty[i] && !order[i]->Texture())
        _pd3dDevice->Clear(0xFF000000, layout[i].rect);
    }
  }
  for (size_t i = 0; i < order.size(); ++i) {
    Direct3D9Channel* c = order[i];
    const ArgbSurface* texture = c->Texture();
    if (dirty[i] && texture) {
      float left, top, right, bottom;
      c->GetDrawRect(left, top, right, bottom);
      _pd3dDevice->DrawTexture(*texture, left, top, right, bottom, true);
      ++_texturesDrawn;
    }
    c->ClearUpdated();
  }
  if (full && _pTextureLogo) {
    _pd3dDevice->DrawTexture(*_pTextureLogo, _logoLeft, _logoTop, _logoRight,
                             _logoBottom, false);
  }
  _drawn = std::move(layout);
  _drawnValid = true;
  _pd3dDevice->Present();
  return 0;
}

void Direct3D9Renderer::RedrawAll() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  _drawnValid = false;
}

uint64_t Direct3D9Renderer::TexturesDrawn() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  return _texturesDrawn;
}

Direct3D9Channel* Direct3D9Renderer::CreateChannel(uint32_t streamId,
                                                   uint32_t zOrder,
                                                   float left,
                                                   float top,
                                                   float right,
                                                   float bottom) {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  DeleteChannel(streamId);
  const uint16_t id = static_cast<uint16_t>(streamId & 0xffff);
  std::unique_ptr<Direct3D9Channel> channel(
      new Direct3D9Channel(_pd3dDevice.get(), _refD3DCritsect.get()));
  channel->SetStreamSettings(0, zOrder, left, top, right, bottom);
  Direct3D9Channel* raw = channel.get();
  _d3dChannels[id] = std::move(channel);
  _d3dZorder.insert(std::make_pair(zOrder, id));
  return raw;
}

int32_t Direct3D9Renderer::DeleteChannel(uint32_t streamId) {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  const uint16_t id = static_cast<uint16_t>(streamId & 0xffff);
  for (auto it = _d3dZorder.begin(); it != _d3dZorder.end(); ++it) {
    if (it->second == id) {
      _d3dZorder.erase(it);
      break;
    }
  }
  auto channel = _d3dChannels.find(id);
  if (channel == _d3dChannels.end())
    return -1;
  _d3dChannels.erase(channel);
  return 0;
}

int32_t Direct3D9Renderer::GetStreamSettings(uint32_t streamId,
                                             uint32_t,
                                             uint32_t& zOrder,
                                             float& left,
                                             float& top,
                                             float& right,
                                             float& bottom) {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  auto channel = _d3dChannels.find(static_cast<uint16_t>(streamId & 0xffff));
  if (channel == _d3dChannels.end())
    return -1;
  channel->second->GetStreamSettings(zOrder, left, top, right, bottom);
  return 0;
}

bool Direct3D9Renderer::SetStreamRenderMode(uint32_t streamId, int mode) {
  // The module lock serialises this with channel creation and deletion.
  auto channel = _d3dChannels.find(static_cast<uint16_t>(streamId & 0xffff));
  if (channel == _d3dChannels.end())
    return false;
  CriticalSectionScoped cs(_refD3DCritsect.get());
  channel->second->SetRenderMode(mode);
  channel->second->UpdateDisplayRect(_winWidth, _winHeight);
  return true;
}

int Direct3D9Renderer::GetStreamRenderMode(uint32_t streamId) {
  auto channel = _d3dChannels.find(static_cast<uint16_t>(streamId & 0xffff));
  if (channel == _d3dChannels.end())
    return kRenderStretch;
  return channel->second->RenderMode();
}

int32_t Direct3D9Renderer::ConfigureRenderer(uint32_t streamId,
                                             uint32_t,
                                             unsigned int zOrder,
                                             float left,
                                             float top,
                                             float right,
                                             float bottom) {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  auto channel = _d3dChannels.find(static_cast<uint16_t>(streamId & 0xffff));
  if (channel == _d3dChannels.end())
    return -1;
  // The z-order map keeps the order given at creation.
  channel->second->SetStreamSettings(0, zOrder, left, top, right, bottom);
  return 0;
}

int32_t Direct3D9Renderer::UpdateWindowSize() {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  float width, height;
  if (!ReadWindowSize(&width, &height))
    return 0;
  for (auto it = _d3dZorder.rbegin(); it != _d3dZorder.rend(); ++it) {
    auto channel = _d3dChannels.find(it->second);
    if (channel == _d3dChannels.end())
      continue;
    _winWidth = width;
    _winHeight = height;
    channel->second->UpdateDisplayRect(width, height);
  }
  return 0;
}

int32_t Direct3D9Renderer::SetBitmap(const RenderBitmap* bitMap,
                                     uint8_t,
                                     const uint32_t* colorKey,
                                     float left,
                                     float top,
                                     float right,
                                     float bottom) {
  CriticalSectionScoped cs(_refD3DCritsect.get());
  if (!bitMap) {
    _pTextureLogo.reset();
    _drawnValid = false;
    return 0;
  }
  if (left > 1.0f || left < 0.0f || top > 1.0f || top < 0.0f ||
      right > 1.0f || right < 0.0f || bottom > 1.0f || bottom < 0.0f ||
      top >= bottom || left >= right)
    return -1;
  if (bitMap->bits_per_pixel != 24 && bitMap->bits_per_pixel != 32)
    return -1;
  if (!bitMap->bits || bitMap->width <= 0 || bitMap->height <= 0 ||
      !_pd3dDevice)
    return -1;
  std::unique_ptr<ArgbSurface> texture =
      _pd3dDevice->CreateTexture(bitMap->width, bitMap->height);
  if (!texture)
    return -1;
  const int width = bitMap->width;
  const int height = bitMap->height;
  if (bitMap->bits_per_pixel == 24) {
    if (ConvertRGB24ToARGB(bitMap->bits, texture->bits(), width, height,
                           texture->pitch()) < 0)
      return -1;
  } else {
    // Bottom-up rows: the last row of the bitmap is the top one.
    const size_t row = 4 * static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
      memcpy(texture->bits() + static_cast<size_t>(y) * texture->pitch(),
             bitMap->bits + static_cast<size_t>(height - 1 - y) * row, row);
    }
  }
  if (colorKey) {
    // The key's pixels become transparent, all others opaque.
    const uint32_t key = *colorKey & 0x00FFFFFF;
    for (int y = 0; y < height; ++y) {
      uint32_t* p = reinterpret_cast<uint32_t*>(
          texture->bits() + static_cast<size_t>(y) * texture->pitch());
      for (int x = 0; x < width; ++x) {
        p[x] = (p[x] & 0x00FFFFFF) == key ? (p[x] & 0x00FFFFFF)
                                          : (p[x] | 0xFF000000);
      }
    }
  }
  _pTextureLogo = std::move(texture);
  _drawnValid = false;
  _logoLeft = left;
  _logoTop = top;
  _logoRight = right;
  _logoBottom = bottom;
  return 0;
}

}  // namespace webrtc
