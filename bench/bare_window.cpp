// The yardstick of the window's start: a bare Qt Widgets window of about the
// same size, shown at once.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(600, 400);
  window.show();
  return QApplication::exec();
}
