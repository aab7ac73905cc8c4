#include "talk/session/media/stream_negotiation.h"

#include <algorithm>
#include <set>

#include "talk/session/media/mediasession.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {

const uint32_t kMaxSctpSid = 1023;
const size_t kMaxSctpStreams = 1024;
const size_t kCnameLength = 16;

bool HasSsrcInStreams(const StreamParamsVec& streams, uint32_t ssrc) {
  return GetStreamBySsrc(streams, ssrc) != nullptr;
}

bool HasCname(const StreamParamsVec& streams, const std::string& cname) {
  for (const StreamParams& stream : streams) {
    if (stream.cname == cname)
      return true;
  }
  return false;
}

// A stream negotiated earlier under this track id (group-less streams only:
// a grouped stream belongs to a conference and is not ours to reuse).
const StreamParams* FindCurrentStream(const StreamParamsVec& streams,
                                      const std::string& id) {
  for (const StreamParams& stream : streams) {
    if (stream.groupid.empty() && stream.id == id)
      return &stream;
  }
  return nullptr;
}

}  // namespace

void GenerateSsrcs(const StreamParamsVec& current_streams,
                   int count,
                   std::vector<uint32_t>* ssrcs) {
  for (int i = 0; i < count; ++i) {
    uint32_t candidate;
    do {
      candidate = rtc::CreateRandomNonZeroId();
    } while (HasSsrcInStreams(current_streams, candidate) ||
             std::find(ssrcs->begin(), ssrcs->end(), candidate) !=
                 ssrcs->end());
    ssrcs->push_back(candidate);
  }
}

bool GenerateSctpSid(const StreamParamsVec& current_streams, uint32_t* sid) {
  if (current_streams.size() >= kMaxSctpStreams) {
    LOG(LS_WARNING) << "Could not generate an SCTP SID: too many SCTP streams.";
    return false;
  }
  // 1023 streams can hold every id below 1023; drawing would never end.
  std::set<uint32_t> taken;
  for (const StreamParams& stream : current_streams) {
    for (uint32_t ssrc : stream.ssrcs) {
      if (ssrc < kMaxSctpSid)
        taken.insert(ssrc);
    }
  }
  if (taken.size() >= kMaxSctpSid) {
    LOG(LS_WARNING) << "Could not generate an SCTP SID: too many SCTP streams.";
    return false;
  }
  uint32_t candidate;
  do {
    candidate = rtc::CreateRandomNonZeroId() % kMaxSctpSid;
  } while (taken.count(candidate) != 0);
  *sid = candidate;
  return true;
}

bool GenerateSctpSids(const StreamParamsVec& current_streams,
                      std::vector<uint32_t>* sids) {
  uint32_t sid;
  if (!GenerateSctpSid(current_streams, &sid)) {
    LOG(LS_WARNING) << "Could not generated an SCTP SID.";
    return false;
  }
  sids->push_back(sid);
  return true;
}

bool GenerateCname(const StreamParamsVec& current_streams,
                   const MediaSessionOptions::Streams& requests,
                   const std::string& sync_label,
                   std::string* cname) {
  for (const MediaSessionOptions::Stream& request : requests) {
    if (request.sync_label != sync_label)
      continue;
    const StreamParams* current = FindCurrentStream(current_streams, request.id);
    if (current) {
      *cname = current->cname;
      return true;
    }
  }
  std::string candidate;
  do {
    if (!rtc::CreateRandomString(kCnameLength, &candidate))
      return false;
  } while (HasCname(current_streams, candidate));
  *cname = candidate;
  return true;
}

bool AddStreamsToContent(MediaType media_type,
                         const MediaSessionOptions::Streams& requests,
                         bool with_rtx,
                         StreamParamsVec* current_streams,
                         MediaContentDescription* content,
                         bool add_legacy_stream) {
  const bool sctp = IsSctpProtocol(content);
  if (requests.empty() && add_legacy_stream) {
    std::vector<uint32_t> ssrcs;
    if (sctp) {
      // Without an id a legacy SCTP stream would be one in name only.
      if (!GenerateSctpSids(*current_streams, &ssrcs))
        return false;
    } else {
      GenerateSsrcs(*current_streams, with_rtx ? 2 : 1, &ssrcs);
    }
    StreamParams legacy = StreamParams::CreateLegacy(ssrcs[0]);
    if (with_rtx && !sctp) {
      legacy.AddFidSsrc(ssrcs[0], ssrcs[1]);
      content->set_multistream(true);
    }
    content->AddStream(std::move(legacy));
    return true;
  }

  for (const MediaSessionOptions::Stream& request : requests) {
    if (request.type != media_type)
      continue;
    const StreamParams* current = FindCurrentStream(*current_streams, request.id);
    if (current) {
      content->AddStream(*current);
      continue;
    }
    std::string cname;
    if (!GenerateCname(*current_streams, requests, request.sync_label, &cname))
      return false;

    std::vector<uint32_t> ssrcs;
    if (sctp)
      GenerateSctpSids(*current_streams, &ssrcs);
    else
      GenerateSsrcs(*current_streams, request.num_sim_layers, &ssrcs);
    StreamParams stream;
    stream.id = request.id;
    stream.ssrcs = ssrcs;
    if (request.num_sim_layers > 1)
      stream.ssrc_groups.push_back(SsrcGroup(kSimSsrcGroupSemantics, ssrcs));
    if (with_rtx) {
      // The primaries are not current streams yet: keep the partners apart
      // from them too.
      std::vector<uint32_t> drawn = ssrcs;
      GenerateSsrcs(*current_streams, static_cast<int>(ssrcs.size()), &drawn);
      for (size_t i = 0; i < ssrcs.size(); ++i)
        stream.AddFidSsrc(ssrcs[i], drawn[ssrcs.size() + i]);
      content->set_multistream(true);
    }
    stream.cname = cname;
    stream.sync_label = request.sync_label;
    current_streams->push_back(stream);
    content->AddStream(std::move(stream));
  }
  return true;
}

}  // namespace cricket
