#pragma once

// The interface of the outside player library that the RTSP client loads at
// run time (libnyx-player.so beside nyxbase). The library exports three C
// entry points; the player object is driven through IQvp2Player. The slot
// order of every virtual operation here is part of the library's binary
// interface and must not change.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "nyx/nyx_audio_codec.h"

// What the player knows of the stream it plays. The leading bytes are the
// player's own.
struct Qvp2PlayingInfo {
  uint8_t reserved[24];
  int32_t width;
  int32_t height;
  int64_t totalTime;    // milliseconds, 0 for a live stream
  int64_t currentTime;  // milliseconds
};
static_assert(offsetof(Qvp2PlayingInfo, width) == 24, "playing-info layout");
static_assert(offsetof(Qvp2PlayingInfo, height) == 28, "playing-info layout");
static_assert(offsetof(Qvp2PlayingInfo, totalTime) == 32, "playing-info layout");
static_assert(offsetof(Qvp2PlayingInfo, currentTime) == 40,
              "playing-info layout");

// Decoded audio: interleaved signed 16-bit PCM, |length| bytes.
typedef std::function<void(uint32_t timeStamp,
                           const uint8_t* data,
                           uint32_t length,
                           uint32_t sampleRate,
                           uint32_t channels,
                           uint8_t* user)>
    Qvp2AudioDataCallback;
// Decoded video: one I420 picture with tightly packed planes.
typedef std::function<void(uint32_t timeStamp,
                           const uint8_t* data,
                           uint32_t length,
                           uint32_t width,
                           uint32_t height,
                           int rotation,
                           bool keyFrame,
                           uint8_t kind,
                           uint8_t* user)>
    Qvp2VideoDataCallback;
// The end of playing (code 0) or its failure (any other code).
typedef std::function<void(void* context, int code, const std::string& message)>
    Qvp2ResultCallback;
typedef std::function<void(void* context, int code)> Qvp2EventCallback;

class IQvp2AudioOutput {
 public:
  virtual void setDataCallback(const uint8_t& mode,
                               Qvp2AudioDataCallback callback) = 0;
  // The sample rate and channel count of the PCM handed out.
  virtual void setFormat(const vexo::nyx::AudioCodecInst* format) = 0;
  virtual void setEnabled(bool enabled) = 0;

 protected:
  virtual ~IQvp2AudioOutput() {}
};

class IQvp2VideoOutput {
 public:
  virtual void setDataCallback(const uint8_t& mode,
                               Qvp2VideoDataCallback callback) = 0;
  // 4: I420.
  virtual void setFormat(int format) = 0;
  virtual void setEnabled(bool enabled) = 0;

 protected:
  virtual ~IQvp2VideoOutput() {}
};

class IQvp2Player {
 public:
  virtual int version() = 0;
  // Opens |address| and starts playing; true once the input was opened and
  // its streams found. The callbacks then arrive on the player's threads.
  virtual bool play(const std::string& address) = 0;
  virtual bool pause() = 0;
  virtual bool resume() = 0;
  virtual bool seek(int64_t positionMs) = 0;
  // Stops playing and returns once no callback of this player runs or will
  // run; a no-op when not playing. Safe from the player's own callbacks,
  // which then return before the player's thread ends.
  virtual void stopPlaying() = 0;
  virtual bool isPlaying() = 0;
  virtual void setVolume(int volume) = 0;
  virtual const Qvp2PlayingInfo* getPlayingInfo() = 0;
  virtual int getVolume() = 0;
  virtual void setContext(void* context) = 0;
  virtual void setResultCallback(Qvp2ResultCallback callback) = 0;
  virtual void setEventCallback(Qvp2EventCallback callback) = 0;
  virtual IQvp2AudioOutput* audioOutput() = 0;
  virtual IQvp2VideoOutput* videoOutput() = 0;
  virtual bool setOption(const std::string& key, const std::string& value) = 0;
  virtual ~IQvp2Player() {}
};

// The library's C entry points, looked up by these names.
extern "C" {
// 0 with a new player written through |player|.
typedef int (*CreatePlayerObjFunction)(IQvp2Player** player);
typedef void (*DestroyPlayerObjFunction)(IQvp2Player* player);
// Writes a description of |address| into |text| (|length| bytes in, the
// bytes written out); 0 on success.
typedef int (*GetFilePlayingInfoFunction)(const char* address,
                                          char* text,
                                          int* length);
}
