#pragma once

// The Direct3D 9 renderer, drawn in software: one texture per stream,
// composited in z order (lower z orders on top) into a back buffer of the
// screen's size with an optional bitmap overlay, and presented into the
// window by the "ScreenUpdateThread" at most once per display refresh.

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/video_render/direct3d9_channel.h"
#include "webrtc/modules/video_render/software_device.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

namespace webrtc {

class Direct3D9Renderer {
 public:
  Direct3D9Renderer(void* hWnd, bool fullScreen);
  ~Direct3D9Renderer();

  // Starts the screen update thread and the device; 0 or -1.
  int32_t Init();
  // The same without the thread: tests draw with ScreenUpdatePass.
  int32_t InitStepped();

  Direct3D9Channel* CreateChannel(uint32_t streamId,
                                  uint32_t zOrder,
                                  float left,
                                  float top,
                                  float right,
                                  float bottom);
  int32_t DeleteChannel(uint32_t streamId);
  int32_t GetStreamSettings(uint32_t streamId,
                            uint32_t channel,
                            uint32_t& zOrder,
                            float& left,
                            float& top,
                            float& right,
                            float& bottom);
  int32_t StartRender() { return 0; }
  int32_t StopRender() { return 0; }
  bool SetStreamRenderMode(uint32_t streamId, int mode);
  int GetStreamRenderMode(uint32_t streamId);
  bool IsFullScreen() const { return _fullScreen; }
  int32_t SetCropping(uint32_t, uint32_t, float, float, float, float) {
    return 0;
  }
  int32_t ConfigureRenderer(uint32_t streamId,
                            uint32_t channel,
                            unsigned int zOrder,
                            float left,
                            float top,
                            float right,
                            float bottom);
  int32_t SetTransparentBackground(bool) { return 0; }
  int32_t SetOverlayParameters(const int32_t*) { return 0; }
  int32_t SetText(uint8_t,
                  const uint8_t*,
                  int32_t,
                  uint32_t,
                  uint32_t,
                  float,
                  float,
                  float,
                  float) {
    return 0;
  }
  int32_t SetBitmap(const RenderBitmap* bitMap,
                    uint8_t pictureId,
                    const uint32_t* colorKey,
                    float left,
                    float top,
                    float right,
                    float bottom);
  int32_t ChangeWindow(void*) { return -1; }
  int32_t GetGraphicsMemory(uint64_t& totalMemory, uint64_t& availableMemory) {
    totalMemory = 0;
    availableMemory = 0;
    return 0;
  }
  int32_t UpdateWindowSize();

  // One pass of the screen update thread; false when shutting down.
  bool ScreenUpdatePass();

  // For tests: the device is lost; once |resettable|, the next pass resets
  // it.
  void SimulateDeviceLost(bool resettable);
  // For tests: the back buffer of the last drawing, and its refresh period.
  const ArgbSurface* BackBuffer();
  uint32_t RefreshIntervalMs() const { return _refreshIntervalMs; }
  // For tests: the next drawing redraws every stream, as after a reset.
  void RedrawAll();
  // For tests: the stream textures drawn so far.
  uint64_t TexturesDrawn();

 private:
  static bool ScreenUpdateThreadProc(void* obj);
  int32_t StartDevice();
  int InitDevice();
  int CloseDevice();
  int ResetDevice();
  int UpdateRenderSurface();
  bool ReadWindowSize(float* width, float* height);

  std::unique_ptr<CriticalSectionWrapper> _refD3DCritsect;
  const nyx_os::WindowId _hWnd;
  std::unique_ptr<ThreadWrapper> _screenUpdateThread;
  std::unique_ptr<EventTimerWrapper> _screenUpdateEvent;
  bool _threadRunning = false;
  bool _stepped = false;
  const bool _fullScreen;
  float _winWidth = 0;
  float _winHeight = 0;
  int _screenWidth = 0;
  int _screenHeight = 0;
  std::unique_ptr<SoftwareDevice> _pd3dDevice;
  std::unique_ptr<ArgbSurface> _pTextureLogo;
  // What the back buffer shows of each stream, in drawing order, as of the
  // last drawing: a drawing redraws only the streams that changed (and
  // those they overlap) while this layout holds.
  struct DrawnStream {
    uint16_t id;
    PixelRect rect;
    uint32_t generation;
    bool SamePlace(const DrawnStream& other) const {
      return id == other.id && rect == other.rect;
    }
  };
  std::vector<DrawnStream> _drawn;
  bool _drawnValid = false;
  uint64_t _texturesDrawn = 0;
  std::map<uint16_t, std::unique_ptr<Direct3D9Channel>> _d3dChannels;
  std::multimap<uint32_t, uint16_t> _d3dZorder;
  float _logoLeft = 0;
  float _logoTop = 0;
  float _logoRight = 0;
  float _logoBottom = 0;
  uint32_t _lastWindowPollMs;
  bool _windowPolled = false;
  uint32_t _refreshIntervalMs = 16;
  // Device-loss simulation of the tests.
  bool _lostResettable = false;
};

}  // namespace webrtc
