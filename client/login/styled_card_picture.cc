#include "login/styled_card_picture.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include "shell/translucency_fallback.h"

StyledCardPicture* StyledCardPicture::install(QWidget* card) {
  auto* picture = new StyledCardPicture(card);
  card->installEventFilter(picture);
  picture->takeOver();
  return picture;
}

StyledCardPicture::StyledCardPicture(QWidget* card) : QObject(card), card_(card) {}

void StyledCardPicture::takeOver() {
  // The style sheet marks a widget it gives a box with this attribute when
  // it polishes it, and Qt then draws the box before the paint event.
  card_->ensurePolished();
  if (!card_->testAttribute(Qt::WA_StyledBackground))
    return;
  card_->setAttribute(Qt::WA_StyledBackground, false);
  owned_ = true;
  picture_ = QImage();
}

bool StyledCardPicture::overNothing(QPainter* painter) const {
  QWidget* window = card_->window();
  if (card_->parentWidget() != window || !window->testAttribute(Qt::WA_TranslucentBackground) ||
      !window->testAttribute(Qt::WA_NoSystemBackground) || window->autoFillBackground() ||
      window->testAttribute(Qt::WA_StyledBackground) ||
      window->property(TranslucencyFallback::kOpaqueProperty).toBool())
    return false;
  QBackingStore* store = window->backingStore();
  QPaintEngine* engine = painter->paintEngine();
  if (!store || !engine || engine->paintDevice() != store->paintDevice())
    return false;
  // Siblings stacked under the card paint before it.
  for (QObject* child : window->children()) {
    if (child == card_)
      break;
    if (child->isWidgetType()) {
      auto* sibling = static_cast<QWidget*>(child);
      if (sibling->isVisible() && sibling->geometry().intersects(card_->geometry()))
        return false;
    }
  }
  return true;
}

void StyledCardPicture::paintBox(QPainter* painter, const QRegion& region) {
  QStyleOption option;
  option.initFrom(card_);
  if (!overNothing(painter)) {
    painter->setClipRegion(region);
    card_->style()->drawPrimitive(QStyle::PE_Widget, &option, painter, card_);
    return;
  }
  const Key key{card_->size(),       card_->devicePixelRatioF(), option.state,
                card_->style(),      card_->palette().cacheKey(), card_->font().key(),
                card_->layoutDirection()};
  if (picture_.isNull() || !(key == key_)) {
    key_ = key;
    picture_ = QImage(key.size * key.ratio, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(key.ratio);
    picture_.fill(0);
    QPainter pen(&picture_);
    // As a painter on the widget starts.
    pen.setPen(card_->palette().color(card_->foregroundRole()));
    pen.setBackground(card_->palette().brush(card_->backgroundRole()));
    pen.setFont(card_->font());
    card_->style()->drawPrimitive(QStyle::PE_Widget, &option, &pen, card_);
    ++picturesDrawn_;
  }
  painter->drawImage(QPoint(), picture_);
}

bool StyledCardPicture::eventFilter(QObject* watched, QEvent* event) {
  if (watched != card_)
    return false;
  switch (event->type()) {
    case QEvent::StyleChange:
      // The style sheet was applied again: polished anew, the card has the
      // attribute back when the new rules give it a box.
      owned_ = false;
      picture_ = QImage();
      takeOver();
      break;
    case QEvent::Paint:
      if (card_->testAttribute(Qt::WA_StyledBackground)) {
        // Polished since without a word to us: Qt drew the box this time.
        takeOver();
      } else if (owned_) {
        QPainter painter(card_);
        paintBox(&painter, static_cast<QPaintEvent*>(event)->region());
      }
      break;
    default:
      break;
  }
  return false;
}
