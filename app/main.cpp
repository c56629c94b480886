#include "application.h"
#include "unit1.h"

int main(int argc, char** argv) {
  if (!PrepareDisplay()) return 1;
  NocturoApplication app(argc, argv);
  ApplyApplicationLook();
  // Set before show() so that the window is mapped with its icon.
  QApplication::setWindowIcon(ApplicationIcon());
  new TForm1;
  Form1->show();
  const int status = app.exec();
  delete Form1;
  return status;
}
