#include "platform/widgets/presenter.h"

#include "platform/widgets/qt_presenter.h"

namespace cipherdesk::widgets {

namespace {

Presenter* installed = nullptr;

}  // namespace

Presenter& CurrentPresenter() {
  static QtPresenter qt;
  return installed != nullptr ? *installed : qt;
}

void SetPresenter(Presenter* presenter) { installed = presenter; }

}  // namespace cipherdesk::widgets
