#pragma once

namespace webrtc {

class VoiceEngine;

namespace voe {

// The engine built by a replacement library lying beside our own library,
// or null. Builds without NYX_ENABLE_VOE_TEST_LIBRARY never look for one:
// code planted beside the SDK would otherwise take over all call audio.
VoiceEngine* LoadReplacementVoiceEngine();

}  // namespace voe
}  // namespace webrtc
