/*
 * Turns a picture size into simulcast layers by looking it up in one table of sizes, layer counts
 * and bitrates. GetSimulcastConfig first settles the layer count, shrinking the picture through
 * SlotSimulcastMaxResolution if fewer streams are allowed, then halves the size layer by layer and
 * looks each size up again for its rates. Spare bandwidth goes to the top layer. The screencast
 * rates are separate: fixed defaults that a valid field trial group replaces.
 */
#include "talk/media/webrtc/simulcast.h"

#include <stdio.h>

#include <algorithm>
#include <string>

#include "talk/media/base/videooptions.h"
#include "webrtc/base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {

namespace {

// A row applies when the longer side reaches width and the shorter side reaches height. The
// bitrate arrays are indexed by SimulcastBitrateMode, so both must keep the same order.
struct SimulcastFormat {
  int width;
  int height;
  size_t max_layers;
  // Normal, high and very high columns, kbps.
  int max_bitrate_kbps[3];
  int target_bitrate_kbps[3];
  int min_bitrate_kbps[3];
};

// High resolution first; the last row catches every size.
const SimulcastFormat kSimulcastFormats[] = {
    {3840, 2160, 3, {20000, 20000, 20000}, {12000, 12000, 12000},
     {2400, 2400, 2400}},
    {1920, 1080, 3, {5000, 5000, 5000}, {4000, 4000, 4000}, {800, 800, 800}},
    {1280, 720, 3, {1200, 1200, 2500}, {1200, 1200, 2500}, {500, 600, 600}},
    {960, 540, 3, {900, 900, 900}, {900, 900, 900}, {350, 450, 450}},
    {640, 360, 2, {500, 700, 700}, {500, 500, 500}, {100, 150, 150}},
    {480, 270, 2, {350, 450, 450}, {350, 350, 350}, {100, 150, 150}},
    {320, 180, 1, {100, 200, 200}, {100, 150, 150}, {30, 30, 30}},
    {0, 0, 1, {100, 200, 200}, {100, 150, 150}, {30, 30, 30}},
};
const size_t kNumFormats = sizeof(kSimulcastFormats) / sizeof(kSimulcastFormats[0]);

// Every layer has three temporal layers: two thresholds.
const int kDefaultTemporalLayers = 3;

const int kScreenshareDefaultTl0BitrateKbps = 200;
const int kScreenshareDefaultTl1BitrateKbps = 1000;
const int kScreenshareMinBitrateKbps = 50;
const int kScreenshareMaxBitrateKbps = 6000;

// Sorting the sides lets 720x1280 match the 1280x720 row. Rows are tried from the top, so the
// table must stay in descending size.
size_t FindSimulcastFormatIndex(int width, int height) {
  const int big = std::max(width, height);
  const int small = std::min(width, height);
  for (size_t i = 0; i < kNumFormats; ++i) {
    if (big >= kSimulcastFormats[i].width &&
        small >= kSimulcastFormats[i].height) {
      return i;
    }
  }
  return kNumFormats - 1;
}

}  // namespace

SimulcastBitrateMode GetSimulcastBitrateMode(const VideoOptions& options) {
  int mode = 0;
  // The range check keeps the result usable as a column index: an option value of 3 falls back to
  // the normal column.
  if (options.highest_video_bitrate.Get(&mode) && (mode == 1 || mode == 2))
    return static_cast<SimulcastBitrateMode>(mode);
  return SBM_NORMAL;
}

int FindSimulcastMaxLayers(int width, int height) {
  return static_cast<int>(
      kSimulcastFormats[FindSimulcastFormatIndex(width, height)].max_layers);
}

bool SlotSimulcastMaxResolution(int max_layers, int* width, int* height) {
  const int big = std::max(*width, *height);
  const int small = std::min(*width, *height);
  for (size_t i = 0; i < kNumFormats; ++i) {
    const SimulcastFormat& f = kSimulcastFormats[i];
    // The count must match exactly: 1280x720 with two layers passes over the three-layer rows and
    // lands on 640x360. Without a match the size stays as it was passed.
    if (big >= f.width && small >= f.height &&
        static_cast<int>(f.max_layers) == max_layers) {
      *width = f.width;
      *height = f.height;
      LOG(LS_INFO) << "SlotSimulcastMaxResolution to width:" << *width
                   << " height:" << *height;
      return true;
    }
  }
  LOG(LS_ERROR) << "SlotSimulcastMaxResolution";
  return false;
}

std::vector<webrtc::VideoStream> GetSimulcastConfig(size_t max_streams,
                                                    SimulcastBitrateMode mode,
                                                    int width,
                                                    int height,
                                                    int max_bitrate_bps,
                                                    int max_qp,
                                                    int max_framerate) {
  size_t layers = static_cast<size_t>(FindSimulcastMaxLayers(width, height));
  // Zero streams also come this way; no row allows zero layers, so the result is empty.
  if (max_streams < layers) {
    if (!SlotSimulcastMaxResolution(static_cast<int>(max_streams), &width,
                                    &height)) {
      return std::vector<webrtc::VideoStream>();
    }
    layers = max_streams;
  }
  if (layers == 0)
    return std::vector<webrtc::VideoStream>();

  // Every layer halves both sides: the top size must divide evenly.
  const int mask = ~((1 << (layers - 1)) - 1);
  // With three layers the mask clears the two lowest bits: 1283x721 becomes 1280x720, which halves
  // cleanly to 640x360 and 320x180.
  width &= mask;
  height &= mask;

  std::vector<webrtc::VideoStream> streams(layers);
  // Counts down from the largest layer, so the smallest ends at index 0. The test before the
  // decrement lets an unsigned index stop there.
  for (size_t s = layers; s-- > 0;) {
    const SimulcastFormat& f =
        kSimulcastFormats[FindSimulcastFormatIndex(width, height)];
    // In normal mode a layer moves to the high column when its row allows exactly the layer count
    // in use. For three layers at 1280x720 the top takes 1200/1200/600, while the 640x360 row
    // allows two and stays at 500/500/100.
    int column = mode;
    if (mode == SBM_NORMAL && layers == f.max_layers)
      column = SBM_HIGH;
    webrtc::VideoStream& stream = streams[s];
    stream.width = width;
    stream.height = height;
    stream.max_framerate = max_framerate;
    stream.max_qp = max_qp;
    stream.max_bitrate_bps = f.max_bitrate_kbps[column] * 1000;
    stream.target_bitrate_bps = f.target_bitrate_kbps[column] * 1000;
    stream.min_bitrate_bps = f.min_bitrate_kbps[column] * 1000;
    stream.temporal_layer_thresholds_bps.assign(kDefaultTemporalLayers - 1,
                                                0);
    width /= 2;
    height /= 2;
  }

  int total = 0;
  for (size_t s = 0; s + 1 < streams.size(); ++s)
    total += streams[s].target_bitrate_bps;
  // Lower layers count with their target, the top one with its maximum: 100 + 500 + 1200 = 1800
  // kbps at 1280x720. A limit of 2000 raises the top maximum to 1400; a lower limit, or -1,
  // changes nothing.
  total += streams.back().max_bitrate_bps;
  if (max_bitrate_bps > total)
    streams.back().max_bitrate_bps += max_bitrate_bps - total;
  return streams;
}

ScreenshareLayerConfig::ScreenshareLayerConfig(int tl0_bitrate,
                                               int tl1_bitrate)
    : tl0_bitrate_kbps(tl0_bitrate), tl1_bitrate_kbps(tl1_bitrate) {}

ScreenshareLayerConfig ScreenshareLayerConfig::GetDefault() {
  ScreenshareLayerConfig config(kScreenshareDefaultTl0BitrateKbps,
                                kScreenshareDefaultTl1BitrateKbps);
  const std::string group =
      webrtc::field_trial::FindFullName("WebRTC-ScreenshareLayerRates");
  // Without a group the defaults stand silently. A rejected group also leaves them, because the
  // parser writes to config only after its checks.
  if (!group.empty() && !FromFieldTrialGroup(group, &config)) {
    LOG(LS_WARNING) << "Unable to parse WebRTC-ScreenshareLayerRates field "
                       "trial group: '"
                    << group << "'.";
  }
  return config;
}

bool ScreenshareLayerConfig::FromFieldTrialGroup(
    const std::string& group,
    ScreenshareLayerConfig* config) {
  int tl0 = 0;
  int tl1 = 0;
  // "100" yields one number and fails here; "-100-800" yields -100 and 800 and fails the range
  // check below.
  if (sscanf(group.c_str(), "%d-%d", &tl0, &tl1) != 2)
    return false;
  if (tl0 < kScreenshareMinBitrateKbps || tl0 > kScreenshareMaxBitrateKbps ||
      tl1 < kScreenshareMinBitrateKbps || tl1 > kScreenshareMaxBitrateKbps ||
      tl0 > tl1) {
    return false;
  }
  config->tl0_bitrate_kbps = tl0;
  config->tl1_bitrate_kbps = tl1;
  return true;
}

}  // namespace cricket
