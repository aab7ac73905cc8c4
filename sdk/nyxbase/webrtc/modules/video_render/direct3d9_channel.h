#pragma once

// One stream of the Direct3D 9 renderer: the texture its frames are
// converted into, where it is shown, and how (stretched, fitted with bars,
// or cropped to fill).

#include <stdint.h>

#include <memory>

#include "webrtc/modules/video_render/software_device.h"
#include "webrtc/modules/video_render/video_render_defines.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// Render modes.
enum RenderMode { kRenderStretch = 1, kRenderFit = 2, kRenderFill = 3 };

class Direct3D9Channel : public VideoRenderCallback {
 public:
  // |critSect| is the renderer's lock, shared by all its channels.
  Direct3D9Channel(SoftwareDevice* device, CriticalSectionWrapper* critSect);
  ~Direct3D9Channel() override;

  // Converts the frame into the texture (cropped in mode 3); -1 when the
  // previous frame has not been drawn yet (the frame is dropped) or there is
  // no texture.
  int32_t RenderFrame(const uint32_t streamId,
                      const VideoFrame& videoFrame) override;

  // A new texture of that size; -1 (no texture) when it cannot be made.
  int FrameSizeChange(int width, int height, int numberOfStreams);
  int DeliverFrame(const VideoFrame& videoFrame);
  int DeliverFrameCropped(const VideoFrame& videoFrame,
                          int x,
                          int y,
                          int width,
                          int height);

  // The device after a reset (null drops texture and device); a texture of
  // the channel's size is made again on the new device.
  void SetD3DDevice(SoftwareDevice* device);
  // Recomputes the display rectangle for a window of width x height; -1 for
  // a negative region.
  int UpdateDisplayRect(float windowWidth, float windowHeight);

  void SetStreamSettings(uint16_t streamId,
                         uint32_t zOrder,
                         float left,
                         float top,
                         float right,
                         float bottom);
  void GetStreamSettings(uint32_t& zOrder,
                         float& left,
                         float& top,
                         float& right,
                         float& bottom) const;
  // The rectangle drawn: the display one once the window size is known,
  // else the configured one.
  void GetDrawRect(float& left, float& top, float& right, float& bottom) const;

  void SetRenderMode(int mode) { _renderMode = mode; }
  int RenderMode() const { return _renderMode; }
  bool IsUpdated() const { return _updated; }
  void ClearUpdated() { _updated = false; }
  const ArgbSurface* Texture() const { return _texture.get(); }
  // Changes whenever the texture is made anew or written, drawn or not.
  uint32_t TextureGeneration() const { return _textureGeneration; }
  int width() const { return _width; }
  int height() const { return _height; }

 private:
  int DeliverInto(const VideoFrame& videoFrame,
                  bool cropped,
                  int x,
                  int y,
                  int width,
                  int height);

  CriticalSectionWrapper* const _critSect;
  SoftwareDevice* _device;
  std::unique_ptr<ArgbSurface> _texture;
  bool _updated = false;
  uint32_t _textureGeneration = 0;
  int _width = 0;
  int _height = 0;
  uint16_t _streamId = 0;
  uint32_t _zOrder = 0;
  float _startWidth = 0;
  float _startHeight = 0;
  float _stopWidth = 1;
  float _stopHeight = 1;
  float _windowWidth = 0;
  float _windowHeight = 0;
  float _displayLeft = 0;
  float _displayTop = 0;
  float _displayRight = 1;
  float _displayBottom = 1;
  int _renderMode = kRenderStretch;
};

}  // namespace webrtc
