/*
 * Turns the member lists of conference requests into the flat arrays the library takes. Each
 * overload picks the entry type, the structure type and a fill step for the remaining fields. The
 * shared template runs the loop, the zeroing and the member id check, so a refusal works the same
 * way for each list type.
 */
#include "agents/conference_members.h"

#include <cstring>

#include "agents/mx_text.h"

namespace {

template <typename Entry, typename Data, typename Fill>
bool build(const QList<Entry>& entries, std::vector<Data>& out, QString* refusedId, Fill fill) {
  out.clear();
  out.resize(static_cast<size_t>(entries.size()));
  for (int i = 0; i < entries.size(); ++i) {
    Data& data = out[static_cast<size_t>(i)];
    // Data has to stay a plain structure: a member with its own constructor, such as a QString,
    // would be overwritten here.
    std::memset(&data, 0, sizeof data);
    if (!toMxField(data.memberId, entries[i].memberId)) {
      if (refusedId)
        *refusedId = entries[i].memberId;
      // Drops the entries already converted too: a bad id in third place leaves nothing of the
      // first two.
      out.clear();
      return false;
    }
    fill(entries[i], data);
  }
  // An empty list also ends here with |out| empty, so only the return value tells it from a
  // refusal.
  return true;
}

template <typename Entry, typename Data>
void fillParam(const Entry& entry, Data& data) {
  data.memberIdType = entry.memberIdType;
  data.deviceType = entry.deviceType;
  // The result is ignored because, unlike a member id, a text that is too long does not refuse the
  // list.
  toMxField(data.text4, entry.field4);
  toMxField(data.text5, entry.field5);
}

}  // namespace

bool buildMembers(const QList<Agent_ConfMemberParam>& entries, std::vector<CreateMemberData>& out,
                  QString* refusedId) {
  return build(entries, out, refusedId, fillParam<Agent_ConfMemberParam, CreateMemberData>);
}

bool buildMembers(const QList<Agent_ConfInviteMember>& entries, std::vector<InviteMemberData>& out,
                  QString* refusedId) {
  // field6 has no place in the structure.
  return build(entries, out, refusedId, fillParam<Agent_ConfInviteMember, InviteMemberData>);
}

bool buildMembers(const QList<Agent_ConfMemberRef>& entries, std::vector<MemberRefData>& out,
                  QString* refusedId) {
  return build(entries, out, refusedId, [](const Agent_ConfMemberRef& e, MemberRefData& d) {
    d.memberIdType = e.memberIdType;
    d.deviceType = e.deviceType;
  });
}

bool buildMembers(const QList<Agent_ConfMemberEntry>& entries, std::vector<MemberRefData>& out,
                  QString* refusedId) {
  return build(entries, out, refusedId, [](const Agent_ConfMemberEntry& e, MemberRefData& d) {
    d.memberIdType = e.memberIdType;
    d.deviceType = e.deviceType;
  });
}

bool buildMembers(const QList<Agent_ConfRecordMemberInfo>& entries,
                  std::vector<RecordMemberData>& out, QString* refusedId) {
  return build(entries, out, refusedId,
               [](const Agent_ConfRecordMemberInfo& e, RecordMemberData& d) {
                 d.memberIdType = e.memberIdType;
               });
}
