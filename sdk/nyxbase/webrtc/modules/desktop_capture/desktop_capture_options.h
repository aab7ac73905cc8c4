#pragma once

// How the desktop capturers go about their work: four one-byte flags in a
// fixed order.

namespace webrtc {

class DesktopCaptureOptions {
 public:
  // Magnifier off; layered windows captured; the third flag set; desktop
  // effects turned off while capturing.
  static DesktopCaptureOptions CreateDefault();

  DesktopCaptureOptions() = default;

  bool use_magnifier() const { return use_magnifier_; }
  void set_use_magnifier(bool value) { use_magnifier_ = value; }
  bool capture_layered_windows() const { return capture_layered_windows_; }
  void set_capture_layered_windows(bool value) {
    capture_layered_windows_ = value;
  }
  // Read by no capturer; kept for the record's layout.
  bool third_flag() const { return third_flag_; }
  void set_third_flag(bool value) { third_flag_ = value; }
  bool disable_composition() const { return disable_composition_; }
  void set_disable_composition(bool value) { disable_composition_ = value; }

 private:
  bool use_magnifier_ = false;
  bool capture_layered_windows_ = false;
  bool third_flag_ = false;
  bool disable_composition_ = false;
};

}  // namespace webrtc
