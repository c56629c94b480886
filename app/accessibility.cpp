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

#include "unit1.h"

namespace {

struct NamedField {
  QLineEdit* TForm1::*edit;
  QLabel* TForm1::*label;  // the caption above the field, or none
  const char* name;
};

// The captions are terse ("Min", "Sec" twice each); a name spoken alone
// must say which quantity the field holds.
const NamedField kFields[] = {
    {&TForm1::ed_Target, &TForm1::Label1, "Target name"},
    {&TForm1::ed_Hr, &TForm1::Label4, "Right ascension, hours"},
    {&TForm1::ed_RaMin, &TForm1::Label5, "Right ascension, minutes"},
    {&TForm1::ed_RaSec, &TForm1::Label6, "Right ascension, seconds"},
    {&TForm1::ed_Deg, &TForm1::Label7, "Declination, degrees"},
    {&TForm1::ed_DecMin, &TForm1::Label8, "Declination, minutes"},
    {&TForm1::Ed_DecSec, &TForm1::Label9, "Declination, seconds"},
    {&TForm1::ed_ImageSize, &TForm1::Label25, "Image width in pixels"},
    {&TForm1::Ed_imageHeight, &TForm1::Label26, "Image height in pixels"},
    {&TForm1::ed_ImageScale, &TForm1::Label11, "Image scale in arc-seconds per pixel"},
    {&TForm1::ed_Rotation, &TForm1::Label16, "Camera rotation in degrees"},
};

}  // namespace

void MakeAccessible(TForm1* form) {
  AnswerMenuActionsAtOnce();
  for (const NamedField& f : kFields) {
    QLineEdit* edit = form->*f.edit;
    edit->setAccessibleName(QString::fromUtf8(f.name));
    // The label's caption has no access key, so the buddy changes no key
    // and no look; it tells a screen reader which label belongs to the field.
    (form->*f.label)->setBuddy(edit);
  }
  const std::pair<QAbstractButton*, const char*> buttons[] = {
      {form->Button1, "Run"},
      {form->btnClear, "Clear target and position"},
      {form->onTopBox, "Always on top"},
      {form->Button4, "Clear all filters"},
      {form->Button5, "Return to main screen"},
      {form->Button2, "Return to program"},
      {form->Button3, "Go to Veldmark home page"},
  };
  for (const auto& [button, name] : buttons) button->setAccessibleName(QString::fromUtf8(name));
  for (QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3, form->CheckBox4,
                         form->CheckBox5, form->CheckBox6, form->CheckBox7, form->CheckBox8,
                         form->CheckBox9, form->CheckBox10, form->CheckBox11}) {
    box->setAccessibleName("Filter " + box->text());
  }
}

namespace {

// Qt's own menu item runs its command inside the screen reader's call, so
// a command that shows a modal box ("&Exit" while the save fails) leaves the
// caller without an answer until the box is closed. This item answers at
// once and runs the command right afterwards, as the next event.
class MenuItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  MenuItemAccess(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

  bool isValid() const override { return action_ && owner_; }
  QObject* object() const override { return action_; }
  QWindow* window() const override {
    return owner_ ? owner_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(owner_);
  }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && action_ && action_->menu()
               ? QAccessible::queryAccessibleInterface(action_->menu())
               : nullptr;
  }
  int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && action_ && action_->menu() && child->object() == action_->menu() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!action_) return {};
    if (t == QAccessible::Name) return WithoutAccessKeyMarks(action_->text());
    if (t == QAccessible::Accelerator) {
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
    if (auto* bar = qobject_cast<QMenuBar*>(owner_)) s.focused = bar->activeAction() == action_;
    if (auto* menu = qobject_cast<QMenu*>(owner_)) s.focused = menu->activeAction() == action_;
    s.disabled = action_->isSeparator() || !action_->isEnabled();
    s.checkable = action_->isCheckable();
    s.checked = action_->isChecked();
    s.hasPopup = action_->menu() != nullptr;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override {
    if (!action_ || action_->isSeparator()) return {};
    return {action_->menu() ? showMenuAction() : pressAction()};
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    if (!action_ || !action_->isEnabled()) return;
    if (name == pressAction()) {
      QPointer<QAction> action = action_;
      QMetaObject::invokeMethod(
          action_, [action] { if (action) action->trigger(); }, Qt::QueuedConnection);
    } else if (name == showMenuAction() && action_->menu()) {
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
      if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" keeps one
      plain += caption[i];
    }
    return plain;
  }

  QPointer<QWidget> owner_;
  QPointer<QAction> action_;
};

QAccessibleInterface* MenuItemFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QAction")) return nullptr;
  auto* action = qobject_cast<QAction*>(object);
  if (!action) return nullptr;
  for (QObject* shown_in : action->associatedObjects()) {
    if (qobject_cast<QMenuBar*>(shown_in) || qobject_cast<QMenu*>(shown_in)) {
      return new MenuItemAccess(static_cast<QWidget*>(shown_in), action);
    }
  }
  return nullptr;
}

}  // namespace

void AnswerMenuActionsAtOnce() {
  static const bool installed = [] {
    QAccessible::installFactory(MenuItemFactory);
    return true;
  }();
  (void)installed;
}
