#include "paste_position.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "query/position_text.h"

namespace {

QString Sentence(const std::string& problem) {
  QString text = QString::fromStdString(problem);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// Takes over Ctrl+V (and the other paste keys) and the "Paste" item of the
// fields' context menus, whoever builds the menu.
class PasteWatcher : public QObject {
 public:
  PasteWatcher(const PastePositionParts& parts, QObject* parent)
      : QObject(parent), parts_(parts) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      if (event->type() == QEvent::KeyPress &&
          static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && !edit->isReadOnly()) {
        return PastePosition(parts_, QApplication::clipboard()->text(), false);
      }
      if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
      }
      return false;
    }
    if (event->type() == QEvent::Show) {
      if (auto* menu = qobject_cast<QMenu*>(watched)) TakeOverPaste(menu);
    }
    return false;
  }

 private:
  // The standard menu's "Paste" calls QLineEdit::paste directly.
  void TakeOverPaste(QMenu* menu) {
    auto* edit = qobject_cast<QLineEdit*>(menu->parent());
    QAction* paste = StandardPasteAction(menu);
    if (!edit || !paste || paste->property("nocturo_position").toBool()) return;
    paste->setProperty("nocturo_position", true);
    QObject::disconnect(paste, &QAction::triggered, edit, nullptr);
    const PastePositionParts parts = parts_;
    QObject::connect(paste, &QAction::triggered, edit, [parts, edit] {
      if (!PastePosition(parts, QApplication::clipboard()->text(), false)) edit->paste();
    });
  }

  PastePositionParts parts_;
};

}  // namespace

QAction* StandardPasteAction(const QMenu* menu) {
  // Qt 6.4 names none of the menu's actions; the item shows the paste key.
  const QString key = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction* action : menu->actions()) {
    if (action->objectName() == "edit-paste" || action->text().endsWith("\t" + key)) return action;
  }
  return nullptr;
}

bool PastePosition(const PastePositionParts& parts, const QString& text, bool always_say) {
  const nocturo::PastedPosition p = nocturo::ReadPositionText(text.toStdString());
  if (p.problem.empty()) {
    parts.fill(p.texts);
    return true;
  }
  if (!p.meant_as_position && !always_say) return false;
  parts.refuse(Sentence(p.problem));
  return true;
}

void ShowPasteProblem(QWidget* window, const QString& problem) {
  auto* box = new QMessageBox(QMessageBox::Warning, "Paste Position",
                              "The clipboard holds no position.", QMessageBox::Ok, window);
  box->setInformativeText(problem);
  box->setObjectName("PastePositionProblem");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

QAction* InstallPastePosition(const PastePositionParts& parts) {
  auto* watcher = new PasteWatcher(parts, parts.window);
  for (QLineEdit* edit : parts.fields) edit->installEventFilter(watcher);

  auto* action = new QAction("Paste Position", parts.window);
  action->setObjectName("PastePosition1");
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  action->setShortcutContext(Qt::WindowShortcut);
  parts.window->addAction(action);
  parts.main_screen->addAction(action);
  parts.main_screen->setContextMenuPolicy(Qt::ActionsContextMenu);
  QObject::connect(action, &QAction::triggered, parts.window,
                   [parts] { PastePosition(parts, QApplication::clipboard()->text(), true); });
  return action;
}
