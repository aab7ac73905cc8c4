#pragma once

// Still pictures of video frames: a baseline 4:2:0 JPEG made straight from
// I420 planes, or an uncompressed top-down 32-bit BMP.

#include <stdint.h>

#include <string>

namespace vexo {
namespace nyx {
class IVideoFrame;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

// Result codes of the writers.
enum SnapshotResult {
  kSnapshotOk = 0,
  kSnapshotFailed = 1001,       // encoding, conversion or writing failed
  kSnapshotNoMemory = 1007,     // no pixel buffer
  kSnapshotBadArgument = 1008,  // no frame, no name, or the file won't open
};

// Zero pitches stand for tightly packed planes. Creates or truncates the
// file.
int write_JPEG_file(const char* path,
                    const uint8_t* y,
                    const uint8_t* u,
                    const uint8_t* v,
                    int pitchY,
                    int pitchU,
                    int pitchV,
                    int quality,
                    int width,
                    int height);

int write_BMP_file(const std::string& fileName,
                   const vexo::nyx::IVideoFrame* frame);

}  // namespace rtcimp
