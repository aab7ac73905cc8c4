#pragma once

// The library's side of the test seam (mediacrate/testing/kvf_test_seam.h).

#include <stdint.h>

#include "mediacrate/testing/kvf_test_seam.h"

namespace mediacrate {

// The installed factory, or null (the library's own objects).
mediacrate_testing::KvfFactory* InstalledFactory();
// Monotonic milliseconds: the installed clock or the steady clock.
int64_t NowMs();

}  // namespace mediacrate
