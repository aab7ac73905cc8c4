/*
 * Turns exporter video placements and the mixed view into one-line text. A single value goes
 * through snprintf into a fixed stack buffer, and the list form appends those texts to a growing
 * string after a count.
 */
#include <stdio.h>

#include "nyx/nyx_stream_exporter.h"

namespace vexo {
namespace nyx {

String toString(const IMStreamExporter::VideoInfo& video) {
  // At most 511 characters and the terminator fit, so a very long id pushes out the fields after
  // it.
  char text[512];
  snprintf(text, sizeof(text), "vid:%s (%1.2f %1.2f %1.2f %1.2f z-%d) r-%d ",
           video.videoId.c_str(), video.x, video.y, video.w, video.h,
           static_cast<int>(video.zorder), static_cast<int>(video.scaleType));
  return text;
}

String toString(const IMStreamExporter::ViewInfo& view) {
  char text[256];
  snprintf(text, sizeof(text), "mix:[%d x %d %d fps  %d bps]",
           static_cast<int>(view.width), static_cast<int>(view.height),
           static_cast<int>(view.fps), static_cast<int>(view.bitrate));
  return text;
}

String toString(const std::vector<IMStreamExporter::VideoInfo>& videos) {
  String text = "videos:" + std::to_string(videos.size()) + " ";
  for (const IMStreamExporter::VideoInfo& video : videos)
    text += toString(video);
  return text;
}

}  // namespace nyx
}  // namespace vexo
