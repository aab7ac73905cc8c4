#include "webrtc/common_audio/resampler/include/push_resampler.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <numeric>

namespace webrtc {
namespace {

// Zero crossings of the sinc on each side of the interpolated point at unit
// bandwidth, and the Kaiser window's shape: together about 75 dB of stop-band
// attenuation, which is below what 16-bit audio resolves in practice.
constexpr int kHalfZeroCrossings = 16;
constexpr double kKaiserBeta = 7.5;
// The pass band ends this fraction of the way to the lower Nyquist
// frequency; the rest is the transition band.
constexpr double kBandwidth = 0.92;
constexpr int kMinRateHz = 100;
constexpr int kMaxRateHz = 192000;

// Modified Bessel function of the first kind, order 0.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-12)
      break;
  }
  return sum;
}

int16_t SaturateToInt16(float v) {
  const float r = v >= 0 ? v + 0.5f : v - 0.5f;
  if (r >= 32767.f)
    return 32767;
  if (r <= -32768.f)
    return -32768;
  return static_cast<int16_t>(r);
}

template <typename T>
T FromFloat(float v);
template <>
int16_t FromFloat<int16_t>(float v) {
  return SaturateToInt16(v);
}
template <>
float FromFloat<float>(float v) {
  return v;
}

}  // namespace

template <typename T>
PushResampler<T>::PushResampler() {}

template <typename T>
PushResampler<T>::~PushResampler() {}

template <typename T>
int PushResampler<T>::InitializeIfNeeded(int src_sample_rate_hz,
                                         int dst_sample_rate_hz,
                                         int num_channels) {
  if (src_sample_rate_hz == src_rate_hz_ &&
      dst_sample_rate_hz == dst_rate_hz_ && num_channels == num_channels_) {
    return 0;
  }
  if (src_sample_rate_hz < kMinRateHz || src_sample_rate_hz > kMaxRateHz ||
      dst_sample_rate_hz < kMinRateHz || dst_sample_rate_hz > kMaxRateHz ||
      num_channels < 1 || num_channels > 2) {
    return -1;
  }
  src_rate_hz_ = src_sample_rate_hz;
  dst_rate_hz_ = dst_sample_rate_hz;
  num_channels_ = num_channels;
  src_frames_ = static_cast<size_t>(src_sample_rate_hz / 100);
  dst_frames_ = static_cast<size_t>(dst_sample_rate_hz / 100);
  const size_t g = std::gcd(src_frames_, dst_frames_);
  up_ = dst_frames_ / g;
  down_ = src_frames_ / g;
  BuildFilter();
  return 0;
}

template <typename T>
void PushResampler<T>::BuildFilter() {
  filter_.clear();
  history_.clear();
  taps_ = 0;
  if (src_frames_ == dst_frames_)
    return;
  // Below unity the sinc widens by the ratio so that it cuts at the output's
  // Nyquist frequency instead of the input's.
  const double scale =
      std::min(1.0, static_cast<double>(up_) / static_cast<double>(down_));
  const int half = static_cast<int>(ceil(kHalfZeroCrossings / scale));
  taps_ = static_cast<size_t>(2 * half);
  const double cutoff = kBandwidth * scale;
  const double i0_beta = BesselI0(kKaiserBeta);
  filter_.resize(up_ * taps_);
  for (size_t p = 0; p < up_; ++p) {
    // Tap m weighs the input sample that lies |half - 1 - m + p / up|
    // source samples before the interpolated point.
    double sum = 0;
    for (size_t m = 0; m < taps_; ++m) {
      const double tau = static_cast<double>(p) / up_ + half - 1 -
                         static_cast<double>(m);
      double h = 0;
      if (fabs(tau) < half) {
        const double x = tau * cutoff;
        const double sinc = x == 0 ? 1.0 : sin(M_PI * x) / (M_PI * x);
        const double w = tau / half;
        h = cutoff * sinc * BesselI0(kKaiserBeta * sqrt(1 - w * w)) / i0_beta;
      }
      filter_[p * taps_ + m] = static_cast<float>(h);
      sum += h;
    }
    // Unity gain at 0 Hz for every phase, so that a constant stays constant.
    if (sum != 0) {
      for (size_t m = 0; m < taps_; ++m)
        filter_[p * taps_ + m] = static_cast<float>(filter_[p * taps_ + m] / sum);
    }
  }
  history_.assign(num_channels_,
                  std::vector<float>(taps_ - 1 + src_frames_, 0.f));
}

template <typename T>
int PushResampler<T>::Resample(const T* src,
                               size_t src_length,
                               T* dst,
                               size_t dst_capacity) {
  if (num_channels_ == 0 || src == nullptr || dst == nullptr)
    return -1;
  const size_t channels = static_cast<size_t>(num_channels_);
  if (src_length != src_frames_ * channels)
    return -1;
  const size_t dst_length = dst_frames_ * channels;
  if (dst_capacity < dst_length)
    return -1;
  if (src_frames_ == dst_frames_) {
    memcpy(dst, src, src_length * sizeof(T));
    return static_cast<int>(src_length);
  }
  const size_t keep = taps_ - 1;
  for (size_t c = 0; c < channels; ++c) {
    std::vector<float>& buf = history_[c];
    for (size_t i = 0; i < src_frames_; ++i)
      buf[keep + i] = static_cast<float>(src[i * channels + c]);
    // Output j interpolates at source position j * down / up; its integer
    // part picks the window of input, its fraction the filter phase.
    size_t whole = 0, phase = 0;
    for (size_t j = 0; j < dst_frames_; ++j) {
      const float* x = &buf[whole];
      const float* h = &filter_[phase * taps_];
      float acc = 0.f;
      for (size_t m = 0; m < taps_; ++m)
        acc += x[m] * h[m];
      dst[j * channels + c] = FromFloat<T>(acc);
      phase += down_;
      whole += phase / up_;
      phase %= up_;
    }
    // The last samples of this block are the history of the next.
    memmove(buf.data(), buf.data() + src_frames_, keep * sizeof(float));
  }
  return static_cast<int>(dst_length);
}

template <typename T>
int PushResampler<T>::InputDelaySamples() const {
  return static_cast<int>(taps_ / 2);
}

template class PushResampler<int16_t>;
template class PushResampler<float>;

}  // namespace webrtc
