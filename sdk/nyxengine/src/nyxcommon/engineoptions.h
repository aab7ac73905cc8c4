#pragma once

// The engine's numbered options: the ones the engine keeps (video defaults
// of publishing and subscribing, the audio codec, transport choices, the
// media-server region, the hardware identifier) and the routes of the ones
// the base layer of nyxbase keeps. Each option is set and read either
// through a pointer to a value of its form or as text. Safe to use from
// several threads: the room and its modules read what the application sets.

#include <functional>
#include <mutex>
#include <string>

#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_video_options.h"

namespace rtcimp {

class EngineOptions {
 public:
  // A record of the engine's uploaded log: level (3 a failure) and text.
  typedef std::function<void(int level, const std::string& text)> RecordSink;

  // The defaults; the base layer is not touched.
  EngineOptions();

  // Hands the base layer its share of the defaults: its option block with
  // options 12, 27 and 28 on, and the default publish capability.
  void installBaseDefaults();

  // 0, 1004 for a code without option (or one that is read only), 1028 for
  // a default capability outside the supported table, 1008 for a null
  // pointer, or the base layer's result for the options it keeps (1008
  // for an SDES key that is not 40 Base64 characters).
  int setTyped(vexo::nyx::EngineOption option, void* value);
  // Converts the text to the option's form and sets it.
  int setText(vexo::nyx::EngineOption option, const std::string& text);
  // Writes the value into |value|, a buffer of the option's form.
  int getTyped(vexo::nyx::EngineOption option, void* value);
  // The value as text; "" for options without a text form.
  std::string getText(vexo::nyx::EngineOption option);

  // What option 8 reads: the REST address of the server configuration.
  void setRestUri(const std::string& uri);
  // What option 2002 wrote; empty until then.
  std::string hardwareIdentifier() const;
  // Where refusals go besides the log.
  void setRecordSink(RecordSink sink);

 private:
  // Recomputes the default capability from quality and ratio.
  void updateCapabilityLocked();
  int setCapability(const vexo::nyx::CameraCapability& capability);

  mutable std::mutex mutex_;
  bool cameraFrontBack_ = false;                 // 0
  vexo::nyx::CameraCapability capability_;       // 1
  vexo::nyx::VideoQuality publishQuality_;       // 2
  vexo::nyx::VideoRatio ratio_;                  // 3
  vexo::nyx::VideoQuality subscribeQuality_;     // 4
  bool dualStream_ = false;                      // 5
  vexo::nyx::VideoCodec codec_ = vexo::nyx::codec_vp8;  // 6
  std::string audioCodec_;                       // 7
  std::string restUri_;                          // 8
  bool mediaOverTcp_ = false;                    // 9
  bool autodetectProxy_ = true;                  // 10
  bool resolution16Align_ = false;               // 11
  std::string mcuRegion_;                        // 24
  bool roomAsCaster_ = true;                     // 1000
  std::string hardwareId_;                       // 2002
  RecordSink sink_;
};

}  // namespace rtcimp
