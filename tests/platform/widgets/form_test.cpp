// Forms built from their description: what the description binds, and the
// clear errors for a description that is wrong.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <ostream>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/open_dialog.h"
#include "tests/support/temp_home.h"

namespace {

using cipherdesk::cp950::Fixed;

const QString kResource = ":/forms/TESTFORM.json";

class TestForm final : public TForm {
 public:
  explicit TestForm(TApplication* owner, const QString& resource = kResource) : TForm(owner) {
    LoadDescription(resource, {{"Button1Click",
                                [this](TObject* sender) {
                                  clicked.push_back({1, sender});
                                }},
                               {"Button2Click", [this](TObject* sender) {
                                  clicked.push_back({2, sender});
                                }}});
  }
  std::vector<std::pair<int, TObject*>> clicked;
};

[[nodiscard]] int Scaled(int value, int dpi) { return static_cast<int>(std::lround(value * dpi / 96.0)); }

TEST(Form, TakesTheWindowsPropertiesFromItsDescription) {
  const TestForm form(Application);
  const int dx = form.logicalDpiX();
  const int dy = form.logicalDpiY();
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("本範例使用 TFileStream 物件來處理檔案之加解密"));
  EXPECT_EQ(form.pos(), QPoint(Scaled(192, dx), Scaled(107, dy)));
  // Offscreen windows have no frame: the outer size is the client size.
  EXPECT_EQ(form.size(), QSize(Scaled(696, dx), Scaled(480, dy)));
  EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
  EXPECT_TRUE(form.autoFillBackground());
  EXPECT_EQ(form.font().pixelSize(), Scaled(11, dy));
  EXPECT_FALSE(form.isVisible());
}

TEST(Form, FallsBackToAChineseSansSerifFaceWhereMsSansSerifIsMissing) {
  const TestForm form(Application);
  const QFontInfo shown(form.Find<TButton>("Button1")->Button()->font());
  if (shown.family() != "MS Sans Serif") {
    EXPECT_EQ(shown.family(), "WenQuanYi Zen Hei");
  }
  EXPECT_EQ(shown.pixelSize(), Scaled(11, form.logicalDpiY()));
}

struct ControlCase {
  const char* name;
  QRect geometry;
  bool enabled;
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class FormControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(FormControl, IsCreatedNamedParentedAndPlacedByTheDescription) {
  const TestForm form(Application);
  const TControl* control = form.Find<TControl>(GetParam().name);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Name(), GetParam().name);
  EXPECT_EQ(control->Widget()->objectName(), GetParam().name);
  EXPECT_EQ(control->Widget()->parentWidget(), &form);
  const int dx = form.logicalDpiX();
  const int dy = form.logicalDpiY();
  const QRect& g = GetParam().geometry;
  EXPECT_EQ(control->Widget()->geometry(),
            QRect(Scaled(g.x(), dx), Scaled(g.y(), dy), Scaled(g.width(), dx), Scaled(g.height(), dy)));
  EXPECT_EQ(control->Enabled(), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Controls, FormControl,
                         ::testing::Values(ControlCase{"Button1", {312, 136, 75, 25}, true},
                                           ControlCase{"Button2", {312, 272, 75, 25}, false},
                                           ControlCase{"Memo1", {8, 24, 265, 121}, true},
                                           ControlCase{"Memo2", {8, 160, 265, 121}, true},
                                           ControlCase{"Button6", {352, 40, 75, 25}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Form, GivesButtonsTheirCaptionsAndMemosTheirLines) {
  const TestForm form(Application);
  EXPECT_EQ(form.Find<TButton>("Button1")->Caption(), Fixed("檔案加密"));
  EXPECT_EQ(form.Find<TButton>("Button2")->Caption(), Fixed("檔案解密"));
  EXPECT_EQ(form.Find<TButton>("Button6")->Caption(), "InitUser()");
  EXPECT_EQ(form.Find<TMemo>("Memo1")->Text(), "AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n");
  EXPECT_EQ(form.Find<TMemo>("Memo1")->Text().size(), 36u);
  EXPECT_EQ(form.Find<TMemo>("Memo2")->Text(), "");
  EXPECT_NE(form.Find<TOpenDialog>("OpenDialog1"), nullptr);
  // The right class or nothing.
  EXPECT_EQ(form.Find<TMemo>("Button1"), nullptr);
  EXPECT_EQ(form.Find<TButton>("Button9"), nullptr);
}

// Enter and the keypad's Enter click the focused button, as Space does, and
// no other: none of the buttons is the default one.
struct KeyCase {
  const char* label;
  const char* button;
  Qt::Key key;
  int handler;  // 0: the button has none
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.label; }

class FocusedButtonKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FocusedButtonKey, ClicksThatButtonOnly) {
  TestForm form(Application);
  form.Find<TButton>("Button2")->SetEnabled(true);
  form.show();
  TButton* focused = form.Find<TButton>(GetParam().button);
  focused->Widget()->setFocus(Qt::TabFocusReason);
  for (const char* name : {"Button1", "Button2", "Button6"}) {
    EXPECT_FALSE(form.Find<TButton>(name)->Button()->isDefault()) << name;
  }
  QTest::keyClick(focused->Widget(), GetParam().key);
  std::vector<std::pair<int, TObject*>> expected;
  if (GetParam().handler != 0) expected.emplace_back(GetParam().handler, focused);
  EXPECT_EQ(form.clicked, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, FocusedButtonKey,
                         ::testing::Values(KeyCase{"ReturnOnButton1", "Button1", Qt::Key_Return, 1},
                                           KeyCase{"EnterOnButton1", "Button1", Qt::Key_Enter, 1},
                                           KeyCase{"SpaceOnButton1", "Button1", Qt::Key_Space, 1},
                                           KeyCase{"ReturnOnButton2", "Button2", Qt::Key_Return, 2},
                                           KeyCase{"EnterOnButton2", "Button2", Qt::Key_Enter, 2},
                                           // No handler bound: nothing runs, and no other button
                                           // takes the key.
                                           KeyCase{"ReturnOnButton6", "Button6", Qt::Key_Return, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Form, BindsClickHandlersByNameWithTheButtonAsSender) {
  TestForm form(Application);
  TButton* button1 = form.Find<TButton>("Button1");
  TButton* button2 = form.Find<TButton>("Button2");
  button1->Click();
  button2->Click();  // disabled: no click
  button2->SetEnabled(true);
  button2->Click();
  form.Find<TButton>("Button6")->Click();  // no handler named: nothing runs
  EXPECT_EQ(form.clicked, (std::vector<std::pair<int, TObject*>>{{1, button1}, {2, button2}}));
}

TEST(Form, TabOrderFollowsTheDescriptionAndTheFocusStartsOnTheFirstThatCanTakeIt) {
  TestForm form(Application);
  // The focus chain also runs through the memos' inner widgets: only the
  // form's own controls count.
  std::vector<std::string> order;
  QWidget* const first = form.Find<TButton>("Button1")->Widget();
  QWidget* widget = first;
  do {
    if (widget->parentWidget() == &form) order.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != first && order.size() < 10);
  EXPECT_EQ(order, (std::vector<std::string>{"Button1", "Button2", "Memo1", "Memo2", "Button6"}));

  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(form.focusWidget(), form.Find<TButton>("Button1")->Widget());
}

// What a screen reader says: the description's names and descriptions, the
// caption where it gives no name; the window announced as a window.
TEST(Form, GivesScreenReadersWhatTheDescriptionSays) {
  const TestForm form(Application);
  const auto* button1 = form.Find<TButton>("Button1")->Widget();
  const auto* memo1 = form.Find<TMemo>("Memo1")->Widget();
  EXPECT_EQ(button1->accessibleName(), QString::fromUtf8("加密檔案"));
  EXPECT_EQ(button1->accessibleDescription(), QString::fromUtf8("把文字加密"));
  EXPECT_EQ(memo1->accessibleName(), QString::fromUtf8("要加密的文字"));
  EXPECT_EQ(memo1->accessibleDescription(), QString::fromUtf8("第一個文字框"));
  EXPECT_EQ(form.accessibleDescription(), QString::fromUtf8("測試用的視窗"));
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(const_cast<TestForm*>(&form));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  QAccessibleInterface* button2 = QAccessible::queryAccessibleInterface(form.Find<TButton>("Button2")->Widget());
  ASSERT_NE(button2, nullptr);
  EXPECT_EQ(button2->text(QAccessible::Name), QString::fromUtf8("檔案解密"));
}

TEST(Form, ControlsKeepTheirPlaceAndSizeWhenTheWindowIsResized) {
  TestForm form(Application);
  form.show();
  const QRect before = form.Find<TMemo>("Memo1")->Widget()->geometry();
  form.resize(form.width() / 2, form.height() * 2);
  EXPECT_EQ(form.Find<TMemo>("Memo1")->Widget()->geometry(), before);
}

TEST(Form, RunShowsTheMainWindowAndReturnsWhenItIsClosed) {
  char exe[] = "DEMO.EXE";
  char* argv[] = {exe, nullptr};
  int argc = 1;
  TApplication application(argc, argv);
  TestForm* form = nullptr;
  application.CreateForm(form);
  ASSERT_EQ(application.MainForm(), form);
  bool shownWhileRunning = false;
  QTimer::singleShot(0, [&] {
    shownWhileRunning = form->isVisible();
    form->close();
  });
  application.Run();
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_FALSE(form->isVisible());
}

// Each wrong description: what is changed in the good one, and words its
// error must contain.
struct WrongCase {
  const char* label;
  std::function<void(QJsonObject&)> change;
  std::vector<std::string> words;
};

void PrintTo(const WrongCase& c, std::ostream* out) { *out << c.label; }

void ChangeControl(QJsonObject& window, int index, const std::function<void(QJsonObject&)>& change) {
  QJsonArray controls = window["controls"].toArray();
  QJsonObject control = controls[index].toObject();
  change(control);
  controls[index] = control;
  window["controls"] = controls;
}

class WrongDescription : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongDescription, RaisesAnExceptionNamingTheResourceAndTheKey) {
  const cipherdesk::testing::TempHome home;
  QFile good(kResource);
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  QJsonObject window = QJsonDocument::fromJson(good.readAll()).object();
  GetParam().change(window);
  const std::string path = (home.Root() / "wrong.json").string();
  cipherdesk::testing::WriteFile(path, QJsonDocument(window).toJson().toStdString());
  try {
    const TestForm form(Application, QString::fromStdString(path));
    FAIL() << "no error raised";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find(path), std::string::npos) << error.Message();
    for (const std::string& word : GetParam().words) {
      EXPECT_NE(error.Message().find(word), std::string::npos) << error.Message() << " lacks " << word;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongDescription,
    ::testing::Values(
        WrongCase{"WindowLacksCaption", [](QJsonObject& w) { w.remove("caption"); }, {"caption"}},
        WrongCase{"WindowLacksControls", [](QJsonObject& w) { w.remove("controls"); }, {"controls"}},
        WrongCase{"FontLacksHeight",
                  [](QJsonObject& w) {
                    QJsonObject font = w["font"].toObject();
                    font.remove("height");
                    w["font"] = font;
                  },
                  {"font", "height"}},
        WrongCase{"ControlLacksWidth",
                  [](QJsonObject& w) { ChangeControl(w, 0, [](QJsonObject& c) { c.remove("width"); }); },
                  {"Button2", "width"}},
        WrongCase{"ButtonLacksCaption",
                  [](QJsonObject& w) { ChangeControl(w, 0, [](QJsonObject& c) { c.remove("caption"); }); },
                  {"Button2", "caption"}},
        WrongCase{"AccessibleNameNotAText",
                  [](QJsonObject& w) { ChangeControl(w, 1, [](QJsonObject& c) { c["accessibleName"] = 3; }); },
                  {"Memo1", "accessibleName"}},
        WrongCase{"DialogWithAnAccessibleName",
                  [](QJsonObject& w) { ChangeControl(w, 5, [](QJsonObject& c) { c["accessibleName"] = "x"; }); },
                  {"OpenDialog1", "accessibleName"}},
        WrongCase{"ControlLacksName",
                  [](QJsonObject& w) { ChangeControl(w, 1, [](QJsonObject& c) { c.remove("name"); }); },
                  {"controls[1]", "name"}},
        WrongCase{"UnknownClass",
                  [](QJsonObject& w) { ChangeControl(w, 1, [](QJsonObject& c) { c["class"] = "TLabel"; }); },
                  {"Memo1", "TLabel"}},
        WrongCase{"HandlerMissing",
                  [](QJsonObject& w) { ChangeControl(w, 2, [](QJsonObject& c) { c["onClick"] = "Button9Click"; }); },
                  {"Button1", "onClick", "Button9Click"}},
        WrongCase{"UnknownKey",
                  [](QJsonObject& w) { ChangeControl(w, 1, [](QJsonObject& c) { c["anchors"] = 1; }); },
                  {"Memo1", "anchors"}},
        WrongCase{"NumberAsText",
                  [](QJsonObject& w) { ChangeControl(w, 2, [](QJsonObject& c) { c["left"] = "312"; }); },
                  {"Button1", "left"}},
        WrongCase{"UnknownColour", [](QJsonObject& w) { w["color"] = "clPurple"; }, {"color", "clPurple"}},
        WrongCase{"CaptionCodePage950CannotHold",
                  [](QJsonObject& w) { w["caption"] = QString::fromUtf8("\xF0\x9F\x98\x80"); },
                  {"caption", "code page 950"}},
        WrongCase{"NameTwice",
                  [](QJsonObject& w) { ChangeControl(w, 3, [](QJsonObject& c) { c["name"] = "Memo1"; }); },
                  {"Memo1", "twice"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WrongDescriptionResource, AMissingOrMalformedResourceRaisesAnExceptionNamingIt) {
  const cipherdesk::testing::TempHome home;
  const std::string broken = (home.Root() / "broken.json").string();
  cipherdesk::testing::WriteFile(broken, "{\"name\": ");
  for (const std::string& resource : {std::string(":/forms/NONE.json"), broken}) {
    try {
      const TestForm form(Application, QString::fromStdString(resource));
      ADD_FAILURE() << "no error raised for " << resource;
    } catch (const Exception& error) {
      EXPECT_NE(error.Message().find(resource), std::string::npos) << error.Message();
    }
  }
}

}  // namespace
