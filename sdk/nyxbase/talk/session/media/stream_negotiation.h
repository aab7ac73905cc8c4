#pragma once

// The send streams of an offered or answered content: random SSRCs that no
// current stream uses, "SIM" and "FID" groups, CNAMEs shared by a sync
// label, and SCTP stream ids. Streams already negotiated keep their SSRCs.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/streamparams.h"
#include "talk/session/media/media_session_options.h"

namespace cricket {

// Appends |count| random non-zero SSRCs that neither a current stream nor
// |ssrcs| holds yet.
void GenerateSsrcs(const StreamParamsVec& current_streams,
                   int count,
                   std::vector<uint32_t>* ssrcs);

// A stream id 0..1022 no current stream uses. False, with a warning, when
// there are 1024 or more current streams or every id is taken.
bool GenerateSctpSid(const StreamParamsVec& current_streams, uint32_t* sid);
bool GenerateSctpSids(const StreamParamsVec& current_streams,
                      std::vector<uint32_t>* sids);

// The CNAME of a current stream requested under |sync_label|, else a new
// random 16-character one no current stream has. False when the random
// source fails.
bool GenerateCname(const StreamParamsVec& current_streams,
                   const MediaSessionOptions::Streams& requests,
                   const std::string& sync_label,
                   std::string* cname);

// Adds the requested streams of |media_type| to |content| (or one id-less
// legacy stream when nothing at all is requested and |add_legacy_stream|);
// new streams are appended to |current_streams| so that later contents of
// the same description avoid their SSRCs. |with_rtx| pairs each SSRC with
// a retransmission SSRC.
bool AddStreamsToContent(MediaType media_type,
                         const MediaSessionOptions::Streams& requests,
                         bool with_rtx,
                         StreamParamsVec* current_streams,
                         MediaContentDescription* content,
                         bool add_legacy_stream);

}  // namespace cricket
