#pragma once

// The chat rows whose pictures are compared with goldens: short and
// wrapped bubbles on both sides and a name row, each laid out in an owner
// 401 pixels wide as the chat page sizes its rows. Shared by the offscreen
// comparison and the program shown under Xvfb.

#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "mainwindow/widgets/chat_msg_item.h"

struct ChatSample {
  const char* name;
  std::unique_ptr<QWidget> owner;
  ChatMsgItem* item;
};

inline std::vector<ChatSample> makeChatSamples() {
  const struct {
    const char* name;
    bool nameRow;
    const char* first;
    const char* second;
    int kind;
  } kSamples[] = {
      {"bubble_short_own", false, "李四", "好的，马上到", 2},
      {"bubble_short_other", false, "王五", "会议改到三点 ok", 1},
      {"bubble_wrapped_own", false, "李四",
       "今天的会议纪要已经发到群里了，请大家查收，有问题随时提出来，"
       "我们明天上午再对一遍。",
       2},
      {"bubble_wrapped_other", false, "王五",
       "收到。The slides are in the shared folder; I will update the numbers "
       "before tomorrow morning.",
       1},
      {"name_row", true, "王五", " 对 <所有人> 说", 1},
  };
  std::vector<ChatSample> samples;
  for (const auto& s : kSamples) {
    auto owner = std::make_unique<QWidget>();
    owner->resize(401, 200);
    ChatMsgItem* item =
        s.nameRow ? new ChatMsgItem(owner.get(), QString::fromUtf8(s.first),
                                    QString::fromUtf8(s.second), true, s.kind)
                  : new ChatMsgItem(owner.get(), QString::fromUtf8(s.first),
                                    QString::fromUtf8(s.second), s.kind);
    const int height = s.nameRow ? 25 : item->itemSize().height() + 10;
    item->setGeometry(0, 0, 401, height);
    item->paintItem();
    samples.push_back({s.name, std::move(owner), item});
  }
  return samples;
}
