// A drag source for the real-window tests, as a file manager is one: a small
// window named "cipherdesk drag source" at LEFT,TOP that, once the mouse is
// pressed on it, drags the given files as file: URLs, offering a copy or a
// move. It prints "dragging" once the drag has begun, and when the drop is
// made what the target answered ("copy", "move" or "ignore"); then it stays,
// since the target fetches the dropped data from it only afterwards: end it
// with a signal.
//
// usage: drag_files LEFT TOP FILE...

#include <QApplication>
#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class DragSource final : public QWidget {
 public:
  explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) { setWindowTitle("cipherdesk drag source"); }

 protected:
  void mousePressEvent(QMouseEvent* /*event*/) override {
    auto* drag = new QDrag(this);
    auto* files = new QMimeData;
    files->setUrls(urls_);
    drag->setMimeData(files);
    std::puts("dragging");
    std::fflush(stdout);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    std::puts(action == Qt::CopyAction ? "copy" : action == Qt::MoveAction ? "move" : "ignore");
    std::fflush(stdout);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LEFT TOP FILE...\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (int i = 3; i < argc; ++i) urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  DragSource source(urls);
  source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 120, 80);
  source.show();
  return QApplication::exec();
}
