#pragma once

// One media stream of a content: its identifiers, SSRCs and SSRC groups
// ("FID" retransmission pairs, "SIM" simulcast layers).

#include <stdint.h>

#include <string>
#include <vector>

namespace cricket {

extern const char kFidSsrcGroupSemantics[];
extern const char kSimSsrcGroupSemantics[];

struct SsrcGroup {
  SsrcGroup(const std::string& usage, const std::vector<uint32_t>& ssrcs)
      : semantics(usage), ssrcs(ssrcs) {}

  bool operator==(const SsrcGroup& other) const {
    return semantics == other.semantics && ssrcs == other.ssrcs;
  }
  bool operator!=(const SsrcGroup& other) const { return !(*this == other); }

  bool has_semantics(const std::string& semantics) const;

  // "{semantics:FID;ssrcs:[1,2]}".
  std::string ToString() const;

  std::string semantics;
  std::vector<uint32_t> ssrcs;
};

struct StreamParams {
  StreamParams() : payload(0) {}

  static StreamParams CreateLegacy(uint32_t ssrc) {
    StreamParams stream;
    stream.ssrcs.push_back(ssrc);
    return stream;
  }

  bool operator==(const StreamParams& other) const;
  bool operator!=(const StreamParams& other) const { return !(*this == other); }

  uint32_t first_ssrc() const { return ssrcs.empty() ? 0 : ssrcs[0]; }
  bool has_ssrcs() const { return !ssrcs.empty(); }
  bool has_ssrc(uint32_t ssrc) const;
  void add_ssrc(uint32_t ssrc) { ssrcs.push_back(ssrc); }
  bool has_ssrc_groups() const { return !ssrc_groups.empty(); }
  bool has_ssrc_group(const std::string& semantics) const {
    return get_ssrc_group(semantics) != nullptr;
  }
  // The first group of exactly these semantics with at least one SSRC.
  const SsrcGroup* get_ssrc_group(const std::string& semantics) const;

  // False, and nothing changes, when the primary SSRC is not ours.
  bool AddSecondarySsrc(const std::string& semantics,
                        uint32_t primary_ssrc,
                        uint32_t secondary_ssrc);
  bool GetSecondarySsrc(const std::string& semantics,
                        uint32_t primary_ssrc,
                        uint32_t* secondary_ssrc) const;

  bool AddFidSsrc(uint32_t primary_ssrc, uint32_t fid_ssrc) {
    return AddSecondarySsrc(kFidSsrcGroupSemantics, primary_ssrc, fid_ssrc);
  }
  bool GetFidSsrc(uint32_t primary_ssrc, uint32_t* fid_ssrc) const {
    return GetSecondarySsrc(kFidSsrcGroupSemantics, primary_ssrc, fid_ssrc);
  }
  // Appends the "FID" partner of each primary that has one.
  void GetFidSsrcs(const std::vector<uint32_t>& primary_ssrcs,
                   std::vector<uint32_t>* fid_ssrcs) const;
  // The "SIM" group's SSRCs, else first_ssrc().
  void GetPrimarySsrcs(std::vector<uint32_t>* ssrcs) const;

  std::string ToString() const;

  std::string groupid;
  std::string id;
  std::vector<uint32_t> ssrcs;
  std::vector<SsrcGroup> ssrc_groups;
  std::string type;
  std::string display;
  std::string cname;
  std::string sync_label;
  // Video payload type this stream is sent with; 0 when unset.
  int32_t payload;
};

typedef std::vector<StreamParams> StreamParamsVec;

// "ssrcs:[1,2]".
std::string SsrcsToString(const std::vector<uint32_t>& ssrcs);

// The first stream holding |ssrc|, copied into |stream_out| when given.
bool GetStreamBySsrc(const StreamParamsVec& streams,
                     uint32_t ssrc,
                     StreamParams* stream_out);
const StreamParams* GetStreamBySsrc(const StreamParamsVec& streams,
                                    uint32_t ssrc);
// Removes every stream holding |ssrc|; answers whether one went.
bool RemoveStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc);

}  // namespace cricket
