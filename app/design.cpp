#include "design.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The design gives point sizes; the window shows them at these pixel heights.
int PixelHeight(qreal points) {
  if (points <= 8.5) return 11;
  if (points <= 10.5) return 13;
  return 16;
}

QFont AtPixelHeight(QFont designed) {
  designed.setPixelSize(PixelHeight(designed.pointSizeF()));
  return designed;
}

int AccessKeyIndex(const QString& caption) {
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return -1;
}

// Sizes an auto-sized label to its text when it is first shown: a hidden
// screen's labels then load their fonts only if the user opens that screen.
class SizeToTextWhenShown : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* label = static_cast<QLabel*>(watched);
      label->removeEventFilter(this);
      const QFontMetrics m(label->font());
      label->resize(m.horizontalAdvance(label->text()) + 2, m.height());
    }
    return false;
  }
};

// The point sizes the design uses.
constexpr qreal kDesignPoints[] = {8.0, 10.0, 12.0};

bool DesignedInPoints(const QWidget* w) {
  const qreal points = w->font().pointSizeF();
  return std::find(std::begin(kDesignPoints), std::end(kDesignPoints), points) !=
         std::end(kDesignPoints);
}

}  // namespace

bool DesignPointsLoadAtPixelHeights(qreal dpi) {
  for (qreal points : kDesignPoints) {
    // Qt's own conversion of a point size to the pixel size it loads.
    if (qRound(std::floor(points * dpi / 72 * 100 + 0.5) / 100) != PixelHeight(points)) {
      return false;
    }
  }
  return true;
}

QStringList WithAccessKeys(const QStringList& captions) {
  QSet<QChar> used;
  for (const QString& c : captions) {
    const int k = AccessKeyIndex(c);
    if (k >= 0) used.insert(c[k].toUpper());
  }
  QStringList result;
  for (const QString& c : captions) {
    if (AccessKeyIndex(c) >= 0) {
      result << c;
      continue;
    }
    QString with = c;
    for (int i = 0; i < c.size(); ++i) {
      if (c[i] == '&') {  // skip the literal pair
        ++i;
        continue;
      }
      if (!c[i].isLetterOrNumber() || used.contains(c[i].toUpper())) continue;
      used.insert(c[i].toUpper());
      with.insert(i, '&');
      break;
    }
    result << with;
  }
  return result;
}

void AssignMenuAccessKeys(QMenuBar* bar) {
  auto assign = [](const QList<QAction*>& actions) {
    QStringList captions;
    for (QAction* a : actions) captions << a->text();
    const QStringList keyed = WithAccessKeys(captions);
    for (int i = 0; i < actions.size(); ++i) actions[i]->setText(keyed[i]);
  };
  assign(bar->actions());
  for (QAction* a : bar->actions()) {
    if (a->menu()) assign(a->menu()->actions());
  }
}

DesignFaceWhileBuilding::DesignFaceWhileBuilding() : saved_(QGuiApplication::font()) {
  // The design's regular face (unit1.ui): DejaVu Sans at 8 points.
  QFont regular = saved_;
  regular.setFamilies({QStringLiteral("DejaVu Sans")});
  regular.setPointSize(8);
  regular.setWeight(QFont::Normal);
  regular.setStyle(QFont::StyleNormal);
  // Not QApplication::setFont: that also drops the theme's class fonts.
  QGuiApplication::setFont(regular);
}

// The application passes the change on to the windows made meanwhile.
DesignFaceWhileBuilding::~DesignFaceWhileBuilding() { QGuiApplication::setFont(saved_); }

void ApplyDesignFonts(QWidget* root) {
  QList<QWidget*> fonted;
  if (root->testAttribute(Qt::WA_SetFont)) fonted << root;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->testAttribute(Qt::WA_SetFont)) fonted << w;
  }
  // Where the design's points already load at its pixel heights, setting
  // every font again would only lay out each field's text once more.
  if (!DesignPointsLoadAtPixelHeights(root->logicalDpiY()) ||
      !std::all_of(fonted.begin(), fonted.end(), DesignedInPoints)) {
    for (QWidget* w : fonted) w->setFont(AtPixelHeight(w->font()));
  }
  // Auto-sized labels follow their text on one line.
  auto* sizer = new SizeToTextWhenShown(root);
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->property("autoSize").toBool()) label->installEventFilter(sizer);
  }
}

void ApplyDesign(QMainWindow* window) {
  ApplyDesignFonts(window);
  if (auto* rule = window->findChild<QWidget*>("Splitter1")) {
    // A role, not a colour, so that the rule follows a palette switched later.
    rule->setBackgroundRole(QPalette::ToolTipText);
    rule->setAutoFillBackground(true);
  }
  AssignMenuAccessKeys(window->menuBar());
}
