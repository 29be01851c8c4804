// The form description: a JSON text resource that sets the window's
// properties and lists its controls.
//
//   window:   name, class, caption, left, top, width, height (the outer frame,
//             pixels at pixelsPerInch), color, font {name, height, color},
//             pixelsPerInch, textHeight, controls [...]
//   control:  name, class (TButton, TMemo or TOpenDialog), left, top;
//             buttons and memos also width, height, tabOrder and optionally
//             enabled (default true); buttons caption and optionally onClick
//             (a handler's name); memos optionally lines (each followed by
//             CR LF in the text).
//   The window, buttons and memos may also carry accessibleName and
//   accessibleDescription: what a screen reader says of them.
//
// Texts are UTF-8 in the resource and code page 950 byte strings in the
// program. Every mistake raises Exception naming the resource and the key.

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/button.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/open_dialog.h"
#include "platform/widgets/qt_text.h"
#include "platform/widgets/screen_fit.h"

namespace {

// Stands in for "MS Sans Serif" where it is missing: a sans-serif face with
// Traditional Chinese glyphs (Debian's fonts-wqy-zenhei).
constexpr const char* kFallbackFace = "WenQuanYi Zen Hei";

const std::set<QString> kWindowKeys = {
    "name",  "class", "caption",       "left",       "top",      "width",          "height",
    "color", "font",  "pixelsPerInch", "textHeight", "controls", "accessibleName", "accessibleDescription"};
const std::set<QString> kFontKeys = {"name", "height", "color"};
const std::set<QString> kButtonKeys = {"name",    "class",   "left",           "top",
                                       "width",   "height",  "tabOrder",       "enabled",
                                       "caption", "onClick", "accessibleName", "accessibleDescription"};
const std::set<QString> kMemoKeys = {"name",
                                     "class",
                                     "left",
                                     "top",
                                     "width",
                                     "height",
                                     "tabOrder",
                                     "enabled",
                                     "lines",
                                     "accessibleName",
                                     "accessibleDescription"};
const std::set<QString> kDialogKeys = {"name", "class", "left", "top"};

// Messages are byte strings; what the description says is UTF-8.
[[nodiscard]] ByteString Bytes(const QString& text) {
  return cipherdesk::cp950::FromUtf8(text.toStdString()).value_or(text.toLatin1().toStdString());
}

}  // namespace

// Reads one description into one form; `where` tells the error texts which
// object of the description is being read.
class FormBuilder {
 public:
  FormBuilder(TForm& form, const QString& resource) : form_(form), resource_(resource) {}

  void Build(const TForm::Handlers& handlers) {
    const QJsonObject window = ReadDocument();
    CheckKeys(window, kWindowKeys);
    form_.setObjectName(String(window, "name"));
    (void)String(window, "class");
    (void)Integer(window, "textHeight");
    const int pixelsPerInch = Integer(window, "pixelsPerInch");
    if (pixelsPerInch <= 0) Fail("the key \"pixelsPerInch\" must be positive");
    scaleX_ = form_.logicalDpiX() / static_cast<double>(pixelsPerInch);
    scaleY_ = form_.logicalDpiY() / static_cast<double>(pixelsPerInch);

    form_.setWindowTitle(cipherdesk::widgets::ToQString(Text(window, "caption")));
    DescribeForScreenReaders(window, form_);
    // The stored frame's corner; the client size is the outer size until the
    // window system tells how thick its frame is (TForm::FitOuterFrame).
    form_.outerSize_ = QSize(X(Integer(window, "width")), Y(Integer(window, "height")));
    const QPoint stored(X(Integer(window, "left")), Y(Integer(window, "top")));
    form_.move(OnScreen(stored, form_.outerSize_));
    form_.resize(form_.outerSize_);

    QPalette palette = form_.palette();
    palette.setColor(QPalette::Window, Colour(palette, window, "color"));
    form_.setAutoFillBackground(true);
    ApplyFont(Object(window, "font"), palette);
    form_.setPalette(palette);

    std::vector<std::pair<int, QWidget*>> tabOrder;
    const QJsonArray controls = Array(window, "controls");
    for (qsizetype i = 0; i < controls.size(); ++i) {
      where_ = QStringLiteral("controls[%1]").arg(i);
      if (!controls[i].isObject()) Fail("is not an object");
      AddControl(controls[i].toObject(), handlers, tabOrder);
    }
    std::stable_sort(tabOrder.begin(), tabOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    form_.tabOrder_.clear();
    for (const auto& entry : tabOrder) form_.tabOrder_.push_back(entry.second);
    for (std::size_t i = 1; i < form_.tabOrder_.size(); ++i) {
      QWidget::setTabOrder(form_.tabOrder_[i - 1], form_.tabOrder_[i]);
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    ByteString text = "Form description " + Bytes(resource_) + ": ";
    if (!where_.isEmpty()) text += Bytes(where_) + " ";
    throw Exception(text + what);
  }

  [[nodiscard]] QJsonObject ReadDocument() {
    QFile file(resource_);
    if (!file.open(QIODevice::ReadOnly)) Fail("the resource is missing");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
      Fail("is not valid JSON (" + error.errorString().toStdString() + " at offset " + std::to_string(error.offset) +
           ")");
    }
    if (!document.isObject()) Fail("does not hold an object");
    return document.object();
  }

  void CheckKeys(const QJsonObject& object, const std::set<QString>& known) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (known.count(it.key()) == 0) Fail("has the unknown key \"" + Bytes(it.key()) + "\"");
    }
  }

  [[nodiscard]] QJsonValue Required(const QJsonObject& object, const char* key) const {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) Fail(std::string("lacks the key \"") + key + "\"");
    return value;
  }

  [[nodiscard]] int Integer(const QJsonObject& object, const char* key) const {
    const QJsonValue value = Required(object, key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || std::fabs(number) > 1e9) {
      Fail(std::string("the key \"") + key + "\" is not a whole number");
    }
    return static_cast<int>(number);
  }

  [[nodiscard]] QString String(const QJsonObject& object, const char* key) const {
    const QJsonValue value = Required(object, key);
    if (!value.isString()) Fail(std::string("the key \"") + key + "\" is not a text");
    return value.toString();
  }

  // A text of the program: code page 950, or the description is wrong.
  [[nodiscard]] ByteString Text(const QJsonObject& object, const char* key) const {
    return ToCodePage(String(object, key), key);
  }

  [[nodiscard]] ByteString ToCodePage(const QString& text, const char* key) const {
    std::optional<std::string> bytes = cipherdesk::cp950::FromUtf8(text.toStdString());
    if (!bytes) Fail(std::string("the key \"") + key + "\" holds a character that code page 950 cannot represent");
    return std::move(*bytes);
  }

  [[nodiscard]] QJsonObject Object(const QJsonObject& object, const char* key) const {
    const QJsonValue value = Required(object, key);
    if (!value.isObject()) Fail(std::string("the key \"") + key + "\" is not an object");
    return value.toObject();
  }

  [[nodiscard]] QJsonArray Array(const QJsonObject& object, const char* key) const {
    const QJsonValue value = Required(object, key);
    if (!value.isArray()) Fail(std::string("the key \"") + key + "\" is not a list");
    return value.toArray();
  }

  [[nodiscard]] bool Flag(const QJsonObject& object, const char* key, bool absent) const {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return absent;
    if (!value.isBool()) Fail(std::string("the key \"") + key + "\" is not true or false");
    return value.toBool();
  }

  // The system colours by their toolkit names, from the palette in use.
  [[nodiscard]] QColor Colour(const QPalette& palette, const QJsonObject& object, const char* key) const {
    const QString name = String(object, key);
    if (name == "clBtnFace") return palette.color(QPalette::Button);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    if (name == "clWindow") return palette.color(QPalette::Base);
    if (name == "clBtnText") return palette.color(QPalette::ButtonText);
    Fail(std::string("the key \"") + key + "\" names the unknown colour \"" + Bytes(name) + "\"");
  }

  void ApplyFont(const QJsonObject& description, QPalette& palette) {
    const QString outer = where_;
    where_ = "font";
    CheckKeys(description, kFontKeys);
    QFont font = form_.font();
    // A negative height is the characters' height in pixels, a positive one
    // the cell's; either way the box is that many pixels high.
    const int height = std::abs(Integer(description, "height"));
    if (height == 0) Fail("the key \"height\" must not be 0");
    font.setFamilies(QStringList{String(description, "name"), QString::fromLatin1(kFallbackFace)});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, Y(height)));
    palette.setColor(QPalette::WindowText, Colour(palette, description, "color"));
    form_.setFont(font);
    where_ = outer;
  }

  void AddControl(const QJsonObject& description, const TForm::Handlers& handlers,
                  std::vector<std::pair<int, QWidget*>>& tabOrder) {
    const QString name = String(description, "name");
    where_ = QStringLiteral("control \"%1\"").arg(name);
    const QString kind = String(description, "class");
    const std::string key = name.toStdString();
    if (form_.objects_.count(key) != 0) Fail("is there twice");
    const int left = Integer(description, "left");
    const int top = Integer(description, "top");

    std::unique_ptr<TObject> object;
    TControl* control = nullptr;
    if (kind == "TButton") {
      CheckKeys(description, kButtonKeys);
      auto button = std::make_unique<TButton>(ToCodePage(name, "name"), &form_);
      button->SetCaption(Text(description, "caption"));
      if (description.contains("onClick")) {
        const std::string handler = String(description, "onClick").toStdString();
        const auto found = handlers.find(handler);
        if (found == handlers.end()) Fail("the key \"onClick\" names no handler: \"" + handler + "\"");
        button->OnClick = found->second;
      }
      control = button.get();
      object = std::move(button);
    } else if (kind == "TMemo") {
      CheckKeys(description, kMemoKeys);
      auto memo = std::make_unique<TMemo>(ToCodePage(name, "name"), &form_);
      ByteString text;
      if (description.contains("lines")) {
        for (const QJsonValue line : Array(description, "lines")) {
          if (!line.isString()) Fail("the key \"lines\" holds something that is not a text");
          text += ToCodePage(line.toString(), "lines") + "\r\n";
        }
      }
      memo->SetText(text);
      control = memo.get();
      object = std::move(memo);
    } else if (kind == "TOpenDialog") {
      // Its position only places it in a form designer.
      CheckKeys(description, kDialogKeys);
      object = std::make_unique<TOpenDialog>(ToCodePage(name, "name"));
    } else {
      Fail("has the unknown class \"" + Bytes(kind) + "\"");
    }

    if (control != nullptr) {
      QWidget* widget = control->Widget();
      // Placed from the top left corner and left there when the window is
      // resized.
      widget->setGeometry(X(left), Y(top), X(Integer(description, "width")), Y(Integer(description, "height")));
      control->SetEnabled(Flag(description, "enabled", true));
      DescribeForScreenReaders(description, *widget);
      tabOrder.emplace_back(Integer(description, "tabOrder"), widget);
    }
    form_.objects_.emplace(key, std::move(object));
  }

  // What a screen reader says of `widget`, where the description says it.
  void DescribeForScreenReaders(const QJsonObject& description, QWidget& widget) const {
    if (description.contains("accessibleName")) widget.setAccessibleName(String(description, "accessibleName"));
    if (description.contains("accessibleDescription")) {
      widget.setAccessibleDescription(String(description, "accessibleDescription"));
    }
  }

  // The stored place, moved onto the screen where a scaled frame would leave
  // it.
  [[nodiscard]] QPoint OnScreen(QPoint stored, QSize outer) const {
    const QScreen* screen = QGuiApplication::screenAt(stored);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return stored;
    const double scale = scaleX_ * screen->devicePixelRatio();
    return cipherdesk::widgets::FramePositionOnScreen(stored, outer, screen->availableGeometry(), scale);
  }

  [[nodiscard]] int X(int value) const { return static_cast<int>(std::lround(value * scaleX_)); }
  [[nodiscard]] int Y(int value) const { return static_cast<int>(std::lround(value * scaleY_)); }

  TForm& form_;
  QString resource_;
  QString where_;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
};

void TForm::LoadDescription(const QString& resource, const Handlers& handlers) {
  FormBuilder(*this, resource).Build(handlers);
}
