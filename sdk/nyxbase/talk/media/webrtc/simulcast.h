#pragma once

// How many simulcast layers a picture size allows, the sizes and bitrates
// of those layers, and the two temporal-layer rates of a screencast shared
// in a conference.

#include <vector>

#include "webrtc/config.h"

namespace cricket {

struct VideoOptions;

// Bitrate columns of the format table.
enum SimulcastBitrateMode {
  SBM_NORMAL = 0,
  SBM_HIGH = 1,
  SBM_VERY_HIGH = 2,
};

// 1 or 2 from highest_video_bitrate, else normal.
SimulcastBitrateMode GetSimulcastBitrateMode(const VideoOptions& options);

// The largest layer count of the table row that the size reaches; the
// orientation does not matter.
int FindSimulcastMaxLayers(int width, int height);

// The first row the size reaches that allows exactly |max_layers| gives
// its (landscape) size; false without one.
bool SlotSimulcastMaxResolution(int max_layers, int* width, int* height);

// Lowest resolution first; empty when the size cannot be fitted to
// |max_streams|. |max_bitrate_bps| -1 means no limit.
std::vector<webrtc::VideoStream> GetSimulcastConfig(size_t max_streams,
                                                    SimulcastBitrateMode mode,
                                                    int width,
                                                    int height,
                                                    int max_bitrate_bps,
                                                    int max_qp,
                                                    int max_framerate);

struct ScreenshareLayerConfig {
  ScreenshareLayerConfig(int tl0_bitrate, int tl1_bitrate);
  // 200/1000 kbps unless the "WebRTC-ScreenshareLayerRates" trial holds a
  // valid "low-high" pair.
  static ScreenshareLayerConfig GetDefault();
  // False, and |config| untouched, for anything but two numbers within
  // 50..6000 with the second not below the first.
  static bool FromFieldTrialGroup(const std::string& group,
                                  ScreenshareLayerConfig* config);

  int tl0_bitrate_kbps;
  int tl1_bitrate_kbps;
};

}  // namespace cricket
