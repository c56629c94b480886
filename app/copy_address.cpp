#include "copy_address.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QPushButton>
#include <QToolTip>

#include "unit1.h"

namespace {

void CopyToClipboard(const std::string& address) {
  QApplication::clipboard()->setText(QString::fromStdString(address));
  // No status bar in the designed window: the tip stands at "&Run" instead.
  QPushButton* run = Form1->Button1;
  QToolTip::showText(run->mapToGlobal(QPoint(run->width() / 2, run->height() / 2)), kCopiedTip,
                     run, QRect(), kCopiedTipMilliseconds);
}

}  // namespace

void InstallCopyAddress() {
  auto* action = new QAction(kCopyAddressCaption, Form1);
  action->setObjectName("CopyAddress1");
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  // The action lives on "&Run" and the main screen, so its shortcut works
  // only while they are shown, as "&Run" itself does.
  for (QWidget* owner : {static_cast<QWidget*>(Form1->Button1), static_cast<QWidget*>(Form1->Panel1)}) {
    owner->addAction(action);
    owner->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  QObject::connect(action, &QAction::triggered, Form1, [] { Form1->RunWith(CopyToClipboard); });
}
