/*
 * Implements lookups, edits and text forms for streams and their SSRC groups. A stream's flat SSRC
 * list says which SSRCs it owns, while its groups say how they relate; AddSecondarySsrc updates
 * both together. The group lookups compare semantics exactly, and the stream lookups scan the
 * vector linearly, with the first match winning. The pointers handed out refer into the caller's
 * containers, so they last only until those change.
 */
#include "talk/media/base/streamparams.h"

#include <algorithm>
#include <sstream>

namespace cricket {

const char kFidSsrcGroupSemantics[] = "FID";
const char kSimSsrcGroupSemantics[] = "SIM";

std::string SsrcsToString(const std::vector<uint32_t>& ssrcs) {
  std::ostringstream os;
  os << "ssrcs:[";
  for (size_t i = 0; i < ssrcs.size(); ++i) {
    if (i)
      os << ",";
    os << ssrcs[i];
  }
  os << "]";
  return os.str();
}

// A group with no SSRCs never matches, which makes get_ssrc_group() pass over it and
// GetPrimarySsrcs() fall back to the first SSRC.
bool SsrcGroup::has_semantics(const std::string& semantics_in) const {
  return semantics == semantics_in && !ssrcs.empty();
}

std::string SsrcGroup::ToString() const {
  std::ostringstream os;
  os << "{semantics:" << semantics << ";" << SsrcsToString(ssrcs) << "}";
  return os.str();
}

// SSRCs and groups are compared in order, so [1,2] and [2,1] differ.
bool StreamParams::operator==(const StreamParams& other) const {
  return groupid == other.groupid && id == other.id &&
         ssrcs == other.ssrcs && ssrc_groups == other.ssrc_groups &&
         type == other.type && display == other.display &&
         cname == other.cname && sync_label == other.sync_label &&
         payload == other.payload;
}

bool StreamParams::has_ssrc(uint32_t ssrc) const {
  return std::find(ssrcs.begin(), ssrcs.end(), ssrc) != ssrcs.end();
}

const SsrcGroup* StreamParams::get_ssrc_group(
    const std::string& semantics) const {
  for (const SsrcGroup& group : ssrc_groups) {
    if (group.has_semantics(semantics))
      return &group;
  }
  return nullptr;
}

// With ssrcs [1], adding "FID" 1, 2 leaves ssrcs [1,2] and appends a new group FID [1,2]; an
// existing group is not extended.
bool StreamParams::AddSecondarySsrc(const std::string& semantics,
                                    uint32_t primary_ssrc,
                                    uint32_t secondary_ssrc) {
  if (!has_ssrc(primary_ssrc))
    return false;
  ssrcs.push_back(secondary_ssrc);
  std::vector<uint32_t> group_ssrcs;
  group_ssrcs.push_back(primary_ssrc);
  group_ssrcs.push_back(secondary_ssrc);
  ssrc_groups.push_back(SsrcGroup(semantics, group_ssrcs));
  return true;
}

bool StreamParams::GetSecondarySsrc(const std::string& semantics,
                                    uint32_t primary_ssrc,
                                    uint32_t* secondary_ssrc) const {
  // The primary must come first in the group: in FID [1,2], asking for 1 gives 2, but asking for 2
  // finds nothing. The size test comes before the indexing.
  for (const SsrcGroup& group : ssrc_groups) {
    if (group.semantics == semantics && group.ssrcs.size() >= 2 &&
        group.ssrcs[0] == primary_ssrc) {
      *secondary_ssrc = group.ssrcs[1];
      return true;
    }
  }
  return false;
}

// Primaries without a partner leave no gap, so the output can be shorter than the input and
// positions need not line up.
void StreamParams::GetFidSsrcs(const std::vector<uint32_t>& primary_ssrcs,
                               std::vector<uint32_t>* fid_ssrcs) const {
  for (uint32_t primary : primary_ssrcs) {
    uint32_t fid = 0;
    if (GetFidSsrc(primary, &fid))
      fid_ssrcs->push_back(fid);
  }
}

void StreamParams::GetPrimarySsrcs(std::vector<uint32_t>* out) const {
  const SsrcGroup* sim_group = get_ssrc_group(kSimSsrcGroupSemantics);
  // Without a usable "SIM" group exactly one entry is added, which is 0 for a stream that has no
  // SSRCs.
  if (!sim_group) {
    out->push_back(first_ssrc());
  } else {
    out->insert(out->end(), sim_group->ssrcs.begin(), sim_group->ssrcs.end());
  }
}

std::string StreamParams::ToString() const {
  std::ostringstream os;
  os << "{";
  if (!groupid.empty())
    os << "groupid:" << groupid << ";";
  if (!id.empty())
    os << "id:" << id << ";";
  os << SsrcsToString(ssrcs) << ";";
  os << "ssrc_groups:";
  for (size_t i = 0; i < ssrc_groups.size(); ++i) {
    if (i)
      os << ",";
    os << ssrc_groups[i].ToString();
  }
  os << ";";
  if (!type.empty())
    os << "type:" << type << ";";
  if (!display.empty())
    os << "display:" << display << ";";
  if (!cname.empty())
    os << "cname:" << cname << ";";
  // No separators behind these two: the text other tools already read.
  if (!sync_label.empty())
    os << "sync_label:" << sync_label;
  // Only 0 counts as unset; a negative payload is printed.
  if (payload != 0)
    os << "payload:" << payload;
  os << "}";
  return os.str();
}

const StreamParams* GetStreamBySsrc(const StreamParamsVec& streams,
                                    uint32_t ssrc) {
  for (const StreamParams& stream : streams) {
    if (stream.has_ssrc(ssrc))
      return &stream;
  }
  return nullptr;
}

bool GetStreamBySsrc(const StreamParamsVec& streams,
                     uint32_t ssrc,
                     StreamParams* stream_out) {
  // On a miss |stream_out| keeps its old content.
  const StreamParams* found = GetStreamBySsrc(streams, ssrc);
  if (!found)
    return false;
  if (stream_out)
    *stream_out = *found;
  return true;
}

bool RemoveStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc) {
  size_t before = streams->size();
  // remove_if moves the kept streams forward in their order, and erase cuts off the tail. Without
  // the erase the size would not change and the answer would be false.
  streams->erase(std::remove_if(streams->begin(), streams->end(),
                                [ssrc](const StreamParams& stream) {
                                  return stream.has_ssrc(ssrc);
                                }),
                 streams->end());
  return streams->size() != before;
}

}  // namespace cricket
