#pragma once

// The conference topics text: a JSON object whose "topics" array holds
// one {"haveDone":"0","topic":text} object per topic, written compact
// (one line, "haveDone" before "topic"), as the lobby's reserve page
// writes it. The text comes from the conference service: anything that is
// not that shape gives no topics, or an empty topic for an element that is
// not an object with a string "topic".

#include <QString>
#include <QStringList>

struct Agent_ConfInfo;

// The conference information's topics text and its conference name.
QString confTopicsText(const Agent_ConfInfo& info);
void setConfTopicsText(Agent_ConfInfo* info, const QString& text);
QString confName(const Agent_ConfInfo& info);

// The texts of the first |maxTopics| topics of |text|, in order.
QStringList parseConfTopics(const QString& text, int maxTopics = 3);

// The topics text of |topics|; with none, one empty topic.
QString writeConfTopics(const QStringList& topics);
