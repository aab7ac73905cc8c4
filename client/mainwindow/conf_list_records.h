#pragma once

// How the main window turns the conference agent's records into the rows
// of its meeting lists and the members of its detail page. Plain
// functions of their inputs, GUI thread or not.

#include <QString>

#include "agents/conference_results.h"
#include "core/records/conference_brief_info.h"
#include "core/records/conference_member_info.h"

namespace conf_list {

// The account the conference service knows: the part before the first
// "@" of a user id that ends with "@20" (case-sensitive), else the id.
QString accountOf(const QString& userId);

// The subject a conference's topic text gives: a JSON object's "topics" array
// gives its last element's "topic" text (an element that is no object or
// has no text "topic" gives an empty text), an empty array |meeting|;
// anything else (no JSON, an array, no "topics" array) keeps |subject|.
QString subjectFromName(const QString& name, const QString& subject, const QString& meeting);

// "yyyy-MM-dd hh:mm:ss" (local time) as seconds since 1970; 0 when the
// text is empty or no such time.
qint64 secondsOf(const QString& text);

// A conference as a list row, without its state. |topics| reads the
// topics of its topic text (where the create requests write them) into
// the subject (current list only), |meeting| is the subject of an empty
// topics array; the name is kept as the row's topic either way. The creator's name is the address
// book's newest entry for the creator, else the creator id.
ConferenceBriefInfo briefOf(const Agent_ConfInfo& c, bool topics, const QString& meeting);

// The state of a current-list conference (1 in progress, 2 not started)
// and of a history one (3 ended, 4 cancelled).
int currentState(const Agent_ConfInfo& c);
int historyState(const Agent_ConfInfo& c);

// The icon of a member's terminal: 1 for kind 1, 0 for kind 2, -1 else;
// when |deviceKnown|, "iPhone" 2, "Android" 3, "Windows" 4, "Mac" 5,
// "Web" 6 (other texts keep the kind's).
int terminalIconKind(int memberKind, bool deviceKnown, const QString& device);

// The agent's member record as the detail page's member; |history| for the
// history member list, which fills other flags.
ConferenceMemberInfo memberOf(const Agent_ConferenceMemberInfo& m, bool history);

// Which fields of the agent's member record mean what here.
namespace member_fields {
inline int kind(const Agent_ConferenceMemberInfo& m) { return m.memberIdType; }
inline int second(const Agent_ConferenceMemberInfo& m) { return m.field4; }
inline int third(const Agent_ConferenceMemberInfo& m) { return m.field6; }
inline QString device(const Agent_ConferenceMemberInfo& m) { return m.field7; }
// The seven flag bytes, 1 to 7; the fourth says the device text is valid.
inline bool flag(const Agent_ConferenceMemberInfo& m, int n) {
  const bool flags[] = {m.field14, m.field15, m.field16, m.field17,
                        m.field18, m.field19, m.field20};
  return n >= 1 && n <= 7 ? flags[n - 1] : false;
}
inline int last(const Agent_ConferenceMemberInfo& m) { return m.field27; }
}  // namespace member_fields

}  // namespace conf_list
