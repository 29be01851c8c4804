#include "app/app_icon.h"

#include <QApplication>
#include <QIcon>

namespace cipherdesk {

QString MainIconPath() { return QStringLiteral(":/icons/MAINICON.xpm"); }

void InstallApplicationIcon() { QApplication::setWindowIcon(QIcon(MainIconPath())); }

}  // namespace cipherdesk
