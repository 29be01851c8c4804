#include "platform/toolkit/widgets/presenter.h"

#include "platform/toolkit/widgets/qt_presenter.h"

namespace {

Presenter* installed = nullptr;

}  // namespace

Presenter& CurrentPresenter() {
  static cipherdesk::widgets::QtPresenter qt;
  return installed != nullptr ? *installed : qt;
}

void SetPresenter(Presenter* presenter) { installed = presenter; }
