// The second yardstick of the window's start: the least window that shows a
// text, a bare Qt Widgets window of about the same size with a title and one
// text box holding one line, shown at once. Unlike the bare window it lays
// out text before it is mapped (fontconfig's configuration, a font) and,
// having a title, starts Qt's accessibility layer: what every window with
// text pays.

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Text"));
  window.resize(600, 400);
  QPlainTextEdit text(&window);
  text.setGeometry(10, 10, 300, 200);
  text.setPlainText(QStringLiteral("Memo1"));
  window.show();
  return QApplication::exec();
}
