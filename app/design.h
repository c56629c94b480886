// What the stored design cannot say on this platform: fonts at the designed
// pixel heights, labels sized to their text, the rule's colour and
// the menu's automatic access keys.
#pragma once

#include <QString>
#include <QStringList>

class QMainWindow;
class QMenuBar;

void ApplyDesign(QMainWindow* window);

// Gives each caption without an access key the first letter that none of
// its siblings uses. "&&" is a literal ampersand, not an access key.
QStringList WithAccessKeys(const QStringList& captions);
void AssignMenuAccessKeys(QMenuBar* bar);

// True when Qt loads the design's 8, 10 and 12 points at the design's 11, 13
// and 16 pixels on a screen of this many dots per inch (as at 96).
bool DesignPointsLoadAtPixelHeights(qreal dpi);
