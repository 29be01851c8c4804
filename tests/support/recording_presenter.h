#pragma once
// A presenter for tests: records every message box and error display instead
// of showing it, and answers the file-open dialog from a script. It installs
// itself for its lifetime.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/presenter.h"

namespace cipherdesk::testing {

class RecordingPresenter final : public widgets::Presenter {
 public:
  enum class Kind { Message, Error };

  // What one box showed, as UTF-8.
  struct Shown {
    Kind kind;
    std::string caption;
    std::string text;
    bool operator==(const Shown&) const = default;
  };

  RecordingPresenter() { widgets::SetPresenter(this); }
  ~RecordingPresenter() override { widgets::SetPresenter(nullptr); }
  RecordingPresenter(const RecordingPresenter&) = delete;
  RecordingPresenter& operator=(const RecordingPresenter&) = delete;

  void ShowMessage(const QString& caption, const QString& text) override {
    shown.push_back({Kind::Message, caption.toStdString(), text.toStdString()});
  }

  void ShowError(const QString& caption, const QString& text) override {
    shown.push_back({Kind::Error, caption.toStdString(), text.toStdString()});
  }

  // The next scripted answer (UTF-8 path, nullopt = cancel); a dialog opened
  // with no answer left fails the test and is cancelled.
  std::optional<QString> PickFileToOpen(const QString& initialPath) override {
    initialPaths.push_back(initialPath.toStdString());
    if (pickAnswers.empty()) {
      ADD_FAILURE() << "the file dialog was opened with no scripted answer left";
      return std::nullopt;
    }
    std::optional<std::string> answer = pickAnswers.front();
    pickAnswers.pop_front();
    if (!answer) return std::nullopt;
    return QString::fromStdString(*answer);
  }

  [[nodiscard]] std::vector<Shown> Messages() const { return Of(Kind::Message); }
  [[nodiscard]] std::vector<Shown> Errors() const { return Of(Kind::Error); }

  // Everything shown, in order.
  std::vector<Shown> shown;
  // Answers for PickFileToOpen, taken from the front.
  std::deque<std::optional<std::string>> pickAnswers;
  // The initial path that each PickFileToOpen was given (UTF-8).
  std::vector<std::string> initialPaths;

 private:
  [[nodiscard]] std::vector<Shown> Of(Kind kind) const {
    std::vector<Shown> result;
    for (const Shown& box : shown) {
      if (box.kind == kind) result.push_back(box);
    }
    return result;
  }
};

inline void PrintTo(const RecordingPresenter::Shown& box, std::ostream* out) {
  *out << (box.kind == RecordingPresenter::Kind::Message ? "message" : "error") << " {\"" << box.caption
       << "\", \"" << box.text << "\"}";
}

}  // namespace cipherdesk::testing
