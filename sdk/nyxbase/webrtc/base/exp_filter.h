#pragma once

namespace rtc {

// Exponential smoothing of a series of samples:
//   filtered = alpha^exp * filtered + (1 - alpha^exp) * sample
// where |exp| lets a caller weigh a sample by the time it covers.
class ExpFilter {
 public:
  // Marks "no value yet" and "no maximum".
  static const float kValueUndefined;

  explicit ExpFilter(float alpha, float max = kValueUndefined);

  // Sets the smoothing factor and forgets the filtered value; the maximum
  // stays.
  void Reset(float alpha);

  // Feeds one sample and returns the new filtered value. The first sample
  // after a reset is taken as it is.
  float Apply(float exp, float sample);

  // The filtered value, kValueUndefined before the first sample.
  float filtered() const { return filtered_; }

  // Changes the smoothing factor and keeps the filtered value.
  void UpdateBase(float alpha);

 private:
  float alpha_;
  float filtered_;
  const float max_;
};

}  // namespace rtc
