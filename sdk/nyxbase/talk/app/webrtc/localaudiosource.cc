/*
 * Builds a live audio source whose options_ come from the caller's constraints. Create makes the
 * object and runs Initialize, which reads the optional list and then the mandatory one through
 * ApplyConstraints. That helper parses each value and looks its key up in kAudioConstraintKeys,
 * writing through a member pointer. Entries it can't match or parse change nothing.
 */
#include "talk/app/webrtc/localaudiosource.h"

#include <sstream>
#include <string>

namespace webrtc {

namespace {

struct AudioConstraintKey {
  const char* key;
  cricket::Settable<bool> cricket::AudioOptions::*option;
};

const AudioConstraintKey kAudioConstraintKeys[] = {
    {"googEchoCancellation", &cricket::AudioOptions::echo_cancellation},
    {"googEchoCancellation2", &cricket::AudioOptions::extended_filter_aec},
    {"googDAEchoCancellation", &cricket::AudioOptions::delay_agnostic_aec},
    {"googAutoGainControl", &cricket::AudioOptions::auto_gain_control},
    {"googAutoGainControl2", &cricket::AudioOptions::experimental_agc},
    {"googNoiseSuppression", &cricket::AudioOptions::noise_suppression},
    {"googNoiseSuppression2", &cricket::AudioOptions::experimental_ns},
    {"googHighpassFilter", &cricket::AudioOptions::highpass_filter},
    {"googTypingNoiseDetection", &cricket::AudioOptions::typing_detection},
    {"googAudioMirroring", &cricket::AudioOptions::stereo_swapping},
    {"audioDebugRecording", &cricket::AudioOptions::aec_dump},
};

void ApplyConstraints(const MediaConstraintsInterface::Constraints& list,
                      cricket::AudioOptions* options) {
  // Entries apply in list order, so the last readable value of a repeated key stays, unlike
  // FindFirst, which takes the first.
  for (const MediaConstraintsInterface::Constraint& constraint : list) {
    std::istringstream is(constraint.value);
    bool value = false;
    // With boolalpha only the words are read: "1" or "yes" fails here and leaves the option as it
    // was.
    if (!(is >> std::boolalpha >> value))
      continue;
    for (const AudioConstraintKey& entry : kAudioConstraintKeys) {
      if (constraint.key == entry.key)
        (options->*entry.option).Set(value);
    }
  }
}

}  // namespace

rtc::scoped_refptr<LocalAudioSource> LocalAudioSource::Create(
    const Options& /*options*/,
    const MediaConstraintsInterface* constraints) {
  rtc::scoped_refptr<LocalAudioSource> source(
      new rtc::RefCountedObject<LocalAudioSource>());
  source->Initialize(constraints);
  return source;
}

void LocalAudioSource::Initialize(
    const MediaConstraintsInterface* constraints) {
  if (constraints) {
    ApplyConstraints(constraints->GetOptional(), &options_);
    // Collected apart because SetAll copies just the options that are set: an optional "false"
    // gives way to a mandatory "true" but stays if there is none.
    cricket::AudioOptions mandatory;
    ApplyConstraints(constraints->GetMandatory(), &mandatory);
    options_.SetAll(mandatory);
  }
  state_ = kLive;
}

}  // namespace webrtc
