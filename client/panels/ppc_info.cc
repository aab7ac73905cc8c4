#include "panels/ppc_info.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTextDocument>

#include "panels/conf_topics.h"
#include "ui_ConfInfoWgt.h"

namespace {

// What a line edit takes; a longer topic from the service is shown cut.
constexpr int kTopicMaxLength = 40;

}  // namespace

void registerUpdateReserveConfInfoMetaType() {
  qRegisterMetaType<UpdateReserveConfInfo>("UpdateReserveConfInfo");
}

PPC_Info::PPC_Info(QWidget* parent) : QWidget(parent), ui_(new Ui::ConfInfoWgt) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  connect(ui_->main_close, &QPushButton::clicked, this, &QWidget::close);
  // Named for assistive tools: the edit button's text changes with the
  // mode, the fields have none of their own.
  const char* const topics[] = {"议题一", "议题二", "议题三"};
  for (int slot = 0; slot < 3; ++slot)
    edit(slot)->setAccessibleName(QString::fromUtf8(topics[slot]));
  ui_->btn_conf_issue_edit->setAccessibleName(QString::fromUtf8("编辑议题"));
  updateView();
}

PPC_Info::~PPC_Info() {
  delete ui_;
}

QLineEdit* PPC_Info::edit(int slot) const {
  QLineEdit* const edits[] = {ui_->edt_conf_issue1, ui_->edt_conf_issue2,
                              ui_->edt_conf_issue3};
  return edits[slot];
}

void PPC_Info::showElided(QLineEdit* edit, const QString& text) {
  // A tool tip that looks like markup would be drawn as rich text.
  edit->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text);
  QString shown = QFontMetrics(edit->font()).elidedText(text, Qt::ElideRight, edit->width());
  if (shown.size() > kTopicMaxLength)
    shown = shown.left(kTopicMaxLength - 1) + QChar(0x2026);
  edit->setText(shown);
}

void PPC_Info::setConfInfo(const Agent_ConfInfo& info) {
  confInfo_ = info;
  ui_->lab_confinfo_topic->setText(confName(info));
  const QStringList topics = parseConfTopics(confTopicsText(info));
  for (int slot = 0; slot < 3; ++slot) {
    // A topic the conference no longer has goes from the panel too.
    has_[slot] = slot < topics.size();
    topic_[slot] = has_[slot] ? topics[slot] : QString();
  }
  updateView();
  // The rows get their widths before the texts are fitted to them, also
  // while the panel is not shown yet.
  layout()->activate();
  for (int slot = 0; slot < 3; ++slot) {
    if (has_[slot])
      showElided(edit(slot), topic_[slot]);
    else
      edit(slot)->setText(QString());  // which also clears its modification mark
  }
}

void PPC_Info::setEditable(bool editable) {
  canEdit_ = editable;
  if (!editable) {
    // Leaving with the host's rights sends nothing.
    const QSignalBlocker quiet(ui_->btn_conf_issue_edit);
    ui_->btn_conf_issue_edit->setChecked(false);
  }
  updateView();
}

void PPC_Info::updateView() {
  ui_->btn_conf_issue_edit->setVisible(canEdit_);
  const bool editing = ui_->btn_conf_issue_edit->isChecked();
  ui_->btn_conf_issue_edit->setText(QString::fromUtf8(editing ? "完成" : "编辑"));
  ui_->verticalLayout_7->setAlignment(Qt::AlignHCenter);
  const bool any = has_[0] || has_[1] || has_[2];
  ui_->lab_confin_noissue->setVisible(!any);
  ui_->lab_confi_noissue_icon->setVisible(!any);
  ui_->btn_add_conf_issue->setVisible(editing && !(has_[0] && has_[1] && has_[2]));
  QPushButton* const removes[] = {ui_->btn_rm_issue1, ui_->btn_rm_issue2, ui_->btn_rm_issue3};
  QWidget* const rows[] = {ui_->wgt_conf_issue1, ui_->wgt_conf_issue2, ui_->wgt_conf_issue3};
  for (int slot = 0; slot < 3; ++slot) {
    edit(slot)->setReadOnly(!editing);
    removes[slot]->setVisible(editing);
    rows[slot]->setVisible(has_[slot]);
  }
  update();
}

bool PPC_Info::isModified() const {
  return dirty_ || edit(0)->isModified() || edit(1)->isModified() || edit(2)->isModified();
}

void PPC_Info::removeTopic(int slot) {
  // Cleared as a new text, not as the user's edit: the removal itself
  // marks the panel changed, and a later round without changes must not
  // send again because of a row that is gone.
  edit(slot)->setText(QString());
  has_[slot] = false;
  dirty_ = true;
  updateView();
}

void PPC_Info::on_btn_rm_issue1_clicked() {
  removeTopic(0);
}

void PPC_Info::on_btn_rm_issue2_clicked() {
  removeTopic(1);
}

void PPC_Info::on_btn_rm_issue3_clicked() {
  removeTopic(2);
}

void PPC_Info::on_btn_add_conf_issue_clicked() {
  for (bool& has : has_) {
    if (!has) {
      has = true;
      break;
    }
  }
  updateView();
}

// Follows the button's checked state rather than its clicks: assistive
// tools toggle a checkable button without clicking it.
void PPC_Info::on_btn_conf_issue_edit_toggled(bool editing) {
  updateView();
  if (editing) {
    for (int slot = 0; slot < 3; ++slot) {
      if (has_[slot])
        edit(slot)->setText(topic_[slot]);
    }
    return;
  }
  if (!isModified()) {
    for (int slot = 0; slot < 3; ++slot)
      showElided(edit(slot), topic_[slot]);
    return;
  }
  QStringList topics;
  for (int slot = 0; slot < 3; ++slot) {
    if (has_[slot])
      topics << edit(slot)->text();
  }
  // The topics go out byte for byte: the text stays compact JSON, whose
  // blanks inside a topic are the user's own.
  const QString text = writeConfTopics(topics);
  setConfTopicsText(&confInfo_, text);
  UpdateReserveConfInfo update;
  update.confId = confInfo_.confId;
  update.confTopic = text;
  dirty_ = false;
  Q_EMIT sig_updateConfInfo(update);
}

void PPC_Info::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
  QWidget::mousePressEvent(event);
}

void PPC_Info::mouseMoveEvent(QMouseEvent* event) {
  move(drag_.moveTo(*this, event->globalPos()));
  QWidget::mouseMoveEvent(event);
}

void PPC_Info::mouseReleaseEvent(QMouseEvent* event) {
  drag_.release();
  QWidget::mouseReleaseEvent(event);
}
