#pragma once

// How the network state becomes FEC protection factors and an FEC group
// size: NACK alone, FEC alone, or NACK with FEC (FEC for key frames only
// at low round-trip times).

#include <stdint.h>

namespace webrtc {

enum VCMProtectionMethodType {
  kProtNack = 0,
  kProtFec = 1,
  kProtNackFec = 2,
  kProtNone = 3,
};

// The state handed to a method.
struct VCMProtectionParameters {
  VCMProtectionParameters();

  int64_t rtt;
  float lossPr;  // 0-1
  float bitRate;  // kbit/s
  float packetsPerFrame;
  float packetsPerFrameKey;
  float frameRate;
  float keyFrameSize;  // bytes
  uint8_t fecRateDelta;
  uint8_t fecRateKey;
  uint16_t codecWidth;
  uint16_t codecHeight;
  int numLayers;
};

class VCMProtectionMethod {
 public:
  VCMProtectionMethod();
  virtual ~VCMProtectionMethod();

  virtual bool UpdateParameters(const VCMProtectionParameters* parameters) = 0;

  VCMProtectionMethodType Type() const { return type_; }
  uint8_t RequiredPacketLossER() const { return effective_packet_loss_; }
  uint8_t RequiredProtectionFactorK() const { return protection_factor_k_; }
  uint8_t RequiredProtectionFactorD() const { return protection_factor_d_; }
  bool RequiredUepProtectionK() const { return use_uep_protection_k_; }
  bool RequiredUepProtectionD() const { return use_uep_protection_d_; }
  virtual int MaxFramesFec() const { return 1; }
  float fec_cost_correction() const { return corr_fec_cost_; }

 protected:
  uint8_t effective_packet_loss_;
  uint8_t protection_factor_k_;
  uint8_t protection_factor_d_;
  float scale_prot_key_;
  int32_t max_payload_size_;
  float corr_fec_cost_;
  bool use_uep_protection_k_;
  bool use_uep_protection_d_;
  VCMProtectionMethodType type_;
};

class VCMNackMethod : public VCMProtectionMethod {
 public:
  VCMNackMethod();
  bool UpdateParameters(const VCMProtectionParameters* parameters) override;
};

class VCMFecMethod : public VCMProtectionMethod {
 public:
  VCMFecMethod();
  bool UpdateParameters(const VCMProtectionParameters* parameters) override;

  // The FEC factors of the state, as a share of all packets.
  bool ProtectionFactor(const VCMProtectionParameters* parameters);
  // From a share of all packets to a share of media packets.
  void ConvertFecRate();
  // Kilobits per frame of the base layer.
  int BitsPerFrame(const VCMProtectionParameters* parameters) const;
};

class VCMNackFecMethod : public VCMFecMethod {
 public:
  VCMNackFecMethod(int64_t low_rtt_nack_threshold_ms,
                   int64_t high_rtt_nack_threshold_ms);
  bool UpdateParameters(const VCMProtectionParameters* parameters) override;
  int MaxFramesFec() const override { return max_frames_fec_; }

 private:
  bool BitRateTooLowForFec(const VCMProtectionParameters* parameters) const;

  const int64_t low_rtt_nack_threshold_ms_;
  // Kept beside the low threshold (-1 = none); no protection rule reads it yet.
  [[maybe_unused]] const int64_t high_rtt_nack_threshold_ms_;
  int max_frames_fec_;
};

}  // namespace webrtc
