#pragma once

// The library's member structures built from the entries of a request's
// list: one zero-filled structure per entry, in list order. A member id
// that does not fit its field refuses the whole list (a cut id would name
// another member); the other texts are cut at a character boundary.

#include <vector>

#include <QList>
#include <QString>

#include "agents/conference_records.h"
#include "mxsdk/mxsdk.h"

// Each returns false and names the id in |refusedId| when one does not fit;
// |out| is then empty.
bool buildMembers(const QList<Agent_ConfMemberParam>& entries, std::vector<CreateMemberData>& out,
                  QString* refusedId);
bool buildMembers(const QList<Agent_ConfInviteMember>& entries, std::vector<InviteMemberData>& out,
                  QString* refusedId);
bool buildMembers(const QList<Agent_ConfMemberRef>& entries, std::vector<MemberRefData>& out,
                  QString* refusedId);
bool buildMembers(const QList<Agent_ConfMemberEntry>& entries, std::vector<MemberRefData>& out,
                  QString* refusedId);
bool buildMembers(const QList<Agent_ConfRecordMemberInfo>& entries,
                  std::vector<RecordMemberData>& out, QString* refusedId);

// The array's address for the call: null for an empty list.
template <typename T>
const T* membersOrNull(const std::vector<T>& members) {
  return members.empty() ? nullptr : members.data();
}
