/*
 * Keeps a list of listeners and calls each one when the object holding the list is destroyed. A
 * renderer inherits that list, and its optional operations answer a fixed "not implemented" code
 * here until a derived class overrides them. The frame base adds chroma and packed-size arithmetic
 * built on the size and pitch that a derived frame reports.
 */
#include "nyx/nyx_video_render.h"

#include <algorithm>

namespace vexo {
namespace nyx {

namespace {
// The engine's "function is not implemented".
constexpr int kNotImplemented = 1004;
}  // namespace

DestroyNotify::DestroyNotify() {}

// The copy announces its own destruction to the same listeners, so a listener registered once
// hears from the original and from each copy.
DestroyNotify::DestroyNotify(const DestroyNotify& other)
    : listeners_(other.listeners_) {}

DestroyNotify& DestroyNotify::operator=(const DestroyNotify& other) {
  listeners_ = other.listeners_;
  return *this;
}

int DestroyNotify::AddDestroyNotify(IListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) ==
      listeners_.end())
    listeners_.push_back(listener);
  return 0;
}

int DestroyNotify::RemoveDestroyNotify(IListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end())
    listeners_.erase(it);
  return 0;
}

// The derived parts are already gone when this runs. A derived class that wants its listeners told
// while it is still whole calls NotifyDestroy in its own destructor, which leaves an empty list
// here.
DestroyNotify::~DestroyNotify() {
  NotifyDestroy();
}

// Calls go out in registration order. A listener removed during the walk is still called, and one
// added during it is not.
void DestroyNotify::NotifyDestroy() {
  // Walk a copy of an emptied list, so that listeners may change the list
  // from OnDestroy without disturbing the walk.
  std::vector<IListener*> listeners;
  listeners.swap(listeners_);
  for (IListener* listener : listeners)
    listener->OnDestroy(this);
}

IFirstFrameListener::~IFirstFrameListener() {}

IVideoRender::IVideoRender() {}

IVideoRender::IVideoRender(const IVideoRender& other) : DestroyNotify(other) {}

IVideoRender& IVideoRender::operator=(const IVideoRender& other) {
  DestroyNotify::operator=(other);
  return *this;
}

IVideoRender::~IVideoRender() {}

int IVideoRender::EnableCapture(bool) {
  return kNotImplemented;
}

int IVideoRender::CaptureImage(const std::string&, int) {
  return kNotImplemented;
}

int IVideoRender::GetWindowId(WindowId&) const {
  return kNotImplemented;
}

int IVideoRender::GetSize(int&, int&) const {
  return kNotImplemented;
}

int IVideoRender::SetAnnotation(IMAnnotation*) {
  return kNotImplemented;
}

int IVideoRender::GetAnnotation(IMAnnotation**) {
  return kNotImplemented;
}

int IVideoRender::setFirstFrameListener(IFirstFrameListener*) {
  return kNotImplemented;
}

int IVideoRender::SetRemoteCtrlModule(IRemoteCtrl*, std::string) {
  return kNotImplemented;
}

bool IVideoRender::getIsGdiView() {
  return false;
}

IVideoFrame::~IVideoFrame() {}

unsigned IVideoFrame::GetChromaWidth() const {
  return (GetWidth() + 1) / 2;
}

unsigned IVideoFrame::GetChromaHeight() const {
  return (GetHeight() + 1) / 2;
}

// Uses the pitch, so row padding counts: a U pitch of 336 and a height of 481 give 336 * 241 =
// 80976.
unsigned IVideoFrame::GetChromaSize() const {
  return static_cast<unsigned>(GetUPitch()) * GetChromaHeight();
}

// Bytes of a frame without row padding: 641x481 takes 308321 for Y plus 2 * 321 * 241 for U and V,
// 463043 in all.
unsigned IVideoFrame::SizeOf(unsigned width, unsigned height) {
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

}  // namespace nyx
}  // namespace vexo
