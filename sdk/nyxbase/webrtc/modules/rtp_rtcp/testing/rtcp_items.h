/*
 * Walks a compound RTCP parser from First through Next until it reports kRtcpItemNone and gathers
 * the results in a vector, so a test can check a whole datagram at once. ParseRtcpKinds runs the
 * same walk through ParseRtcpItems and keeps the kinds alone.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"

namespace webrtc {
namespace testing {

// Every item a compound parser hands out for |data|, with its content.
struct ParsedRtcpItem {
  RtcpItemKind kind;
  RtcpItem item;
};

inline std::vector<ParsedRtcpItem> ParseRtcpItems(const uint8_t* data,
                                                  size_t length,
                                                  bool reduced_size = true) {
  std::vector<ParsedRtcpItem> items;
  RtcpCompoundParser parser(data, length, reduced_size);
  // CurrentItem is read before Next moves the parser on. If First already answers kRtcpItemNone,
  // the vector stays empty.
  for (RtcpItemKind k = parser.First(); k != kRtcpItemNone; k = parser.Next())
    items.push_back(ParsedRtcpItem{k, parser.CurrentItem()});
  return items;
}

inline std::vector<RtcpItemKind> ParseRtcpKinds(const uint8_t* data,
                                                size_t length,
                                                bool reduced_size = true) {
  std::vector<RtcpItemKind> kinds;
  for (const ParsedRtcpItem& i : ParseRtcpItems(data, length, reduced_size))
    kinds.push_back(i.kind);
  return kinds;
}

}  // namespace testing
}  // namespace webrtc
