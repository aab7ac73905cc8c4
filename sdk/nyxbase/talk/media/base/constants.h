#pragma once

// Names shared by the engines, channels and the SDP layer: codec names,
// format parameters and feedback types, written exactly as on the wire.

namespace cricket {

extern const char kRtxCodecName[];
extern const char kRedCodecName[];
extern const char kUlpfecCodecName[];
extern const char kCodecParamAssociatedPayloadType[];

extern const char kRtcpFbParamNack[];
extern const char kRtcpFbNackParamPli[];
extern const char kRtcpFbParamRemb[];
extern const char kRtcpFbParamCcm[];
extern const char kRtcpFbCcmParamFir[];

extern const char kCodecParamMinBitrate[];
extern const char kCodecParamMaxBitrate[];
extern const char kCodecParamStartBitrate[];
extern const char kCodecParamMaxQuantization[];
extern const char kCodecParamPort[];

extern const char kOpusCodecName[];
extern const char kIsacCodecName[];
extern const char kL16CodecName[];
extern const char kG722CodecName[];
extern const char kIlbcCodecName[];
extern const char kPcmuCodecName[];
extern const char kPcmaCodecName[];
extern const char kCnCodecName[];
extern const char kDtmfCodecName[];

extern const char kCodecParamPTime[];
extern const char kCodecParamMaxPTime[];
extern const char kCodecParamMinPTime[];
extern const char kCodecParamSPropStereo[];
extern const char kCodecParamStereo[];
extern const char kCodecParamUseInbandFec[];
extern const char kCodecParamUseDtx[];
extern const char kCodecParamMaxAverageBitrate[];
extern const char kCodecParamMaxPlaybackRate[];

extern const char kVp8CodecName[];
extern const char kVp9CodecName[];
extern const char kH264CodecName[];
extern const char kH265CodecName[];

extern const char kGoogleRtpDataCodecName[];
extern const char kGoogleSctpDataCodecName[];

// Send limit of RTP data channels, and the bandwidth a data content offers.
const int kDataMaxBandwidth = 30720;  // bit/s

}  // namespace cricket
