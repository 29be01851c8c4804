// Prints the places and sizes of a form description, so that the real-window
// tests click where the description puts each control instead of on numbers
// copied from it. One line each: the window first, then its controls that
// have a size, as "NAME LEFT TOP WIDTH HEIGHT".
//
// usage: form_geometry DESCRIPTION.json

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>

namespace {

void PrintPlace(const QJsonObject& object) {
  std::printf("%s %d %d %d %d\n", object["name"].toString().toUtf8().constData(), object["left"].toInt(),
              object["top"].toInt(), object["width"].toInt(), object["height"].toInt());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DESCRIPTION.json\n", argv[0]);
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  if (!document.isObject()) {
    std::fprintf(stderr, "%s: %s holds no JSON object\n", argv[0], argv[1]);
    return 1;
  }
  const QJsonObject window = document.object();
  PrintPlace(window);
  for (const QJsonValue control : window["controls"].toArray()) {
    if (control.toObject().contains("width")) PrintPlace(control.toObject());
  }
  return 0;
}
