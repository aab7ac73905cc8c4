#pragma once

// One row of the participants lists: avatar, display name with the host
// mark, a grey device or sharing line, the raised hand and the microphone
// and camera states. The list decides the flags and the order; the row
// only draws them, and tells the list when the mouse enters it so that
// the list may offer the hover buttons.
//
// A meeting makes two rows per participant (the docked and the floating
// list) and makes a row anew whenever it moves, while few rows are ever
// hovered or raise a hand: the form is built in code with as few widgets
// as the picture needs; the raised hand is made when first raised, the
// hover buttons and the more button when the mouse first enters the row
// (or the list first asks for them), and the form's second page, never
// shown, with slot_audioControl's first call.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "nyx/nyx_common.h"

class QEvent;
class QPixmap;
class QPushButton;

class CUserItem : public QWidget {
  Q_OBJECT
 public:
  CUserItem(const vexo::nyx::User& user, QWidget* parent = nullptr);
  ~CUserItem() override;

  // Name, host mark and avatar from the record, the address book and the
  // flags.
  void updateItem();

  QString getUserId() const;
  QByteArray getUserIdString() const;
  vexo::nyx::User getUser() const { return user_; }
  void setUser(const vexo::nyx::User& user);
  bool isHost() const { return host_; }
  void setHost(bool host) { host_ = host; }
  bool isSelf() const { return self_; }
  void setSelf(bool self) { self_ = self; }
  bool isVideoOn() const { return videoOn_; }
  bool isAudioOn() const { return audioOn_; }
  QString flagStyle() const { return flagStyle_; }
  void setFlagStyle(const QString& style) { flagStyle_ = style; }
  QString nameText() const;

  void setAudioState(bool on);
  void setVideoState(bool on);
  void setAudioPixmap(const QPixmap& picture);
  void showHandup(bool show);
  bool isHandupShown() const;
  void setVideoIconVisible(bool visible);
  void hideMediaIcons(bool hide);
  void setPlatformText(const QString& text);
  void setSharing(bool sharing);
  void showHoverButtons(bool show, bool asHost);

  // The longest prefix of |text| at most |maxUnits| wide, a CJK ideograph
  // counting two units and any other character one.
  static QString elideText(const QString& text, int maxUnits);

 Q_SIGNALS:
  void sig_putdownUser(QString& uid);
  void sig_renameUser(QString& uid);
  void sig_listItemEntered(CUserItem* item);
  void sig_userItemMenu(QString& uid);

 public Q_SLOTS:
  void slot_renameUser();
  void slot_audioControl();
  void slot_putdownUser();
  void slot_more();

 protected:
  bool event(QEvent* e) override;

 private:
  struct Form;

  // Makes the four hover buttons and the form's more button once; later
  // calls do nothing.
  void initHoverButtons();
  QString account() const;

  vexo::nyx::User user_;
  // The record's id as text, asked for on every walk over the list.
  QString userId_;
  bool host_ = false;
  bool self_ = false;
  bool videoOn_ = false;
  bool audioOn_ = false;
  QString flagStyle_;
  QString deviceText_;
  // The cache key of the microphone label's picture (0: none).
  qint64 audioKey_ = 0;
  Form* ui_;
  QPushButton* putdownButton_ = nullptr;
  QPushButton* releaseAudioButton_ = nullptr;
  QPushButton* renameButton_ = nullptr;
  QPushButton* moreButton_ = nullptr;
};
