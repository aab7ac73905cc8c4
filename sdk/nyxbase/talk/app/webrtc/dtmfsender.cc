/*
 * Plays a string of tones by sending itself messages. InsertDtmf stores the string and posts a
 * message; each PlayNextTone then handles one tone, cuts it from the buffer and posts the next
 * message with a delay. The provider may be missing or go away between tones, which ends the
 * playing.
 */
#include "talk/app/webrtc/dtmfsender.h"

#include <ctype.h>
#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

enum { MSG_DO_INSERT_DTMF = 0 };

// Position minus one is the event code, so the comma stands for -1.
const char kToneTable[] = ",0123456789*#ABCD";

}  // namespace

const char DtmfSender::kToneCharacters[] = ",0123456789*#ABCDabcd";

bool DtmfSender::GetDtmfCode(char tone, int* code) {
  // strchr also finds the terminator, which would turn '\0' into code 16.
  if (tone == '\0')
    return false;
  // toupper is undefined for negative values, hence the cast. 'a' becomes 'A' at position 13, so
  // its code is 12.
  char upper = static_cast<char>(toupper(static_cast<unsigned char>(tone)));
  const char* p = strchr(kToneTable, upper);
  if (!p)
    return false;
  *code = static_cast<int>(p - kToneTable) - 1;
  return true;
}

rtc::scoped_refptr<DtmfSender> DtmfSender::Create(
    AudioTrackInterface* track,
    rtc::Thread* signaling_thread,
    DtmfProviderInterface* provider) {
  if (!track || !signaling_thread)
    return nullptr;
  return new rtc::RefCountedObject<DtmfSender>(track, signaling_thread,
                                               provider);
}

DtmfSender::DtmfSender(AudioTrackInterface* track,
                       rtc::Thread* signaling_thread,
                       DtmfProviderInterface* provider)
    : track_(track), signaling_thread_(signaling_thread), provider_(provider) {
  // Without this signal provider_ would dangle once the provider is destroyed.
  if (provider_) {
    provider_->GetOnDestroyedSignal()->connect(
        this, &DtmfSender::HandleProviderGone);
  }
}

DtmfSender::~DtmfSender() {
  if (provider_)
    provider_->GetOnDestroyedSignal()->disconnect(this);
  // Queued messages point to this object, so they must go before it does.
  signaling_thread_->Clear(this);
}

void DtmfSender::SetObserver(ToneObserver* observer) {
  observer_ = observer;
}

void DtmfSender::ClearObserver() { observer_ = nullptr; }

bool DtmfSender::CanInsertDtmf() {
  if (!provider_)
    return false;
  return provider_->CanInsertDtmf(track_->GetId());
}

bool DtmfSender::InsertDtmf(const std::string& tones, int duration,
                            int inter_tone_gap) {
  // Both checks come before any change, so a refused call leaves the current tones playing.
  if (duration > kMaxDurationMs || duration < kMinDurationMs ||
      inter_tone_gap < kMinInterToneGapMs) {
    LOG(LS_ERROR) << "InsertDtmf is called with invalid duration or tones gap. "
                  << "The duration cannot be more than " << kMaxDurationMs
                  << "ms or less than " << kMinDurationMs << "ms. "
                  << "The gap between tones must be at least "
                  << kMinInterToneGapMs << "ms.";
    return false;
  }
  if (!CanInsertDtmf()) {
    LOG(LS_ERROR) << "InsertDtmf is called on DtmfSender that can't send DTMF.";
    return false;
  }
  tones_ = tones;
  duration_ = duration;
  inter_tone_gap_ = inter_tone_gap;
  // Whatever was still pending is replaced: start over at once.
  signaling_thread_->Clear(this, MSG_DO_INSERT_DTMF);
  signaling_thread_->Post(this, MSG_DO_INSERT_DTMF);
  return true;
}

void DtmfSender::OnMessage(rtc::Message* msg) {
  if (msg->message_id == MSG_DO_INSERT_DTMF)
    PlayNextTone();
}

void DtmfSender::PlayNextTone() {
  size_t first = tones_.find_first_of(kToneCharacters);
  int code = 0;
  // Nothing playable is left: no further message is posted, which ends the chain.
  if (first == std::string::npos) {
    tones_.clear();
    if (observer_)
      observer_->OnTonePlayed(std::string());
    return;
  }
  char tone = tones_[first];
  GetDtmfCode(tone, &code);

  int delay = kCommaDelayMs;
  // The comma never reaches the provider; it only adds its pause.
  if (code != -1) {
    if (!provider_) {
      LOG(LS_ERROR) << "The DtmfProvider has been destroyed.";
      return;
    }
    // On refusal the tone stays in tones_ and the observer is not told of it.
    if (!provider_->InsertDtmf(track_->GetId(), code, duration_)) {
      LOG(LS_ERROR) << "The DtmfProvider can no longer send DTMF.";
      return;
    }
    // The gap runs from the end of the tone: 100 ms plus a gap of 60 puts the next one 160 ms
    // later.
    delay = inter_tone_gap_ + duration_;
  }

  if (observer_)
    observer_->OnTonePlayed(tones_.substr(first, 1));

  // Characters before the tone that name no tone go with it.
  tones_.erase(0, first + 1);
  // Posted after the last tone too, so the empty string is reported only when that tone and its
  // gap are over.
  signaling_thread_->PostDelayed(delay, this, MSG_DO_INSERT_DTMF);
}

void DtmfSender::HandleProviderGone() {
  LOG(LS_INFO) << "The Dtmf provider is deleted. Clear the sending queue.";
  signaling_thread_->Clear(this);
  provider_ = nullptr;
}

}  // namespace webrtc
