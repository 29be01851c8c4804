#pragma once
// A presenter for tests: records every message box and error display instead
// of showing it, and answers the file-open dialog from a script. It installs
// itself for its lifetime.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/presenter.h"

namespace cipherdesk::testing {

class RecordingPresenter final : public widgets::Presenter {
 public:
  enum class Kind { Message, Error, Question };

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
    if (whileShowing) whileShowing();
  }

  void ShowError(const QString& caption, const QString& text) override {
    shown.push_back({Kind::Error, caption.toStdString(), text.toStdString()});
    if (whileShowing) whileShowing();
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

  // The next scripted answer (an index into `answers`); a question asked
  // with no answer left fails the test and takes the escape answer.
  int Ask(const QString& caption, const QString& text, const QStringList& answers, int defaultAnswer,
          int escapeAnswer) override {
    shown.push_back({Kind::Question, caption.toStdString(), text.toStdString()});
    std::vector<std::string> offered;
    for (const QString& answer : answers) offered.push_back(answer.toStdString());
    questions.push_back({offered, defaultAnswer, escapeAnswer});
    if (whileAsking) whileAsking();
    if (askAnswers.empty()) {
      ADD_FAILURE() << "a question was asked with no scripted answer left: " << text.toStdString();
      return escapeAnswer;
    }
    const int answer = askAnswers.front();
    askAnswers.pop_front();
    return answer;
  }

  [[nodiscard]] std::vector<Shown> Messages() const { return Of(Kind::Message); }
  [[nodiscard]] std::vector<Shown> Errors() const { return Of(Kind::Error); }

  // Everything shown, in order.
  std::vector<Shown> shown;
  // Answers for PickFileToOpen, taken from the front.
  std::deque<std::optional<std::string>> pickAnswers;
  // The initial path that each PickFileToOpen was given (UTF-8).
  std::vector<std::string> initialPaths;
  // Answers for Ask, taken from the front, and what each question offered.
  std::deque<int> askAnswers;
  struct Question {
    std::vector<std::string> answers;
    int defaultAnswer;
    int escapeAnswer;
  };
  std::vector<Question> questions;
  // Run while a question is open, before its answer: what another program
  // might do while the user reads.
  std::function<void()> whileAsking;
  // Run while a message box or the error display is open: what else the
  // user sees then.
  std::function<void()> whileShowing;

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
  const char* kind = box.kind == RecordingPresenter::Kind::Message ? "message"
                     : box.kind == RecordingPresenter::Kind::Error ? "error"
                                                                   : "question";
  *out << kind << " {\"" << box.caption << "\", \"" << box.text << "\"}";
}

}  // namespace cipherdesk::testing
