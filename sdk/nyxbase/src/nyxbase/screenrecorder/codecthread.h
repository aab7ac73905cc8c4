#pragma once

// What the recorder's encoder and decoder share: the media stack's codec
// type of a codec value, and the start and stop of the thread each codes
// on.

#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/base/thread.h"
#include "webrtc/common_types.h"

namespace rtcimp {

// Raw I420 pictures: neither side codes them.
const int32_t kCodecRawI420 = 4;

// The media stack's codec type of a codec value; 8 (unknown) outside the
// known values.
webrtc::VideoCodecType MediaCodecType(int32_t codec);

// Sets |running| and runs |runnable| on a new thread named |name|.
void StartCodecThread(const char* name,
                      rtc::Runnable* runnable,
                      std::atomic<bool>* running,
                      std::unique_ptr<rtc::Thread>* thread);
// Clears |running| and joins and frees the thread, if there is one.
void StopCodecThread(std::atomic<bool>* running,
                     std::unique_ptr<rtc::Thread>* thread);

}  // namespace rtcimp
