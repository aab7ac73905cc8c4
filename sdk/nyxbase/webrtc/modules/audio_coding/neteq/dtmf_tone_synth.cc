/*
 * Synthesises DTMF keys as the sum of two fixed-point sine oscillators, one for the keypad row and
 * one for the column. Init picks coefficients, start values and gain from tables built on first
 * use; Generate then runs y[n] = 2 cos(w) y[n-1] - y[n-2] for each tone. The history carries over
 * between Generate calls, so consecutive blocks join without a phase jump. Generate fails until
 * Init has succeeded, and again after Reset.
 */
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_synth.h"

#include <math.h>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"

namespace webrtc {

namespace {

const double kLowFrequencies[4] = {697, 770, 852, 941};
const double kHighFrequencies[4] = {1209, 1336, 1477, 1633};
const int kTableRates[4] = {8000, 16000, 32000, 48000};

// Row and column of each event on the keypad: 0-9, *, #, A-D.
const int kEventRow[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
// Event 5 has row 1 and column 1, hence 770 Hz plus 1336 Hz.
const int kEventColumn[16] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 2, 3, 3, 3, 3};

struct Oscillator {
  int16_t coefficient;  // round(2 cos(w) 2^14)
  int16_t start;  // round(sin(w) 2^14)
};

// Coefficient tables per rate, built once by the formulas.
struct Tables {
  Oscillator low[4][4];
  Oscillator high[4][4];
  int16_t amplitude[37];

  Tables() {
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) {
        low[r][k] = Make(kLowFrequencies[k], kTableRates[r]);
        high[r][k] = Make(kHighFrequencies[k], kTableRates[r]);
      }
    }
    for (int a = 0; a <= 36; ++a)
      amplitude[a] = static_cast<int16_t>(lround(16141.0 * pow(10.0, -a / 20.0)));
  }
  static Oscillator Make(double frequency, int rate) {
    const double w = 2 * M_PI * frequency / rate;
    // The largest coefficient, for 697 Hz at 48 kHz, is about 32632 and just fits int16_t.
    return {static_cast<int16_t>(lround(2 * cos(w) * 16384)),
            static_cast<int16_t>(lround(sin(w) * 16384))};
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

DtmfToneSynth::DtmfToneSynth()
    : initialized_(false), coeff1_(0), coeff2_(0), amplitude_(0),
      sample_history1_{0, 0}, sample_history2_{0, 0} {}

DtmfToneSynth::~DtmfToneSynth() = default;

int DtmfToneSynth::Init(int fs, int event, int attenuation) {
  // Cleared first, so that after a rejected event or attenuation Generate fails instead of
  // continuing the previous tone.
  initialized_ = false;
  int rate_index;
  switch (fs) {
    case 8000:
      rate_index = 0;
      break;
    case 16000:
      rate_index = 1;
      break;
    case 32000:
      rate_index = 2;
      break;
    case 48000:
      rate_index = 3;
      break;
    default:
      rate_index = 1;
      break;
  }
  if (event < 0 || event > 15 || attenuation < 0 || attenuation > 36)
    return -2;
  const Tables& t = GetTables();
  const Oscillator& low = t.low[rate_index][kEventRow[event]];
  const Oscillator& high = t.high[rate_index][kEventColumn[event]];
  coeff1_ = low.coefficient;
  coeff2_ = high.coefficient;
  // Slot 0 holds y[-2] = sin(w) and slot 1 holds y[-1] = 0, so the first output is -sin(w): -8528
  // for 697 Hz at 8 kHz.
  sample_history1_[0] = low.start;
  sample_history1_[1] = 0;
  sample_history2_[0] = high.start;
  sample_history2_[1] = 0;
  amplitude_ = t.amplitude[attenuation];
  initialized_ = true;
  return 0;
}

void DtmfToneSynth::Reset() {
  initialized_ = false;
}

int DtmfToneSynth::Generate(int num_samples, ChannelVectors* output) {
  if (!initialized_)
    return -1;
  if (num_samples < 0 || !output)
    return -2;
  const size_t n = static_cast<size_t>(num_samples);
  output->Zeros(n);
  SampleVector& channel0 = (*output)[0];
  for (size_t i = 0; i < n; ++i) {
    const int16_t low = static_cast<int16_t>(
        ((coeff1_ * sample_history1_[1] + 8192) >> 14) - sample_history1_[0]);
    const int16_t high = static_cast<int16_t>(
        ((coeff2_ * sample_history2_[1] + 8192) >> 14) - sample_history2_[0]);
    sample_history1_[0] = sample_history1_[1];
    sample_history1_[1] = low;
    sample_history2_[0] = sample_history2_[1];
    sample_history2_[1] = high;
    // The row tone 3 dB (23171 / 32768) below the column tone.
    const int32_t mix = (23171 * low + high * 32768 + 16384) >> 15;
    // The mix peaks near 1.707 x 16384 = 27970, so even the top gain of 16141 keeps the product
    // within 32 bits and the sample within 16.
    channel0[i] = static_cast<int16_t>((mix * amplitude_ + 8192) >> 14);
  }
  for (size_t c = 1; c < output->Channels(); ++c)
    output->CopyChannel(0, c);
  return num_samples;
}

}  // namespace webrtc
