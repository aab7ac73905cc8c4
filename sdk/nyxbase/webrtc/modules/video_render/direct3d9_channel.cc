/*
 * Takes one stream's frames, converts them from I420 to ARGB in a texture of matching size, and
 * works out which part of the window they cover. RenderFrame is the way in: it crops in fill mode,
 * remakes the texture and display rectangle when the size changes, then delivers. A delivered
 * frame sets _updated, and further frames are refused until ClearUpdated is called. Regions are
 * fractions of the window, 0 to 1 by default. RenderFrame holds the shared lock while calling
 * methods that take it again, so that lock must be recursive.
 */
#include "webrtc/modules/video_render/direct3d9_channel.h"

#include "webrtc/common_video/webrtc_libyuv.h"

namespace webrtc {

Direct3D9Channel::Direct3D9Channel(SoftwareDevice* device,
                                   CriticalSectionWrapper* critSect)
    : _critSect(critSect), _device(device) {}

Direct3D9Channel::~Direct3D9Channel() = default;

// Stores the configured region only. Once a window size is known, drawing uses the display
// rectangle, so UpdateDisplayRect has to run before the new region shows.
void Direct3D9Channel::SetStreamSettings(uint16_t streamId,
                                         uint32_t zOrder,
                                         float left,
                                         float top,
                                         float right,
                                         float bottom) {
  _streamId = streamId;
  _zOrder = zOrder;
  _startWidth = left;
  _startHeight = top;
  _stopWidth = right;
  _stopHeight = bottom;
}

// The rectangle returned is the drawn one, which in fit mode can be smaller than the region that
// was set.
void Direct3D9Channel::GetStreamSettings(uint32_t& zOrder,
                                         float& left,
                                         float& top,
                                         float& right,
                                         float& bottom) const {
  zOrder = _zOrder;
  GetDrawRect(left, top, right, bottom);
}

void Direct3D9Channel::GetDrawRect(float& left,
                                   float& top,
                                   float& right,
                                   float& bottom) const {
  // Both sizes stay 0 until UpdateDisplayRect has stored a window, and until then there is no
  // display rectangle to use.
  if (_windowWidth != 0 || _windowHeight != 0) {
    left = _displayLeft;
    top = _displayTop;
    right = _displayRight;
    bottom = _displayBottom;
  } else {
    left = _startWidth;
    top = _startHeight;
    right = _stopWidth;
    bottom = _stopHeight;
  }
}

int32_t Direct3D9Channel::RenderFrame(const uint32_t,
                                      const VideoFrame& videoFrame) {
  CriticalSectionScoped cs(_critSect);
  const int frameWidth = videoFrame.width();
  const int frameHeight = videoFrame.height();
  if (frameWidth <= 0 || frameHeight <= 0)
    return -1;
  if (_renderMode == kRenderFill) {
    // Crop the frame, centred, to the region's aspect ratio.
    const float a = (_stopWidth - _startWidth) * _windowWidth;
    // The region in pixels is a wide and d high. Comparing h * a with g * d compares the aspect
    // ratios without dividing: 640x480 in a 1280x720 region gives 614400 > 460800, so the height
    // is cut to 720 / 1280 * 640 = 360, with 60 rows skipped at the top. With no window yet both
    // products are 0 and the whole frame is kept.
    const float d = (_stopHeight - _startHeight) * _windowHeight;
    const float g = static_cast<float>(frameWidth);
    const float h = static_cast<float>(frameHeight);
    const float m = h * a - g * d;
    int cropWidth = frameWidth;
    int cropHeight = frameHeight;
    if (m > 0)
      cropHeight = static_cast<int>(d / a * g);
    else if (m < 0)
      cropWidth = static_cast<int>(a / d * h);
    // A region without height, for instance, gives a crop height of 0, and no texture can hold
    // that.
    if (cropWidth <= 0 || cropHeight <= 0)
      return -1;
    // In fill mode _width and _height hold the cropped size. Comparing with the full frame size
    // would remake the texture for every cropped frame.
    if (cropWidth != _width || cropHeight != _height) {
      if (FrameSizeChange(cropWidth, cropHeight, 1) == -1)
        return -1;
      UpdateDisplayRect(_windowWidth, _windowHeight);
    }
    return DeliverFrameCropped(videoFrame, (frameWidth - cropWidth) / 2,
                               (frameHeight - cropHeight) / 2, cropWidth,
                               cropHeight);
  }
  if (frameWidth != _width || frameHeight != _height) {
    if (FrameSizeChange(frameWidth, frameHeight, 1) == -1)
      return -1;
    UpdateDisplayRect(_windowWidth, _windowHeight);
  }
  return DeliverFrame(videoFrame);
}

// The size is stored even if no texture can be made, so that SetD3DDevice can make one later from
// it.
int Direct3D9Channel::FrameSizeChange(int width, int height, int) {
  CriticalSectionScoped cs(_critSect);
  _width = width;
  _height = height;
  _texture.reset();
  ++_textureGeneration;
  if (!_device)
    return -1;
  _texture = _device->CreateTexture(width, height);
  return _texture ? 0 : -1;
}

int Direct3D9Channel::DeliverFrame(const VideoFrame& videoFrame) {
  return DeliverInto(videoFrame, false, 0, 0, 0, 0);
}

int Direct3D9Channel::DeliverFrameCropped(const VideoFrame& videoFrame,
                                          int x,
                                          int y,
                                          int width,
                                          int height) {
  return DeliverInto(videoFrame, true, x, y, width, height);
}

int Direct3D9Channel::DeliverInto(const VideoFrame& videoFrame,
                                  bool cropped,
                                  int x,
                                  int y,
                                  int width,
                                  int height) {
  CriticalSectionScoped cs(_critSect);
  // One frame per refresh: a frame not drawn yet keeps its place.
  if (_updated || !_device || !_texture)
    return -1;
  int result;
  // Counted before the size checks and the conversion, so an attempt that fails also changes the
  // generation.
  ++_textureGeneration;
  if (cropped) {
    // The conversion writes width x height pixels into the texture, so the sizes must be equal. A
    // direct caller has to run FrameSizeChange first.
    if (width != _texture->width() || height != _texture->height())
      return -1;
    result = ConvertFromI420Cropped(videoFrame, x, y, width, height, kARGB,
                                    _texture->pitch(), _texture->bits());
  } else {
    if (videoFrame.width() != _texture->width() ||
        videoFrame.height() != _texture->height())
      return -1;
    // The texture's own pitch, never a packed row.
    result = ConvertFromI420(videoFrame, kARGB, _texture->pitch(),
                             _texture->bits(), _texture->size());
  }
  if (result < 0)
    return -1;
  // Set only after a full conversion; a failed one leaves the channel open for the next frame.
  _updated = true;
  return 0;
}

// The old texture goes before the device pointer is replaced, as it was made by the old device.
// The new one has no picture until a frame is delivered.
void Direct3D9Channel::SetD3DDevice(SoftwareDevice* device) {
  CriticalSectionScoped cs(_critSect);
  _texture.reset();
  ++_textureGeneration;
  _device = device;
  if (_device && _width > 0 && _height > 0)
    _texture = _device->CreateTexture(_width, _height);
}

int Direct3D9Channel::UpdateDisplayRect(float windowWidth, float windowHeight) {
  CriticalSectionScoped cs(_critSect);
  const float w = (_stopWidth - _startWidth) * windowWidth;
  const float h = (_stopHeight - _startHeight) * windowHeight;
  // Returns before anything is stored, so the previous window size and rectangle stay in force.
  if (w * h < 0)
    return -1;
  _windowWidth = windowWidth;
  _windowHeight = windowHeight;
  _displayLeft = _startWidth;
  _displayTop = _startHeight;
  _displayRight = _stopWidth;
  _displayBottom = _stopHeight;
  // Each of these sizes is a divisor below or decides the ratio, so all must be positive. Before
  // the first frame the whole region is used.
  if (_renderMode == kRenderFit && _width > 0 && _height > 0 &&
      windowWidth > 0 && windowHeight > 0) {
    const float tw = static_cast<float>(_width);
    const float th = static_cast<float>(_height);
    // A 640x480 frame in a full 1280x720 window: 614400 > 460800, the width becomes 640 * 720 /
    // 480 / 1280 = 0.75, and the picture runs from 0.125 to 0.875. Equal products mean equal
    // shapes and no bars.
    if (th * w > tw * h) {
      // The region is wider than the frame: bars left and right.
      const float width = tw * h / th / windowWidth;
      _displayLeft = _startWidth + (w / windowWidth - width) / 2;
      _displayRight = _displayLeft + width;
    } else if (th * w < tw * h) {
      // The same with the sides exchanged: in a 600x800 window the height is 480 * 600 / 640 / 800
      // = 0.5625, and half of what remains goes above the picture.
      const float height = th * w / tw / windowHeight;
      _displayTop = _startHeight + (h / windowHeight - height) / 2;
      _displayBottom = _displayTop + height;
    }
  }
  return 0;
}

}  // namespace webrtc
