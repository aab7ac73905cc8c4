#include "webrtc/modules/video_render/video_render_windows_impl.h"

namespace webrtc {

VideoRenderWindowsImpl::VideoRenderWindowsImpl(int32_t,
                                               void* window,
                                               bool fullscreen)
    : _renderWindowsCritsect(CriticalSectionWrapper::CreateCriticalSection()),
      _prtWindow(window),
      _fullscreen(fullscreen) {}

VideoRenderWindowsImpl::~VideoRenderWindowsImpl() = default;

int32_t VideoRenderWindowsImpl::Init() {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  if (_renderMethod != 0)
    return -1;
  _ptrRendererWin.reset(new Direct3D9Renderer(_prtWindow, _fullscreen));
  return _ptrRendererWin->Init();
}

int32_t VideoRenderWindowsImpl::InitStepped() {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  _ptrRendererWin.reset(new Direct3D9Renderer(_prtWindow, _fullscreen));
  return _ptrRendererWin->InitStepped();
}

int32_t VideoRenderWindowsImpl::ChangeWindow(void* window) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->ChangeWindow(window) : -1;
}

int32_t VideoRenderWindowsImpl::UpdateWindowSize() {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->UpdateWindowSize() : -1;
}

VideoRenderCallback* VideoRenderWindowsImpl::AddIncomingRenderStream(
    uint32_t streamId,
    uint32_t zOrder,
    float left,
    float top,
    float right,
    float bottom) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  if (!_ptrRendererWin)
    return nullptr;
  return _ptrRendererWin->CreateChannel(streamId, zOrder, left, top, right,
                                        bottom);
}

int32_t VideoRenderWindowsImpl::DeleteIncomingRenderStream(uint32_t streamId) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->DeleteChannel(streamId) : -1;
}

int32_t VideoRenderWindowsImpl::GetIncomingRenderStreamProperties(
    uint32_t streamId,
    uint32_t& zOrder,
    float& left,
    float& top,
    float& right,
    float& bottom) const {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  zOrder = 0;
  left = top = right = bottom = 0;
  return _ptrRendererWin ? _ptrRendererWin->GetStreamSettings(
                               streamId, 0, zOrder, left, top, right, bottom)
                         : -1;
}

int32_t VideoRenderWindowsImpl::StartRender() {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->StartRender() : -1;
}

int32_t VideoRenderWindowsImpl::StopRender() {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->StopRender() : -1;
}

bool VideoRenderWindowsImpl::SetStreamRenderMode(uint32_t streamId, int mode) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin && _ptrRendererWin->SetStreamRenderMode(streamId, mode);
}

int VideoRenderWindowsImpl::GetStreamRenderMode(uint32_t streamId) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->GetStreamRenderMode(streamId)
                         : kRenderStretch;
}

bool VideoRenderWindowsImpl::FullScreen() {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin && _ptrRendererWin->IsFullScreen();
}

int32_t VideoRenderWindowsImpl::GetGraphicsMemory(
    uint64_t& totalGraphicsMemory,
    uint64_t& availableGraphicsMemory) const {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  if (_ptrRendererWin)
    return _ptrRendererWin->GetGraphicsMemory(totalGraphicsMemory,
                                              availableGraphicsMemory);
  totalGraphicsMemory = 0;
  availableGraphicsMemory = 0;
  return -1;
}

int32_t VideoRenderWindowsImpl::GetScreenResolution(
    uint32_t& screenWidth,
    uint32_t& screenHeight) const {
  screenWidth = 0;
  screenHeight = 0;
  return 0;
}

int32_t VideoRenderWindowsImpl::SetStreamCropping(uint32_t streamId,
                                                  float left,
                                                  float top,
                                                  float right,
                                                  float bottom) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->SetCropping(streamId, 0, left, top,
                                                        right, bottom)
                         : -1;
}

int32_t VideoRenderWindowsImpl::ConfigureRenderer(uint32_t streamId,
                                                  unsigned int zOrder,
                                                  float left,
                                                  float top,
                                                  float right,
                                                  float bottom) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->ConfigureRenderer(
                               streamId, 0, zOrder, left, top, right, bottom)
                         : -1;
}

int32_t VideoRenderWindowsImpl::SetTransparentBackground(bool enable) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->SetTransparentBackground(enable)
                         : -1;
}

int32_t VideoRenderWindowsImpl::SetOverlayParameters(const int32_t values[14]) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->SetOverlayParameters(values) : -1;
}

int32_t VideoRenderWindowsImpl::SetText(uint8_t textId,
                                        const uint8_t* text,
                                        int32_t textLength,
                                        uint32_t textColorRef,
                                        uint32_t backgroundColorRef,
                                        float left,
                                        float top,
                                        float right,
                                        float bottom) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin
             ? _ptrRendererWin->SetText(textId, text, textLength, textColorRef,
                                        backgroundColorRef, left, top, right,
                                        bottom)
             : -1;
}

int32_t VideoRenderWindowsImpl::SetBitmap(const RenderBitmap* bitMap,
                                          uint8_t pictureId,
                                          const uint32_t* colorKey,
                                          float left,
                                          float top,
                                          float right,
                                          float bottom) {
  CriticalSectionScoped cs(_renderWindowsCritsect.get());
  return _ptrRendererWin ? _ptrRendererWin->SetBitmap(bitMap, pictureId,
                                                      colorKey, left, top,
                                                      right, bottom)
                         : -1;
}

}  // namespace webrtc
