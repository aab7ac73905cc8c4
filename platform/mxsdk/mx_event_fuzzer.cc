// Event lines of the network backend into the library's blocks and the
// callbacks that read them: nothing a service sends may read or write
// outside a block, and a bad line is dropped.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mxsdk/mx_call.h"
#include "mxsdk/net_events.h"

namespace {

// Volatile makes the stores observable, so the compiler cannot discard the reads in Touch and Text
// whose results are otherwise unused.
volatile size_t g_sink;

// Reads every byte of a block the way a careless callback would.
template <typename T>
void Touch(const T* block, int count = 1) {
  if (!block)
    return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
  size_t sum = 0;
  // The count comes from the event, so a negative one is taken as zero; cast directly, -1 would
  // become a huge size. Three records of 16 bytes give 48 reads, the padding included.
  for (size_t i = 0; i < sizeof(T) * static_cast<size_t>(count > 0 ? count : 0); ++i)
    sum += p[i];
  g_sink = g_sink + sum;
}

// Building the string scans up to the terminator, so a text without one is read beyond its block,
// where a memory checker can notice it.
void Text(const char* text) {
  if (text)
    g_sink = g_sink + std::string(text).size();
}

// The tables are static because Tables holds only their addresses. The lambdas capture nothing,
// which lets them convert to plain function pointers; entries not assigned here stay null.
const mxsdk::Tables& FuzzTables() {
  static MXGeneralCallBackTable general = {};
  static MXMessageCallBackTable message = {};
  static ConferenceCallbackTable conference = {};
  static MXVoIPCallBackTable voip = {};
  general.onReceiveFriendsPublishPresence = [](int count, const MXPersonState* s) {
    Touch(s, count);
  };
  general.onGetUserState = [](unsigned int, int, int count, const MXPersonState* s) {
    Touch(s, count);
  };
  message.onReceiveMessage = [](const MXMessageInfo* m) { Touch(m); };
  message.onSendTextMessage = [](unsigned int, int, const MXMessageInfo* m) { Touch(m); };
  message.onGetTopContact = [](unsigned int, int, int count, const char* const* texts) {
    for (int i = 0; i < count; ++i)
      Text(texts[i]);
  };
  conference.onGetConferenceInfo = [](unsigned int, int, const ConferenceInfoData* info,
                                      const char* json) {
    Touch(info);
    // The members lie in a separate array behind the record, walked with the record's own count: a
    // memberCount of 5 over an array of 4 would read past its end.
    Touch(info->members, info->memberCount);
    Text(json);
  };
  conference.onGetConferenceInfoList = [](unsigned int, int, int count,
                                          const ConferenceInfoData* infos, const char*) {
    Touch(infos, count);
    for (int i = 0; i < count; ++i)
      Touch(infos[i].members, infos[i].memberCount);
  };
  conference.onConferenceKickoutMember = [](unsigned int, int, const char* confId, int count,
                                            const FailedMemberData* failed, const char*) {
    Text(confId);
    Touch(failed, count);
  };
  conference.onReceivedConferenceNotification = [](const ConferenceNotificationData* n,
                                                   const char*) { Touch(n); };
  conference.onConferenceParticipantNotification = [](const char*, int count,
                                                      const ParticipantData* p) {
    Touch(p, count);
  };
  message.onReceiveGroupNoticeMessage = [](const MXGroupNotice* n) {
    Touch(n);
    // The body is untyped and its record follows from the type, so both must agree. Types other
    // than 12 and 2 are read as a dismiss notice, which their body must be large enough to hold.
    switch (n->type) {
      case 12: {
        const auto* info = static_cast<const MXJoinGroupNoticeInfo*>(n->body);
        Touch(info);
        Touch(info->entries, info->count);
        break;
      }
      case 2:
        Touch(static_cast<const MXMemberJoinedGroupNotice*>(n->body));
        break;
      default:
        Touch(static_cast<const MXDismissGroupNotice*>(n->body));
    }
  };
  message.onCreateGroup = [](unsigned int, int, const MXGroupDetailInfo* d) { Touch(d); };
  message.onQueryOwnGroup = [](unsigned int, int, int count, const MXGroupSimpleInfo* g) {
    Touch(g, count);
  };
  voip.onCallEvents = [](int, const MXVoIPCallMsg* m) { Touch(m); };
  static mxsdk::Tables tables;
  tables.general = &general;
  tables.message = &message;
  tables.conference = &conference;
  tables.voip = &voip;
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built at the first input and reused for the later ones.
  static const mxsdk::Tables& tables = FuzzTables();
  // The input has no terminator and may contain zero bytes, so the line is made from pointer and
  // length.
  mxsdk::DeliverEventLine(std::string(reinterpret_cast<const char*>(data), size), tables);
  return 0;
}
