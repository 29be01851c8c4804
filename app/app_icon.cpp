#include "app/app_icon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace cipherdesk {
namespace {

// The icon's file is C source as well as a picture: compiled in, it is read
// by Qt's XPM reader at once. Through a file name Qt would first load every
// image format plugin on the system to ask each whether it knows the data.
#include "cipherdesk.xpm"

}  // namespace

QString MainIconPath() { return QStringLiteral(":/icons/MAINICON.xpm"); }

void InstallApplicationIcon() { QApplication::setWindowIcon(QIcon(QPixmap::fromImage(QImage(cipherdesk_xpm)))); }

}  // namespace cipherdesk
