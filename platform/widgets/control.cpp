// What every control has: a name and an enabled state.

#include "platform/widgets/control.h"

#include <QWidget>

bool TControl::Enabled() const { return widget_->isEnabled(); }

void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
