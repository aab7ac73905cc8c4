#pragma once

// Runs one writer on a thread of its own. Control operations block the
// caller until the writer has run them there; frames are copied, queued and
// answered at once.

#include <atomic>
#include <memory>

#include "recbox/mediafile.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/thread.h"

class SigleThreadMediaFileProxy : public MediaFile, public rtc::MessageHandler {
 public:
  // Message kinds of the queued frames.
  enum {
    kAudio3 = 1,
    kVideo3 = 2,
    kAudio5 = 3,
    kVideo6 = 4,
  };

  // Owns |writer|; its thread runs from here to the destructor.
  SigleThreadMediaFileProxy(MediaFile* writer, int32_t mediaType);
  // Drops the queued frames, releases waiting callers, ends the thread and
  // destroys the writer. It does not stop the writer.
  ~SigleThreadMediaFileProxy() override;

  int32_t Start() override;
  int32_t Stop() override;
  int32_t IncomingAudioData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp,
                            int32_t sampleRate,
                            int32_t channels) override;
  int32_t IncomingAudioData(const uint8_t* data,
                            uint32_t length,
                            int32_t sampleRate,
                            int32_t channels) override;
  int32_t IncomingAudioData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp) override;
  int32_t IncomingAudioData(const uint8_t* data, uint32_t length) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp,
                            int32_t width,
                            int32_t height,
                            int32_t extra1,
                            uint8_t keyFrame,
                            int32_t extra2) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp,
                            int32_t width,
                            int32_t height,
                            uint8_t keyFrame) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            int32_t width,
                            int32_t height,
                            uint8_t keyFrame) override;
  int32_t IncomingVideoData(const uint8_t* data,
                            uint32_t length,
                            uint32_t stamp) override;
  int32_t IncomingVideoData(const uint8_t* data, uint32_t length) override;
  int32_t Pause() override;
  int32_t Resume() override;
  int32_t GetFileName(char* buffer, uint32_t bufferLength) override;
  int32_t SetListener(MediaFileListener* listener) override;
  int32_t GetDurations(int32_t* audioMs, int32_t* videoMs) override;
  MediaFile* GetMediaFile() override;
  int32_t SetAudioCodec(const vexo::nyx::AudioCodecInst& codec) override;

  void OnMessage(rtc::Message* msg) override;

  // The name of the proxy's thread; for tests.
  std::string threadName() const;
  // Messages waiting in the thread's queue; for tests.
  size_t queuedForTesting() const;

 private:
  enum Control { kStart = 100, kStop, kPause, kResume };
  int32_t RunControl(Control control);
  int32_t CallWriter(Control control);
  bool Refuses(bool audio);
  int32_t PostFrame(uint32_t kind,
                    const uint8_t* data,
                    uint32_t length,
                    bool audio,
                    uint32_t stamp,
                    int32_t sampleRate,
                    int32_t channels,
                    int32_t width,
                    int32_t height,
                    uint8_t keyFrame);

  std::shared_ptr<rtc::Thread> thread;
  MediaFile* writer;
  int32_t mediaType;
};
