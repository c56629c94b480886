#include "open_failure_box.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>

#include "night_vision.h"

namespace {

constexpr int kFieldWidth = 440;
constexpr int kMostLinesShown = 8;

// Tall enough to show the whole text without scrolling, up to a limit.
void FitHeightToText(QTextEdit* field, const QString& text) {
  const int frame = 2 * field->frameWidth();
  const int margin = static_cast<int>(2 * field->document()->documentMargin());
  const QFontMetrics metrics(field->font());
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, kFieldWidth - frame - margin, 100000),
                                             Qt::TextWrapAnywhere, text);
  const int high = std::min(wrapped.height(), metrics.lineSpacing() * kMostLinesShown);
  field->setFixedSize(kFieldWidth, high + margin + frame);
}

}  // namespace

void ShowOpenFailure(const nocturo::OpenResult& result, const std::string& text, QWidget* owner) {
  const QString shown = QString::fromStdString(text);
  // Copied before the box appears, so that closing it loses nothing.
  QApplication::clipboard()->setText(shown);

  QDialog box(owner);
  box.setObjectName("openFailureBox");
  box.setWindowTitle(QString::fromUtf8(nocturo::kApplicationTitle));
  box.setFont(QApplication::font());  // not the window's own bold font
  box.setWindowModality(Qt::WindowModal);

  auto* icon = new QLabel(&box);
  const int icon_size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  icon->setPixmap(ForTheEyes(box.style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &box)
                                 .pixmap(icon_size, icon_size)));
  icon->setAlignment(Qt::AlignTop);

  auto* reason = new QLabel(QString::fromStdString(nocturo::OpenFailureReason(result)), &box);
  reason->setObjectName("reason");
  reason->setWordWrap(true);
  reason->setFixedWidth(kFieldWidth);
  // Only the help command opens a file; everything else is an address.
  auto* copied = new QLabel(text.rfind('/', 0) == 0
                                ? "The guide's path has been copied to the clipboard:"
                                : "The address has been copied to the clipboard:",
                            &box);

  auto* field = new QTextEdit(&box);
  field->setObjectName("openText");
  field->setReadOnly(true);
  field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  field->setAcceptRichText(false);
  field->setWordWrapMode(QTextOption::WrapAnywhere);  // addresses have few blanks
  field->setTabChangesFocus(true);
  field->setPlainText(shown);
  FitHeightToText(field, shown);

  auto* buttons = new QDialogButtonBox(&box);
  QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("copyButton");
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setDefault(true);
  QObject::connect(copy, &QPushButton::clicked,
                   [shown] { QApplication::clipboard()->setText(shown); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

  auto* layout = new QGridLayout(&box);
  layout->setHorizontalSpacing(12);
  layout->addWidget(icon, 0, 0, 3, 1);
  layout->addWidget(reason, 0, 1);
  layout->addWidget(copied, 1, 1);
  layout->addWidget(field, 2, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  ok->setFocus();
  box.exec();
}
