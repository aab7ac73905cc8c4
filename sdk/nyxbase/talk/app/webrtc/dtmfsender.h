#pragma once

#include <string>

#include "talk/app/webrtc/dtmfsenderinterface.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"

namespace rtc {
class Thread;
}

namespace webrtc {

// What sends the telephone events of one local audio track: the session,
// over its voice channel.
class DtmfProviderInterface {
 public:
  virtual bool CanInsertDtmf(const std::string& track_id) = 0;
  // |code| is the RFC 4733 event code, |duration| in milliseconds.
  virtual bool InsertDtmf(const std::string& track_id, int code,
                          int duration) = 0;
  // Raised when the provider can no longer send (its voice channel goes).
  virtual sigslot::signal0<>* GetOnDestroyedSignal() = 0;

 protected:
  virtual ~DtmfProviderInterface() {}
};

// Plays a string of DTMF tones on one local audio track, one at a time, on
// the signalling thread's message queue.
class DtmfSender : public DtmfSenderInterface,
                   public sigslot::has_slots<>,
                   public rtc::MessageHandler {
 public:
  static const char kToneCharacters[];
  static const int kDefaultDurationMs = 100;
  static const int kMinDurationMs = 70;
  static const int kMaxDurationMs = 6000;
  static const int kMinInterToneGapMs = 50;
  static const int kCommaDelayMs = 2000;

  // Null without a track or a signalling thread; the provider may be null.
  static rtc::scoped_refptr<DtmfSender> Create(AudioTrackInterface* track,
                                               rtc::Thread* signaling_thread,
                                               DtmfProviderInterface* provider);

  void SetObserver(ToneObserver* observer) override;
  void ClearObserver() override;
  bool CanInsertDtmf() override;
  // Replaces any tones still pending and starts playing at once.
  bool InsertDtmf(const std::string& tones, int duration,
                  int inter_tone_gap) override;
  const AudioTrackInterface* track() const override { return track_.get(); }
  std::string tones() const override { return tones_; }
  int duration() const override { return duration_; }
  int interToneGap() const override { return inter_tone_gap_; }

  // The RFC 4733 event of a tone character: 0-9, * 10, # 11, A-D (either
  // case) 12-15, the comma -1 (a pause); false for any other character.
  static bool GetDtmfCode(char tone, int* code);

 protected:
  DtmfSender(AudioTrackInterface* track, rtc::Thread* signaling_thread,
             DtmfProviderInterface* provider);
  ~DtmfSender() override;

 private:
  void OnMessage(rtc::Message* msg) override;
  void PlayNextTone();
  void HandleProviderGone();

  rtc::scoped_refptr<AudioTrackInterface> track_;
  ToneObserver* observer_ = nullptr;
  rtc::Thread* const signaling_thread_;
  DtmfProviderInterface* provider_;
  std::string tones_;
  int duration_ = kDefaultDurationMs;
  int inter_tone_gap_ = kMinInterToneGapMs;
};

}  // namespace webrtc
