// Message records, group records and notice bodies built from bytes through
// every IM callback that reads one. Records start filled with a non-zero
// byte, so that every text the input does not end runs to the last byte of
// its field: nothing may be read past a field, past an array's count, or
// from a null array or an absurd count.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QtGlobal>

#include "agents/fuzz_input.h"
#include "agents/im_agent.h"
#include "agents/im_callback_proxy.h"
#include "mxsdk/mxsdk.h"

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The bodies a notice may point to, as large as the largest of them.
union NoticeBody {
  MXRequestJoinGroupNotice t0;
  MXInviteJoinGroupNotice t1;
  MXMemberJoinedGroupNotice t2;
  MXDismissGroupNotice t3;
  MXGroupMemberNotice t4;
  MXReplyJoinGroupNotice t6;
  MXChangeMemberRoleNotice t10;
  MXModifyMemberInfoNotice t11;
  MXJoinGroupNoticeInfo t12;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "im_callback_fuzzer";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = [] {
    qInstallMessageHandler(Quiet);
    return new QCoreApplication(argc, argv);
  }();
  static IM_Agent* agent = IM_Agent::instance();
  (void)app;
  (void)agent;
  FuzzInput in(data, size);
  const uint8_t which = in.Byte();
  const int reason = in.Int();
  using P = IM_CallBackProxy;
  switch (which % 8) {
    case 0: {
      auto m = in.UnterminatedRecords<MXMessageInfo>(1);
      const MXMessageInfo* message = in.Byte() & 1 ? nullptr : &m[0];
      P::callback_onReceiveMessage(message);
      P::callback_onReceiveFile(message);
      P::callback_onSendTextMessage(1, reason, message);
      P::callback_onRateOfProgressAttach(in.Int(), 1, 2, message);
      P::callback_onReceiveOpreateNoticeMessage(message);
      break;
    }
    case 1: {
      auto d = in.UnterminatedRecords<MXGroupDetailInfo>(1);
      const MXGroupDetailInfo* detail = in.Byte() & 1 ? nullptr : &d[0];
      P::callback_onCreateGroup(1, reason, detail);
      P::callback_onQueryGroupDetail(1, reason, detail);
      auto mod = in.UnterminatedRecords<MXModifyGroupInfo>(1);
      P::callback_onModifyGroup(1, reason, &mod[0]);
      auto card = in.UnterminatedRecords<MXGroupMemberCard>(1);
      P::callback_onQueryGroupMemberCard(1, reason, &card[0]);
      break;
    }
    case 2: {
      std::vector<MXGroupSimpleInfo> groups;
      int count = 0;
      const MXGroupSimpleInfo* array = in.Array(groups, &count, true);
      P::callback_onQueryOwnGroup(1, reason, count, array);
      break;
    }
    case 3: {
      std::vector<MXGroupSearchInfo> groups;
      int count = 0;
      const MXGroupSearchInfo* array = in.Array(groups, &count, true);
      P::callback_onSearchPublicGroup(1, reason, in.Int(), in.Text(), count, array);
      P::callback_onSearchPublicGroupPaging(1, reason, in.Int(), in.Text(), count, array,
                                            in.Int());
      break;
    }
    case 4: {
      std::vector<MXGroupMemberInfo> members;
      int count = 0;
      const MXGroupMemberInfo* array = in.Array(members, &count, true);
      P::callback_onQueryGroupMember(1, reason, in.Text(), count, array);
      break;
    }
    case 5: {
      // Text arrays: up to four texts, or null with any count.
      std::vector<const char*> texts;
      const uint8_t n = in.Byte();
      for (int i = 0; i < n % 5; ++i)
        texts.push_back(in.Text());
      const bool null = n & 0x80;
      const int count = null ? in.Int() : int(texts.size());
      P::callback_onGetTopContact(1, reason, count, null ? nullptr : texts.data());
      P::callback_onInviteJoinGroup(1, reason, in.Text(), null ? nullptr : texts.data(), count,
                                    in.Int());
      break;
    }
    default: {
      auto bodies = in.UnterminatedRecords<NoticeBody>(1);
      std::vector<MXJoinGroupNoticeEntry> entries;
      int count = 0;
      bodies[0].t12.entries = nullptr;
      const MXJoinGroupNoticeEntry* array = in.Array(entries, &count, true);
      MXGroupNotice notice;
      std::memset(&notice, 0, sizeof(notice));
      notice.type = in.Int() % 16;
      if (notice.type == 12) {
        bodies[0].t12.entries = array;
        // A count the array backs, or the input's own for a null array.
        if (array)
          bodies[0].t12.count = std::min(bodies[0].t12.count, count);
      }
      notice.body = in.Byte() & 1 ? nullptr : &bodies[0];
      P::callback_onReceiveGroupNoticeMessage(in.Byte() & 1 ? nullptr : &notice);
      break;
    }
  }
  return 0;
}
