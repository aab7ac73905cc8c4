#pragma once

// The listeners through which a stream session reports to the room and its
// media modules. The session holds plain pointers to them (never owned) and
// calls them on the SDK worker thread; a null sink is skipped. Result codes
// are those of the engine's error table, or the server's result unchanged.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "nyx/nyx_video_options.h"

namespace rtcimp {

// The room's view of the session's connection.
class ConnectionSink {
 public:
  // |state| is a StreamSession::State.
  virtual void onStateChange(const std::string& userId, int32_t state) = 0;
  // Kept for the room's table of listeners; no session calls it.
  virtual void onConnectionNotice(const std::string& userId, int32_t code) {
    (void)userId;
    (void)code;
  }

 protected:
  virtual ~ConnectionSink() {}
};

// Audio levels as the media stack measured them: its two numbers passed
// through unchanged, and one (name, level) pair per stream, where the name
// is the user id of the stream's publisher (empty when unknown).
struct AudioLevelReport {
  int32_t first = 0;
  int32_t second = 0;
  std::vector<std::pair<std::string, int32_t>> levels;
};

// The video module. User id is the publisher's (the local participant's for
// results of own requests), device id the medium's.
class ConnectionVideoSink {
 public:
  virtual void onPublishVideoResult(int32_t result,
                                    const std::string& userId,
                                    const std::string& deviceId) = 0;
  virtual void onUnpublishVideoResult(int32_t result,
                                      const std::string& userId,
                                      const std::string& deviceId) = 0;
  virtual void onSubscriptionVideoResult(int32_t result,
                                         const std::string& userId,
                                         const std::string& deviceId) = 0;
  virtual void onUnSubscriptionVideoResult(int32_t result,
                                           const std::string& userId,
                                           const std::string& deviceId) = 0;
  virtual void onPublishVideoNotify(
      const std::string& userId,
      const std::string& deviceId,
      const vexo::nyx::PublishVideoOptions& options) = 0;
  virtual void onUnpublishVideoNotify(const std::string& userId,
                                      const std::string& deviceId) = 0;

 protected:
  virtual ~ConnectionVideoSink() {}
};

// The audio module; the same six reports, then the audio levels.
class ConnectionAudioSink {
 public:
  virtual void onPublishAudio(int32_t result,
                              const std::string& userId,
                              const std::string& deviceId) = 0;
  virtual void onUnpublishAudio(int32_t result,
                                const std::string& userId,
                                const std::string& deviceId) = 0;
  virtual void onSubscriptionAudio(int32_t result,
                                   const std::string& userId,
                                   const std::string& deviceId) = 0;
  virtual void onUnSubscriptionAudio(int32_t result,
                                     const std::string& userId,
                                     const std::string& deviceId) = 0;
  virtual void onPublishAudioNotify(const std::string& userId,
                                    const std::string& deviceId) = 0;
  virtual void onUnpublishAudioNotify(const std::string& userId,
                                      const std::string& deviceId) = 0;
  virtual void onAudioLevels(const AudioLevelReport& report) = 0;

 protected:
  virtual ~ConnectionAudioSink() {}
};

// The screen module.
class ConnectionScreenSink {
 public:
  virtual void onPublishScreenResult(int32_t result,
                                     const std::string& userId,
                                     const std::string& deviceId) = 0;
  virtual void onUnpublishScreenResult(int32_t result,
                                       const std::string& userId,
                                       const std::string& deviceId) = 0;
  virtual void onSubscriptionScreenResult(int32_t result,
                                          const std::string& userId,
                                          const std::string& deviceId) = 0;
  virtual void onUnSubscriptionScreenResult(int32_t result,
                                            const std::string& userId,
                                            const std::string& deviceId) = 0;
  virtual void onPublishScreenNotify(
      const std::string& userId,
      const std::string& deviceId,
      const vexo::nyx::PublishVideoOptions& options) = 0;
  virtual void onUnpublishScreenNotify(const std::string& userId,
                                       const std::string& deviceId) = 0;

 protected:
  virtual ~ConnectionScreenSink() {}
};

}  // namespace rtcimp
