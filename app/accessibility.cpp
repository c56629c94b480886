/*
 * Gives the window's controls names for a screen reader and replaces the accessible object behind
 * menu items. The Make... functions set names on widgets that already exist. MakeAccessible also
 * installs a factory, through which Qt obtains a MenuItemAccess for an action shown in a menu or
 * menu bar. That object reads its answers from the live action and its owner, and queues a press
 * instead of running it inside the call.
 */
#include "accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <initializer_list>
#include <utility>


namespace {

using nocturo::Field;

// The captions are terse ("Min", "Sec" twice each); a name spoken alone
// must say which quantity the field holds.
const std::pair<Field, const char*> kFieldNames[] = {
    {Field::Target, "Target name"},
    {Field::Hr, "Right ascension, hours"},
    {Field::RaMin, "Right ascension, minutes"},
    {Field::RaSec, "Right ascension, seconds"},
    {Field::Deg, "Declination, degrees"},
    {Field::DecMin, "Declination, minutes"},
    {Field::DecSec, "Declination, seconds"},
    {Field::ImageSize, "Image width in pixels"},
    {Field::ImageHeight, "Image height in pixels"},
    {Field::ImageScale, "Image scale in arc-seconds per pixel"},
    {Field::Rotation, "Camera rotation in degrees"},
};

// Each button is dereferenced unchecked, so it must have been created before this is called.
void NameButtons(std::initializer_list<std::pair<QAbstractButton*, const char*>> buttons) {
  for (const auto& [button, name] : buttons) button->setAccessibleName(QString::fromUtf8(name));
}

}  // namespace

void MakeAccessible(const AccessibleParts& parts) {
  AnswerMenuActionsAtOnce();
  for (const auto& [field, name] : kFieldNames) {
    QLineEdit* edit = parts.fields[field];
    // Field and caption are both found by the same Field value, so the captions array has to be
    // filled in the order of that enum, with no entry left null.
    edit->setAccessibleName(QString::fromUtf8(name));
    // The label's caption has no access key, so the buddy changes no key
    // and no look; it tells a screen reader which label belongs to the field.
    parts.captions[static_cast<size_t>(field)]->setBuddy(edit);
  }
  NameButtons({{parts.run, "Run"},
               {parts.clear, "Clear target and position"},
               {parts.on_top, "Always on top"}});
}

void MakeFilterScreenAccessible(QAbstractButton* clear_all, QAbstractButton* done,
                                const FilterBoxList& boxes) {
  NameButtons({{clear_all, "Clear all filters"}, {done, "Return to main screen"}});
  // The name copies the caption as it is now, so the boxes need their texts first, and a later
  // change of text does not reach the name.
  for (QCheckBox* box : boxes) box->setAccessibleName("Filter " + box->text());
}

void MakeAboutScreenAccessible(QAbstractButton* done, QAbstractButton* home_page) {
  NameButtons({{done, "Return to program"}, {home_page, "Go to Veldmark home page"}});
}

namespace {

// Qt's own menu item runs its command inside the screen reader's call, so
// a command that shows a modal box ("&Exit" while the save fails) leaves the
// caller without an answer until the box is closed. This item answers at
// once and runs the command right afterwards, as the next event.
class MenuItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  MenuItemAccess(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

  // Both pointers clear themselves when their object is deleted, so an item the screen reader
  // still holds turns invalid instead of dangling.
  bool isValid() const override { return action_ && owner_; }
  QObject* object() const override { return action_; }
  QWindow* window() const override {
    return owner_ ? owner_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(owner_);
  }
  // An item has at most one child, its submenu, at index 0.
  QAccessibleInterface* child(int index) const override {
    return index == 0 && action_ && action_->menu()
               ? QAccessible::queryAccessibleInterface(action_->menu())
               : nullptr;
  }
  int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Compared by the object behind the interface, since the submenu may be described by a
    // different interface instance.
    return child && action_ && action_->menu() && child->object() == action_->menu() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!action_) return {};
    if (t == QAccessible::Name) return WithoutAccessKeyMarks(action_->text());
    if (t == QAccessible::Accelerator) {
      // A real shortcut wins over the access key. Without one, "&File" on a menu bar reports
      // Alt+F, while an item inside a menu reports nothing, because Alt plus its letter does not
      // reach it from the window.
      if (!action_->shortcut().isEmpty()) {
        return action_->shortcut().toString(QKeySequence::NativeText);
      }
      const QKeySequence mnemonic = QKeySequence::mnemonic(action_->text());
      if (!mnemonic.isEmpty() && qobject_cast<QMenuBar*>(owner_)) {
        return mnemonic.toString(QKeySequence::NativeText);
      }
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (auto* bar = qobject_cast<QMenuBar*>(owner_)) {
      // actionGeometry is relative to the bar or menu, whereas a screen reader expects screen
      // coordinates.
      return bar->actionGeometry(action_).translated(bar->mapToGlobal(QPoint(0, 0)));
    }
    if (auto* menu = qobject_cast<QMenu*>(owner_)) {
      return menu->actionGeometry(action_).translated(menu->mapToGlobal(QPoint(0, 0)));
    }
    return {};
  }
  QAccessible::Role role() const override {
    return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!action_ || !owner_) {
      s.invalid = true;
      return s;
    }
    if (!owner_->isVisible() || !action_->isVisible()) s.invisible = true;
    // The owner is either a bar or a menu, so only one of these two lines takes effect.
    if (auto* bar = qobject_cast<QMenuBar*>(owner_)) s.focused = bar->activeAction() == action_;
    if (auto* menu = qobject_cast<QMenu*>(owner_)) s.focused = menu->activeAction() == action_;
    s.disabled = action_->isSeparator() || !action_->isEnabled();
    s.checkable = action_->isCheckable();
    s.checked = action_->isChecked();
    s.hasPopup = action_->menu() != nullptr;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast must come before the pointer becomes void*: the caller casts it straight back to
    // the action interface, and the two base classes lie at different addresses.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override {
    if (!action_ || action_->isSeparator()) return {};
    // An item offers one action: opening its submenu if it has one, otherwise a press. A separator
    // offers none.
    return {action_->menu() ? showMenuAction() : pressAction()};
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    if (!action_ || !action_->isEnabled()) return;
    if (name == pressAction()) {
      QPointer<QAction> action = action_;
      // The queued call returns to the screen reader before the command starts. The action may be
      // deleted in between, so the lambda holds a guarded pointer and tests it again.
      QMetaObject::invokeMethod(
          action_, [action] { if (action) action->trigger(); }, Qt::QueuedConnection);
    } else if (name == showMenuAction() && action_->menu()) {
      // Asking again while the submenu is open closes it; otherwise the owner makes this item its
      // active one.
      if (action_->menu()->isVisible()) {
        action_->menu()->hide();
      } else if (auto* bar = qobject_cast<QMenuBar*>(owner_)) {
        bar->setActiveAction(action_);
      } else if (auto* menu = qobject_cast<QMenu*>(owner_)) {
        menu->setActiveAction(action_);
      }
    }
  }

 private:
  static QString WithoutAccessKeyMarks(const QString& caption) {
    QString plain;
    for (int i = 0; i < caption.size(); ++i) {
      // Skips the mark and keeps what follows: "&Exit" gives "Exit" and "A && B" gives "A & B". A
      // lone "&" at the very end has nothing after it and is kept.
      if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" keeps one
      plain += caption[i];
    }
    return plain;
  }

  QPointer<QWidget> owner_;
  QPointer<QAction> action_;
};

// Returning null leaves the object to Qt's other factories, so actions that are in no menu keep
// their usual accessible object.
QAccessibleInterface* MenuItemFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QAction")) return nullptr;
  auto* action = qobject_cast<QAction*>(object);
  if (!action) return nullptr;
  // An action placed in several menus is described by the first one found here, which then
  // supplies its parent, position and visibility.
  for (QObject* shown_in : action->associatedObjects()) {
    if (qobject_cast<QMenuBar*>(shown_in) || qobject_cast<QMenu*>(shown_in)) {
      return new MenuItemAccess(static_cast<QWidget*>(shown_in), action);
    }
  }
  return nullptr;
}

}  // namespace

void AnswerMenuActionsAtOnce() {
  // The static initialiser runs once, so repeated calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(MenuItemFactory);
    return true;
  }();
  (void)installed;
}
