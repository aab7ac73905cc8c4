#pragma once

// The kind of an IM message in the library's numbering, passed to it as an
// int. The kinds the client itself tells apart are named; every other value
// passes through unchanged.

#include <cstdint>

#include <QMetaType>

enum Agent_MsgType : int32_t {
  Agent_MsgType_Text = 1,
  Agent_MsgType_LinkPreviewFile = 8,
  Agent_MsgType_WithdrawNotice = 25,
  Agent_MsgType_Conference = 50,
};

static_assert(sizeof(Agent_MsgType) == 4, "passed to the library as a 32-bit int");

Q_DECLARE_METATYPE(Agent_MsgType)
