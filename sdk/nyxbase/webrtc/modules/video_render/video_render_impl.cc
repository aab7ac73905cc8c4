/*
 * Forwards calls on the module to two things it owns: one platform renderer and a map of incoming
 * streams keyed by stream id. AddIncomingRenderStream ties them together: the renderer makes a
 * channel, a new stream is pointed at it, and the caller gets the stream's callback as the entry
 * for frames. A frame then runs from that callback through the stream to the channel, while
 * settings go to the stream or the renderer under the module lock. A stream has to be added before
 * it can be started. Without a renderer the calls still work but return fallback values, which
 * differ from method to method.
 */
#include "webrtc/modules/video_render/video_render_impl.h"

#include "webrtc/modules/video_render/external_video_render.h"
#include "webrtc/modules/video_render/video_render_windows_impl.h"
#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {

// The caller owns the result and gives it back through DestroyVideoRender. The module is returned
// even when its renderer is missing or did not start, so a non-null result does not prove that
// anything can be drawn.
VideoRenderModule* VideoRenderModule::CreateVideoRender(
    int32_t id,
    void* window,
    bool fullscreen,
    VideoRenderType videoRenderType) {
  return new ModuleVideoRenderImpl(id, videoRenderType, window, fullscreen);
}

// Null is accepted, since delete ignores it. Deleting through the base type still runs
// ModuleVideoRenderImpl's destructor, which is an override and therefore virtual.
void VideoRenderModule::DestroyVideoRender(VideoRenderModule* module) {
  delete module;
}

namespace {

// Makes and initialises the renderer for |type|. A type other than the default, windows and
// external ones leaves the pointer null, and the module then lives on without a renderer.
std::unique_ptr<PlatformVideoRenderer> CreatePlatformRenderer(
    int32_t id,
    VideoRenderType type,
    void* window,
    bool fullscreen) {
  // The default is turned into a concrete type first, so that the chain below needs one branch for
  // both.
  if (type == kRenderDefault)
    type = kRenderWindows;
  std::unique_ptr<PlatformVideoRenderer> renderer;
  if (type == kRenderWindows)
    renderer.reset(new VideoRenderWindowsImpl(id, window, fullscreen));
  else if (type == kRenderExternal)
    renderer.reset(new VideoRenderExternalImpl(fullscreen));
  // Init runs only if a renderer was made. A failure is logged and the renderer is returned all
  // the same, so the null checks in the methods below do not catch one that failed to start.
  if (renderer && renderer->Init() != 0) {
    LogMessage(__FILE__, __LINE__, rtc::LS_WARNING).stream()
        << "webrtc::ModuleVideoRenderImpl: the renderer did not start.";
  }
  return renderer;
}

}  // namespace

// Delegates to the constructor below. The renderer is built and initialised while the arguments
// are evaluated, before the lock or any other member exists.
ModuleVideoRenderImpl::ModuleVideoRenderImpl(int32_t id,
                                             VideoRenderType videoRenderType,
                                             void* window,
                                             bool fullscreen)
    : ModuleVideoRenderImpl(
          id,
          window,
          fullscreen,
          CreatePlatformRenderer(id, videoRenderType, window, fullscreen)) {}

// The id and the fullscreen flag have no use here: when the module makes its own renderer,
// CreatePlatformRenderer has already taken them. Init is not called on |renderer|, so a caller who
// passes one in must have initialised it.
ModuleVideoRenderImpl::ModuleVideoRenderImpl(
    int32_t /*id*/,
    void* window,
    bool /*fullscreen*/,
    std::unique_ptr<PlatformVideoRenderer> renderer)
    : _moduleCrit(CriticalSectionWrapper::CreateCriticalSection()),
      _ptrWindow(window),
      _ptrRenderer(std::move(renderer)) {}

// Takes no lock, so other threads must have stopped calling the module before it is destroyed.
ModuleVideoRenderImpl::~ModuleVideoRenderImpl() {
  // The streams first: their threads call into the renderer's channels.
  _streamRenderMap.clear();
  // Reverse member order would destroy the two in the same sequence, but only while the map stays
  // declared after the renderer. Written out, the order survives a reshuffle of the members.
  _ptrRenderer.reset();
}

// Takes no lock itself: the caller must hold _moduleCrit for the lookup and for as long as it uses
// the result. It uses find() and not operator[], which would insert an empty entry for an unknown
// id.
IncomingVideoStream* ModuleVideoRenderImpl::Find(uint32_t streamId) const {
  auto it = _streamRenderMap.find(streamId);
  return it == _streamRenderMap.end() ? nullptr : it->second.get();
}

// The lock covers the lookup alone. The pointer that is returned stays valid until the stream is
// deleted or the module is destroyed, and the caller has to rule out both.
IncomingVideoStream* ModuleVideoRenderImpl::stream(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return Find(streamId);
}

void* ModuleVideoRenderImpl::Window() {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrWindow;
}

int32_t ModuleVideoRenderImpl::ChangeWindow(void* window) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->ChangeWindow(window) : -1;
}

// The pointer is set in the constructor and changes next in the destructor, so reading it needs no
// lock while the module lives.
int32_t ModuleVideoRenderImpl::UpdateWindowSize() {
  // Without the module lock: the renderer takes its own.
  return _ptrRenderer ? _ptrRenderer->UpdateWindowSize() : 0;
}

VideoRenderCallback* ModuleVideoRenderImpl::AddIncomingRenderStream(
    uint32_t streamId,
    uint32_t zOrder,
    float left,
    float top,
    float right,
    float bottom) {
  CriticalSectionScoped cs(_moduleCrit.get());
  // A duplicate id is refused before the renderer is asked, so no second channel is made that
  // would have to be undone.
  if (!_ptrRenderer || Find(streamId))
    return nullptr;
  VideoRenderCallback* channel = _ptrRenderer->AddIncomingRenderStream(
      streamId, zOrder, left, top, right, bottom);
  // Nothing has entered the map yet, so a refusal by the renderer leaves the module as it was and
  // the same id can be tried again.
  if (!channel)
    return nullptr;
  std::unique_ptr<IncomingVideoStream> stream(new IncomingVideoStream(streamId));
  // The stream gets its target before it is stored, so nobody can find a stream in the map that
  // has no channel.
  stream->SetRenderCallback(channel);
  // Fetched before the move below, which leaves |stream| null.
  VideoRenderCallback* callback = stream->ModuleCallback();
  _streamRenderMap[streamId] = std::move(stream);
  return callback;
}

// Returns -1 for an unknown id, so a second deletion of the same stream reports failure and
// changes nothing.
int32_t ModuleVideoRenderImpl::DeleteIncomingRenderStream(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  if (!_ptrRenderer)
    return -1;
  auto it = _streamRenderMap.find(streamId);
  if (it == _streamRenderMap.end())
    return -1;
  // The stream (and its thread) before the channel it draws into.
  _streamRenderMap.erase(it);
  // The renderer's answer does not count: once the stream has left the map, the result is 0.
  _ptrRenderer->DeleteIncomingRenderStream(streamId);
  return 0;
}

// Checks for the stream alone. That also covers a missing renderer, because
// AddIncomingRenderStream adds no stream without one.
int32_t ModuleVideoRenderImpl::AddExternalRenderCallback(
    uint32_t streamId,
    VideoRenderCallback* renderObject) {
  CriticalSectionScoped cs(_moduleCrit.get());
  IncomingVideoStream* stream = Find(streamId);
  if (!stream)
    return -1;
  stream->SetExternalCallback(renderObject);
  return 0;
}

// Without a renderer the result is -1 and the output arguments keep the values the caller gave
// them.
int32_t ModuleVideoRenderImpl::GetIncomingRenderStreamProperties(
    uint32_t streamId,
    uint32_t& zOrder,
    float& left,
    float& top,
    float& right,
    float& bottom) const {
  CriticalSectionScoped cs(_moduleCrit.get());
  if (!_ptrRenderer)
    return -1;
  return _ptrRenderer->GetIncomingRenderStreamProperties(streamId, zOrder, left,
                                                         top, right, bottom);
}

// An unknown stream gives 0, not an error; HasIncomingRenderStream tells the two apart.
uint32_t ModuleVideoRenderImpl::GetIncomingFrameRate(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  IncomingVideoStream* stream = Find(streamId);
  return stream ? stream->IncomingRate() : 0;
}

uint32_t ModuleVideoRenderImpl::GetNumIncomingRenderStreams() const {
  CriticalSectionScoped cs(_moduleCrit.get());
  return static_cast<uint32_t>(_streamRenderMap.size());
}

bool ModuleVideoRenderImpl::HasIncomingRenderStream(uint32_t streamId) const {
  CriticalSectionScoped cs(_moduleCrit.get());
  return Find(streamId) != nullptr;
}

int32_t ModuleVideoRenderImpl::StartRender(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  IncomingVideoStream* stream = Find(streamId);
  // The order of the tests matters: Start() is reached only with both a renderer and a stream at
  // hand. The stream is started before the renderer, whose StartRender takes no id and so is not
  // tied to this stream.
  if (!_ptrRenderer || !stream || stream->Start() != 0)
    return -1;
  return _ptrRenderer->StartRender() == 0 ? 0 : -1;
}

// Stops this one stream. The renderer is left alone, because other streams may still be drawing
// through it.
int32_t ModuleVideoRenderImpl::StopRender(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  IncomingVideoStream* stream = Find(streamId);
  if (!_ptrRenderer || !stream || stream->Stop() != 0)
    return -1;
  return 0;
}

int32_t ModuleVideoRenderImpl::ResetRender() {
  CriticalSectionScoped cs(_moduleCrit.get());
  int32_t result = 0;
  // Goes on after a failure, so each stream gets its reset. If the second of three returns -1, the
  // third is still reset and the result is -1; with no streams it is 0.
  for (auto& entry : _streamRenderMap) {
    if (entry.second->Reset() == -1)
      result = -1;
  }
  return result;
}

bool ModuleVideoRenderImpl::SetStreamRenderMode(uint32_t streamId, int mode) {
  CriticalSectionScoped cs(_moduleCrit.get());
  // Looks in the module's own map, so a channel made directly on the renderer, past this module,
  // cannot be reached here.
  if (!_ptrRenderer || !Find(streamId))
    return false;
  return _ptrRenderer->SetStreamRenderMode(streamId, mode);
}

// Answers 1, not -1, when there is no renderer or no such stream, so the result alone does not
// reveal an unknown id.
int ModuleVideoRenderImpl::GetStreamRenderMode(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  if (!_ptrRenderer || !Find(streamId))
    return 1;
  return _ptrRenderer->GetStreamRenderMode(streamId);
}

int32_t ModuleVideoRenderImpl::PreferredVideoType() const {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->PreferredVideoType() : 0;
}

bool ModuleVideoRenderImpl::IsFullScreen() {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer && _ptrRenderer->FullScreen();
}

// Without a renderer the result is 0 and both outputs keep the caller's values.
int32_t ModuleVideoRenderImpl::GetScreenResolution(uint32_t& screenWidth,
                                                   uint32_t& screenHeight) const {
  CriticalSectionScoped cs(_moduleCrit.get());
  if (!_ptrRenderer)
    return 0;
  return _ptrRenderer->GetScreenResolution(screenWidth, screenHeight);
}

// The id goes to the renderer without a lookup in the map; an unknown one is the renderer's to
// answer.
uint32_t ModuleVideoRenderImpl::RenderFrameRate(uint32_t streamId) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->RenderFrameRate(streamId) : 0;
}

int32_t ModuleVideoRenderImpl::SetStreamCropping(uint32_t streamId,
                                                 float left,
                                                 float top,
                                                 float right,
                                                 float bottom) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->SetStreamCropping(streamId, left, top,
                                                        right, bottom)
                      : 0;
}

// The delay belongs to the stream, not to the renderer. The result is 0 without a renderer, -1 for
// an unknown stream and otherwise whatever the stream answers.
int32_t ModuleVideoRenderImpl::SetExpectedRenderDelay(uint32_t stream_id,
                                                      int32_t delay_ms) {
  CriticalSectionScoped cs(_moduleCrit.get());
  if (!_ptrRenderer)
    return 0;
  IncomingVideoStream* stream = Find(stream_id);
  return stream ? stream->SetExpectedRenderDelay(delay_ms) : -1;
}

int32_t ModuleVideoRenderImpl::ConfigureRenderer(uint32_t streamId,
                                                 unsigned int zOrder,
                                                 float left,
                                                 float top,
                                                 float right,
                                                 float bottom) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->ConfigureRenderer(streamId, zOrder, left,
                                                        top, right, bottom)
                      : 0;
}

int32_t ModuleVideoRenderImpl::SetTransparentBackground(bool enable) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->SetTransparentBackground(enable) : 0;
}

// Reports -1 without a renderer, as SetOverlayParameters and SetText do, whereas
// SetTransparentBackground and ConfigureRenderer report 0.
int32_t ModuleVideoRenderImpl::SetBitmap(const RenderBitmap* bitMap,
                                         uint8_t pictureId,
                                         const uint32_t* colorKey,
                                         float left,
                                         float top,
                                         float right,
                                         float bottom) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->SetBitmap(bitMap, pictureId, colorKey,
                                                left, top, right, bottom)
                      : -1;
}

// The 14 in the parameter is not enforced: the language passes a plain pointer, so the caller must
// supply that many values.
int32_t ModuleVideoRenderImpl::SetOverlayParameters(const int32_t values[14]) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->SetOverlayParameters(values) : -1;
}

int32_t ModuleVideoRenderImpl::SetText(uint8_t textId,
                                       const uint8_t* text,
                                       int32_t textLength,
                                       uint32_t textColorRef,
                                       uint32_t backgroundColorRef,
                                       float left,
                                       float top,
                                       float right,
                                       float bottom) {
  CriticalSectionScoped cs(_moduleCrit.get());
  return _ptrRenderer ? _ptrRenderer->SetText(textId, text, textLength,
                                              textColorRef, backgroundColorRef,
                                              left, top, right, bottom)
                      : -1;
}

// The image is handed to the stream and not to the renderer, so the stream must have been added
// first.
int32_t ModuleVideoRenderImpl::SetStartImage(uint32_t streamId,
                                             const VideoFrame& videoFrame) {
  CriticalSectionScoped cs(_moduleCrit.get());
  IncomingVideoStream* stream = Find(streamId);
  if (!_ptrRenderer || !stream)
    return -1;
  return stream->SetStartImage(videoFrame);
}

int32_t ModuleVideoRenderImpl::SetTimeoutImage(uint32_t streamId,
                                               const VideoFrame& videoFrame,
                                               uint32_t timeout) {
  CriticalSectionScoped cs(_moduleCrit.get());
  IncomingVideoStream* stream = Find(streamId);
  if (!_ptrRenderer || !stream)
    return -1;
  return stream->SetTimeoutImage(videoFrame, timeout);
}

}  // namespace webrtc
