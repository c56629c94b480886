// The toolkit's floor for start-up: a Qt Widgets main window of the same
// make-up as Nocturo's (menu bar, three panels, about sixty child widgets at
// fixed positions), with nothing else: no design file, no picture, no settings.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

// Builds the whole widget tree before the window is shown, then stays in the event loop until the
// window closes. Three panels lie on top of each other below a one-pixel rule, and just the first
// is visible. Each widget made with new has a parent that deletes it, and the window, declared
// after the application object, is destroyed before it.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Startup Floor");
  QMenu* type = window.menuBar()->addMenu("&Type");
  type->addAction("&One")->setCheckable(true);
  type->addAction("&Two")->setCheckable(true);
  // These entries sit directly on the menu bar as plain actions, without a menu below them.
  for (const char* item : {"&Filters", "&Help", "&About", "&Exit"}) window.menuBar()->addAction(item);

  auto* client = new QWidget;
  window.setCentralWidget(client);
  client->setFixedSize(350, 282);
  auto* rule = new QFrame(client);
  rule->setGeometry(0, 0, 350, 1);
  QFrame* panels[3];
  for (QFrame*& p : panels) {
    p = new QFrame(client);
    // Starting at y = 1 under the rule, 281 pixels reach exactly the client's height of 282.
    p->setGeometry(0, 1, 350, 281);
  }
  auto* left = new QGroupBox(" Target ", panels[0]);
  left->setGeometry(16, 8, 153, 241);
  auto* right = new QGroupBox(" Output ", panels[0]);
  right->setGeometry(175, 8, 154, 182);
  for (int i = 0; i < 10; ++i) {
    (new QLabel(QString("Label %1").arg(i), left))->move(16 + 72 * (i % 2), 16 + 20 * i);
  }
  for (int i = 0; i < 7; ++i) (new QLineEdit(left))->setGeometry(16 + 72 * (i % 2), 32 + 28 * i, 41, 21);
  for (int i = 0; i < 6; ++i) (new QLabel(QString("Text %1").arg(i), right))->move(16, 16 + 24 * i);
  for (int i = 0; i < 4; ++i) (new QLineEdit(right))->setGeometry(16 + 72 * (i % 2), 48 + 50 * (i / 2), 49, 21);
  (new QPushButton("&Run", panels[0]))->setGeometry(191, 227, 49, 25);
  (new QPushButton("&Clear", panels[0]))->setGeometry(268, 227, 49, 25);
  (new QCheckBox("&Always", panels[0]))->setGeometry(206, 196, 105, 25);
  // Six boxes fill a column before the next begins: i = 7 gives column 1, row 1, so x = 145 and y
  // = 53.
  for (int i = 0; i < 11; ++i) (new QCheckBox(QString("Filter %1").arg(i), panels[1]))->setGeometry(28 + 117 * (i / 6), 32 + 21 * (i % 6), 97, 17);
  for (int i = 0; i < 6; ++i) (new QLabel(QString("Band %1").arg(i), panels[1]))->move(236, 54 + 21 * i);
  for (int i = 0; i < 2; ++i) (new QPushButton(QString("Button %1").arg(i), panels[1]))->setGeometry(41 + 112 * i, 168, 89, 25);
  for (int i = 0; i < 7; ++i) (new QLabel(QString("About %1").arg(i), panels[2]))->move(40, 24 + 24 * i);
  for (int i = 0; i < 2; ++i) (new QPushButton(QString("Go %1").arg(i), panels[2]))->setGeometry(54, 160 + 56 * i, 195, 25);
  // An explicit hide holds when the parent is shown, so window.show() leaves these two panels
  // invisible.
  panels[1]->hide();
  panels[2]->hide();
  // The hint takes in the menu bar and the fixed client size, so this must follow both.
  window.setFixedSize(window.sizeHint());
  window.show();
  return app.exec();
}
