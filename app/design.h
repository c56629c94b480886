// What the stored design cannot say on this platform: fonts at the designed
// pixel heights, labels sized to their text, the rule's colour and
// the menu's automatic access keys.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QMainWindow;
class QMenuBar;
class QWidget;

void ApplyDesign(QMainWindow* window);
// The part of the design a screen built later needs: its fonts and labels.
void ApplyDesignFonts(QWidget* root);

// Lends the design's regular face to the application while the form is
// built. Each field first lays out its empty text in the application's font
// (QLineEdit's constructor does), and loading that face, which the window
// never shows, costs more than the rest of building a field. The font is
// given back on destruction; class fonts from the desktop's theme are left
// as they are.
class DesignFaceWhileBuilding {
 public:
  DesignFaceWhileBuilding();
  ~DesignFaceWhileBuilding();
  DesignFaceWhileBuilding(const DesignFaceWhileBuilding&) = delete;
  DesignFaceWhileBuilding& operator=(const DesignFaceWhileBuilding&) = delete;

 private:
  QFont saved_;
};

// Gives each caption without an access key the first letter that none of
// its siblings uses. "&&" is a literal ampersand, not an access key.
QStringList WithAccessKeys(const QStringList& captions);
void AssignMenuAccessKeys(QMenuBar* bar);

// True when Qt loads the design's 8, 10 and 12 points at the design's 11, 13
// and 16 pixels on a screen of this many dots per inch (as at 96).
bool DesignPointsLoadAtPixelHeights(qreal dpi);
