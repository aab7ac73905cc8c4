#pragma once

// How the application-fed video family makes and destroys its capturers;
// tests put capturers of their own in place.

#include "nyx/nyx_fake_video_capturer.h"

namespace rtcimp {

struct FakeVideoCapturerMaker {
  vexo::nyx::FakeVideoCapturer* (*create)(
      vexo::nyx::FakeVideoCapturer::Listener* listener,
      vexo::nyx::FourCC fourcc,
      bool isScreen);
  void (*destroy)(vexo::nyx::FakeVideoCapturer* capturer);
};
// Null restores the engine's own.
void SetFakeVideoCapturerMaker(const FakeVideoCapturerMaker* maker);

// The number of tables bound to capturers and of adapters made (tests).
size_t FakeVideoTableCount();
size_t FakeVideoAdapterCount();

}  // namespace rtcimp
