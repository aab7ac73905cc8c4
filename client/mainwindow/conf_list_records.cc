/*
 * Converts conference and member records into the plain structures that the lists and the detail
 * page show. briefOf is the centre for conferences: it draws on the time, topic and address-book
 * helpers, and leaves the state to currentState or historyState. Bad or absent input yields a
 * fallback value and not an error.
 */
#include "mainwindow/conf_list_records.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/records/conf_info_fields.h"
#include "http/http_handle.h"

namespace conf_list {

QString accountOf(const QString& userId) {
  if (!userId.endsWith("@20"))
    return userId;
  // The first "@" decides, not the final one: "a@b@20" gives "a".
  return userId.left(userId.indexOf('@'));
}

QString subjectFromName(const QString& name, const QString& subject, const QString& meeting) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(name.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return subject;
  const QJsonValue topics = doc.object().value("topics");
  if (!topics.isArray())
    return subject;
  const QJsonArray array = topics.toArray();
  if (array.isEmpty())
    return meeting;
  // toObject on an element that is no object gives an empty object, so the text comes out empty
  // without a check of its own.
  return array.last().toObject().value("topic").toString();
}

qint64 secondsOf(const QString& text) {
  if (text.isEmpty())
    return 0;
  const QDateTime t = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss");
  return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

ConferenceBriefInfo briefOf(const Agent_ConfInfo& c, bool topics, const QString& meeting) {
  ConferenceBriefInfo b;
  b.ConfID = c.confId;
  b.Topic = conf_info::topic(c);
  b.TopicText = conf_info::topicText(c);
  b.Creater = conf_info::creatorId(c);
  // The id stands as the name until the address book offers a better one.
  b.CreaterName = b.Creater;
  if (CHttpHandle* http = CHttpHandle::instance()) {
    const auto known = http->getPersonById(b.Creater);
    // last() may not be called on an empty list, and the entry itself may be null.
    if (!known.isEmpty() && known.last())
      b.CreaterName = known.last()->getName();
  }
  b.StartTime = secondsOf(conf_info::startText(c));
  b.ReserveTime = secondsOf(conf_info::reserveText(c));
  b.EndTime = secondsOf(conf_info::endText(c));
  b.Duration = conf_info::duration(c);
  b.Members = c.members;
  b.MemNum = c.memberCount;
  // The topics travel in the conference's topic text, where the lobby's
  // create requests put them (their confTopic); the name stays the name.
  if (topics)
    b.TopicText = subjectFromName(b.TopicText, b.TopicText, meeting);
  return b;
}

int currentState(const Agent_ConfInfo& c) {
  // The state word counts for kind 1 alone; other kinds are reported as in progress.
  if (conf_info::kind(c) != 1)
    return 1;
  return (conf_info::stateWord(c) & 1) ? 1 : 2;
}

int historyState(const Agent_ConfInfo& c) {
  // Bit 0 means the conference did start: for kind 1 a word of 3 gives ended, a word of 2
  // cancelled.
  return (conf_info::kind(c) != 1 || (conf_info::stateWord(c) & 1)) ? 3 : 4;
}

int terminalIconKind(int memberKind, bool deviceKnown, const QString& device) {
  int kind = memberKind == 1 ? 1 : memberKind == 2 ? 0 : -1;
  if (!deviceKnown)
    return kind;
  static const struct {
    const char* text;
    int kind;
  } devices[] = {{"iPhone", 2}, {"Android", 3}, {"Windows", 4}, {"Mac", 5}, {"Web", 6}};
  // The match is exact, so "iphone" keeps the number of the member kind.
  for (const auto& d : devices) {
    if (device == QLatin1String(d.text))
      return d.kind;
  }
  return kind;
}

ConferenceMemberInfo memberOf(const Agent_ConferenceMemberInfo& m, bool history) {
  using namespace member_fields;
  ConferenceMemberInfo r;
  r.memberId = m.memberId;
  r.memberName = m.field2;
  // Flag 4 does double duty: it lets the device text choose the icon here and is passed on as
  // field10 below.
  r.state = terminalIconKind(kind(m), flag(m, 4), device(m));
  r.field4 = third(m);
  r.field5 = false;
  if (!history) {
    r.field6 = flag(m, 3);
    r.field7 = flag(m, 2);
    r.field8 = flag(m, 1);
    r.field9 = second(m) == 2;
  }
  r.field10 = flag(m, 4);
  r.field11 = flag(m, 5);
  if (history) {
    r.field12 = flag(m, 6);
    r.field13 = flag(m, 7);
  }
  r.field14 = last(m);
  return r;
}

}  // namespace conf_list
