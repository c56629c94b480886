#include "access_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>

namespace {

bool AltLetter(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::AltModifier && mods != (Qt::AltModifier | Qt::ShiftModifier)) return false;
  return (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
         (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9);
}

class AccessKeyRouter : public QObject {
 public:
  explicit AccessKeyRouter(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !window_ || widget->window() != window_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget != window_ && !widget->isVisible()) {
      // The focus stayed in a screen that has been hidden, for want of a
      // shown control to move to: the window takes the keys, as it would
      // have the focus on the original platform, and a hidden field never
      // receives what is typed.
      widget->clearFocus();
      if (type == QEvent::KeyPress) return true;
    }
    if (!AltLetter(key)) return false;
    QAbstractButton* target = Target(key);
    if (type == QEvent::ShortcutOverride) {
      if (!target) return false;  // the menu bar's, if any
      // Claim the key before the shortcut map offers it to the menu bar;
      // it then arrives here again as a key press.
      key->accept();
      return true;
    }
    if (target) {
      if (qobject_cast<QCheckBox*>(target)) target->setFocus(Qt::ShortcutFocusReason);
      target->click();
      return true;
    }
    // An unassigned Alt+letter types nothing into a field.
    return qobject_cast<QLineEdit*>(widget) != nullptr;
  }

 private:
  // The one shown, enabled button whose access key the event is; none when
  // no button or more than one has it (Qt's own cycling then applies).
  QAbstractButton* Target(const QKeyEvent* key) const {
    const QKeyCombination wanted(Qt::AltModifier, Qt::Key(key->key()));
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) {
      if (!b->isVisible() || !b->isEnabled()) continue;
      const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
      if (mnemonic.isEmpty() || mnemonic[0] != wanted) continue;
      if (found) return nullptr;
      found = b;
    }
    return found;
  }

  QPointer<QWidget> window_;
};

}  // namespace

void RouteAccessKeys(QWidget* window) {
  qApp->installEventFilter(new AccessKeyRouter(window));
}
