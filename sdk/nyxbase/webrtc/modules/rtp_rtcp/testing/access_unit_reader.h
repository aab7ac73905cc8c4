#pragma once

// Cuts an encoded clip into the frames an encoder would hand to the RTP
// sender: H.264 and H.265 Annex B byte streams into access units with a
// fragmentation header (one entry per NAL unit, start codes left out), IVF
// files (VP8) into frames.
//
//   AccessUnitReader reader(kRtpVideoH264);
//   ASSERT_TRUE(reader.Open(path));
//   for (const AccessUnit& au : reader.units()) ...

#include <stddef.h>
#include <stdint.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {
namespace testing {

struct AccessUnit {
  std::vector<uint8_t> data;  // Annex B for H.264/H.265, the frame for VP8
  std::vector<size_t> nalu_offsets;  // H.264/H.265: at each header byte
  std::vector<size_t> nalu_lengths;
  bool key = false;

  // A fragmentation header over |data| (one entry per NAL unit).
  std::unique_ptr<RTPFragmentationHeader> Fragmentation() const {
    std::unique_ptr<RTPFragmentationHeader> f(new RTPFragmentationHeader);
    f->VerifyAndAllocateFragmentationHeader(nalu_offsets.size());
    f->fragmentationVectorSize = static_cast<uint16_t>(nalu_offsets.size());
    for (size_t i = 0; i < nalu_offsets.size(); ++i) {
      f->fragmentationOffset[i] = nalu_offsets[i];
      f->fragmentationLength[i] = nalu_lengths[i];
    }
    return f;
  }
};

// The NAL units of an Annex B stream, without their start codes (and
// without the zero bytes that pad before a start code).
inline std::vector<std::vector<uint8_t>> SplitAnnexB(
    const std::vector<uint8_t>& s) {
  std::vector<std::pair<size_t, size_t>> starts;  // (code start, unit start)
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      starts.emplace_back(i, i + 3);
      i += 2;
    }
  }
  std::vector<std::vector<uint8_t>> units;
  for (size_t k = 0; k < starts.size(); ++k) {
    size_t end = k + 1 < starts.size() ? starts[k + 1].first : s.size();
    while (end > starts[k].second && s[end - 1] == 0)
      --end;
    units.emplace_back(s.begin() + starts[k].second, s.begin() + end);
  }
  return units;
}

class AccessUnitReader {
 public:
  explicit AccessUnitReader(RtpVideoCodecTypes codec) : codec_(codec) {}

  bool Open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
      return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    units_.clear();
    if (codec_ == kRtpVideoVp8)
      return ReadIvf(bytes);
    for (const std::vector<uint8_t>& nalu : SplitAnnexB(bytes)) {
      if (nalu.empty())
        continue;
      if (units_.empty() || StartsAccessUnit(nalu))
        units_.emplace_back();
      AccessUnit& au = units_.back();
      static const uint8_t kStart[] = {0, 0, 0, 1};
      au.data.insert(au.data.end(), kStart, kStart + 4);
      au.nalu_offsets.push_back(au.data.size());
      au.nalu_lengths.push_back(nalu.size());
      au.data.insert(au.data.end(), nalu.begin(), nalu.end());
      au.key = au.key || IsKey(nalu);
      last_was_vcl_ = IsVcl(nalu);
    }
    return !units_.empty();
  }

  const std::vector<AccessUnit>& units() const { return units_; }

  // Every NAL unit of the clip in order (H.264/H.265).
  std::vector<std::vector<uint8_t>> AllNalUnits() const {
    std::vector<std::vector<uint8_t>> out;
    for (const AccessUnit& au : units_) {
      for (size_t i = 0; i < au.nalu_offsets.size(); ++i)
        out.emplace_back(au.data.begin() + au.nalu_offsets[i],
                         au.data.begin() + au.nalu_offsets[i] +
                             au.nalu_lengths[i]);
    }
    return out;
  }

  // The first SPS's body after its NAL header.
  std::vector<uint8_t> FirstSpsBody() const {
    const size_t header = codec_ == kRtpVideoH264 ? 1 : 2;
    for (const std::vector<uint8_t>& n : AllNalUnits()) {
      if (Type(n) == (codec_ == kRtpVideoH264 ? 7 : 33) && n.size() > header)
        return std::vector<uint8_t>(n.begin() + header, n.end());
    }
    return {};
  }

 private:
  int Type(const std::vector<uint8_t>& n) const {
    return codec_ == kRtpVideoH264 ? (n[0] & 0x1F) : ((n[0] >> 1) & 0x3F);
  }
  bool IsVcl(const std::vector<uint8_t>& n) const {
    const int t = Type(n);
    return codec_ == kRtpVideoH264 ? (t >= 1 && t <= 5) : (t < 32);
  }
  bool IsKey(const std::vector<uint8_t>& n) const {
    const int t = Type(n);
    return codec_ == kRtpVideoH264 ? t == 5 : (t >= 16 && t <= 21);
  }
  // A parameter set, SEI or delimiter after a picture, or the first slice
  // of a picture, opens an access unit.
  bool StartsAccessUnit(const std::vector<uint8_t>& n) const {
    const int t = Type(n);
    if (IsVcl(n)) {
      // first_mb_in_slice == 0 (H.264: ue(v) "1") or
      // first_slice_segment_in_pic_flag (H.265).
      const size_t at = codec_ == kRtpVideoH264 ? 1 : 2;
      return last_was_vcl_ && n.size() > at && (n[at] & 0x80);
    }
    const bool opener = codec_ == kRtpVideoH264
                            ? (t == 6 || t == 7 || t == 8 || t == 9)
                            : (t == 32 || t == 33 || t == 34 || t == 35 ||
                               t == 39);
    return opener && last_was_vcl_;
  }

  bool ReadIvf(const std::vector<uint8_t>& b) {
    if (b.size() < 32 || b[0] != 'D' || b[1] != 'K' || b[2] != 'I' ||
        b[3] != 'F')
      return false;
    const size_t header = b[6] | (b[7] << 8);
    size_t pos = header;
    while (pos + 12 <= b.size()) {
      const size_t size = b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) |
                          (static_cast<size_t>(b[pos + 3]) << 24);
      pos += 12;
      if (size > b.size() - pos)
        return false;
      AccessUnit au;
      au.data.assign(b.begin() + pos, b.begin() + pos + size);
      au.key = size > 0 && (b[pos] & 0x01) == 0;
      units_.push_back(std::move(au));
      pos += size;
    }
    return !units_.empty();
  }

  const RtpVideoCodecTypes codec_;
  std::vector<AccessUnit> units_;
  bool last_was_vcl_ = false;
};

}  // namespace testing
}  // namespace webrtc
