#include "settings/c_self_edit.h"

#include "ui_SelfEdit.h"

namespace {
// How far the window folds: the two hidden rows and their spacing.
constexpr int kFold = 65;
}  // namespace

CSelfEdit::CSelfEdit(QWidget* parent)
    : QWidget(parent), ui_(new Ui::SelfEdit) {
  ui_->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint &
                 ~Qt::WindowMaximizeButtonHint);
  connect(ui_->tb_adv_seeting, &QToolButton::clicked, this,
          &CSelfEdit::slot_adv_seeting);
}

CSelfEdit::~CSelfEdit() {
  delete ui_;
}

void CSelfEdit::slot_adv_seeting() {
  // Folding moves the save button and the tool button up, unfolding down;
  // the window's own size limits clamp its height.
  const int d = expanded_ ? -kFold : kFold;
  for (QWidget* w :
       {static_cast<QWidget*>(ui_->pushButton_2),
        static_cast<QWidget*>(ui_->tb_adv_seeting)}) {
    w->move(w->x(), w->y() + d);
  }
  ui_->checkBox_2->setVisible(!expanded_);
  ui_->checkBox_3->setVisible(!expanded_);
  QRect box = ui_->groupBox_3->geometry();
  box.setHeight(box.height() + d);
  ui_->groupBox_3->setGeometry(box);
  QRect own = geometry();
  own.setHeight(own.height() + d);
  setGeometry(own);
  expanded_ = !expanded_;
}
