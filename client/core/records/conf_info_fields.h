#pragma once

// Which positional fields of the conference agent's information record the
// join page reads, by what they mean to it. The record keeps the library's
// field order; these names are the page's.

#include <QString>

#include "agents/conference_results.h"

namespace conf_info {

// The conference's name and its topic text (which may hold the topics).
inline QString topic(const Agent_ConfInfo& c) { return c.field2; }
inline QString topicText(const Agent_ConfInfo& c) { return c.field13; }
// The creator's account.
inline QString creatorId(const Agent_ConfInfo& c) { return c.ownerId; }
// Start, reserve and end, "yyyy-MM-dd hh:mm:ss" (empty when unknown).
inline QString startText(const Agent_ConfInfo& c) { return c.field14; }
inline QString reserveText(const Agent_ConfInfo& c) { return c.field15; }
inline QString endText(const Agent_ConfInfo& c) { return c.field16; }
// Minutes.
inline int duration(const Agent_ConfInfo& c) { return c.field17; }
// 1 for a scheduled conference.
inline int kind(const Agent_ConfInfo& c) { return c.field18; }
// Bit 0 once the conference has begun; 0x10 or 0x20 while a share runs.
inline int stateWord(const Agent_ConfInfo& c) { return c.statusFlags; }
// What joiners open: 0x04 the camera, 0x40 the microphone (0x80 always).
inline int mediaFlags(const Agent_ConfInfo& c) { return c.field28; }
// The last text, which a member-join result carries (the meeting's IM
// receiver).
inline QString lastText(const Agent_ConfInfo& c) { return c.field35; }

}  // namespace conf_info
