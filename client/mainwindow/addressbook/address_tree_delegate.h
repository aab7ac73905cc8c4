#pragma once

// The one implementation of the address-book row delegates (TreeDelegate
// for the tree, TreeDelegateSearch for the search results). The models
// give no display data: a row is painted from the record behind it. A
// left release anywhere in a row asks for its check to be toggled; the
// owner answers with the model's setData and a layoutChanged.

#include <QFontMetrics>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class TreeItem;

class AddressTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit AddressTreeDelegate(QObject* parent = nullptr);

  // Where a person row's name and position go within |row|, in the
  // painter's font metrics.
  struct PersonLayout {
    QRect avatar;
    QRect name;
    QString nameText;
    QRect position;
    QString positionText;
    QRect check;
  };
  static PersonLayout personLayout(const QRect& row,
                                   const QFontMetrics& metrics,
                                   const QString& name,
                                   const QString& position);
  // The department row's text rectangle and elided name.
  static QRect departmentTextRect(const QRect& row);
  static QString elidedName(const QFontMetrics& metrics, const QString& name);

  void paint(QPainter* painter,
             const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
  bool editorEvent(QEvent* event,
                   QAbstractItemModel* model,
                   const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 Q_SIGNALS:
  void signal_ItemCheck(QModelIndex index);

 private:
  void paintPerson(QPainter* painter,
                   const QRect& row,
                   const TreeItem& item) const;
  // The check image of a state (0 to 2), read once from the program
  // folder; null for any other state.
  const QPixmap* checkImage(int state) const;

  mutable bool imagesLoaded_ = false;
  mutable QPixmap images_[3];
};
