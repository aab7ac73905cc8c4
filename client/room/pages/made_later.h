#pragma once

// A child widget made on first use stands where it would have stood had it
// been made with its siblings: right above the sibling made just before it
// in the stack, and with its tab stops right after that sibling's. Made
// later, a widget would otherwise be stacked over every sibling and take
// the tab last.

#include <QList>
#include <QObject>
#include <QWidget>

namespace made_later {

// The widgets of |root| (itself first) that take focus by the tab key, in
// the order of the focus chain.
inline QList<QWidget*> tabStops(QWidget* root) {
  QList<QWidget*> stops;
  QWidget* w = root;
  do {
    if ((w == root || root->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus))
      stops << w;
    w = w->nextInFocusChain();
  } while (w && w != root);
  return stops;
}

// Stacks |part| right above its sibling |previous|, under the siblings
// made after that one (windows among them do not count).
inline void stackAfter(QWidget* part, QWidget* previous) {
  QWidget* parent = part ? part->parentWidget() : nullptr;
  if (!parent || !previous)
    return;
  const QObjectList& siblings = parent->children();
  const int at = siblings.indexOf(previous);
  for (int i = at + 1; at >= 0 && i < siblings.size(); ++i) {
    QWidget* next = qobject_cast<QWidget*>(siblings.at(i));
    if (next && next != part && !next->isWindow()) {
      part->stackUnder(next);
      return;
    }
  }
}

// The last tab stop of the focus chain up to the end of |previous|'s run
// in it (|previous| and the widgets inside it), outside |part|; null when
// none comes before in the window.
inline QWidget* lastTabStopThrough(QWidget* previous, QWidget* part) {
  QWidget* end = previous;
  for (QWidget* w = previous->nextInFocusChain();
       w && w != previous && previous->isAncestorOf(w); w = w->nextInFocusChain())
    end = w;
  QWidget* window = previous->window();
  for (QWidget* w = end; w; w = w->previousInFocusChain()) {
    if (w != part && !part->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
      return w;
    if (w == window)
      return nullptr;
  }
  return nullptr;
}

// Gives |part|'s tab stops, in their order, the places right after the
// last tab stop up to |previous| (and the widgets inside it).
inline void tabAfter(QWidget* part, QWidget* previous) {
  if (!part || !previous || part->window() != previous->window())
    return;
  QWidget* last = lastTabStopThrough(previous, part);
  if (!last)
    return;
  for (QWidget* stop : tabStops(part)) {
    QWidget::setTabOrder(last, stop);
    last = stop;
  }
}

// Children made inside |parent| after it: gives the tab stops inside
// |parent|, in their order, the places right after the last tab stop
// before |parent| in the window's chain, where they would have been had
// they come with it. Made later, they would take the tab last.
inline void tabInPlace(QWidget* parent) {
  if (!parent)
    return;
  QWidget* last = lastTabStopThrough(parent, parent);
  if (!last)
    return;
  for (QWidget* stop : tabStops(parent)) {
    QWidget::setTabOrder(last, stop);
    last = stop;
  }
}

// Both: |part| stands where it would have, made right after |previous|.
inline void placeAfter(QWidget* part, QWidget* previous) {
  stackAfter(part, previous);
  tabAfter(part, previous);
}

}  // namespace made_later
