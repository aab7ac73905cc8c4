/*
 * Converts between a list of topics and the JSON text kept in one string field of the conference
 * information, and reads the conference name from another field.
 */
#include "panels/conf_topics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "agents/conference_results.h"

QString confTopicsText(const Agent_ConfInfo& info) {
  return info.field13;
}

void setConfTopicsText(Agent_ConfInfo* info, const QString& text) {
  info->field13 = text;
}

QString confName(const Agent_ConfInfo& info) {
  return info.field2;
}

QStringList parseConfTopics(const QString& text, int maxTopics) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  QStringList topics;
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return topics;
  const QJsonValue list = doc.object().value("topics");
  if (!list.isArray())
    return topics;
  for (const QJsonValue& element : list.toArray()) {
    if (topics.size() >= maxTopics)
      break;
    const QJsonValue topic = element.toObject().value("topic");
    // toObject() turns an element that is no object into an empty one, so it still takes a place
    // and the topics after it keep their positions.
    topics << (topic.isString() ? topic.toString() : QString());
  }
  return topics;
}

QString writeConfTopics(const QStringList& topics) {
  QJsonArray list;
  // Reading back the text of an empty list therefore gives one empty string, not an empty list.
  const QStringList texts = topics.isEmpty() ? QStringList{QString()} : topics;
  for (const QString& topic : texts)
    list.append(QJsonObject{{"haveDone", "0"}, {"topic", topic}});
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"topics", list}}).toJson(QJsonDocument::Compact));
}
