#include "copy_address.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QPointer>
#include <QToolTip>

void InstallCopyAddress(QAbstractButton* run, QWidget* screen,
                        std::function<void(AddressUse)> run_with) {
  auto* action = new QAction(kCopyAddressCaption, run->window());
  action->setObjectName("CopyAddress1");
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  // The action lives on "&Run" and the main screen, so its shortcut works
  // only while they are shown, as "&Run" itself does.
  for (QWidget* owner : {static_cast<QWidget*>(run), screen}) {
    owner->addAction(action);
    owner->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  QPointer<QAbstractButton> tip_at = run;
  QObject::connect(action, &QAction::triggered, run, [tip_at, run_with] {
    run_with([tip_at](const std::string& address) {
      QApplication::clipboard()->setText(QString::fromStdString(address));
      if (!tip_at) return;
      // No status bar in the designed window: the tip stands at "&Run" instead.
      QToolTip::showText(tip_at->mapToGlobal(QPoint(tip_at->width() / 2, tip_at->height() / 2)),
                         kCopiedTip, tip_at, QRect(), kCopiedTipMilliseconds);
    });
  });
}
