"""Reads the window program over AT-SPI as a screen reader does, with
pyatspi on the accessibility bus.

usage: atspi_check.py window   # every control's role, name and description;
                               # InitUser() pressed, its boxes read as alerts
                               # of the kind "訊息"; a hex text that is none
                               # decrypted: the error display, of the kind
                               # "錯誤", its icon named
       atspi_check.py progress # the progress box: the bar's value, Cancel
Prints what it found; exits 1 with the reason when something is missing.
"""
import sys
import time

import pyatspi

APPLICATION = "cipherdesk"
CAPTION = "本範例使用 TFileStream 物件來處理檔案之加解密"
TIMEOUT = 30

# role, name, words its description must hold
CONTROLS = [
    ("push button", "檔案加密", "c:\\2.txt"),
    ("push button", "檔案解密", "c:\\3.txt"),
    ("push button", "任何檔案加解密，巡迴測試", ".EnCrypt"),
    ("push button", "字串加密", "十六進位"),
    ("push button", "字串解密", "十六進位"),
    ("push button", "建立金鑰容器 InitUser()", "金鑰容器"),
    ("text", "要加密的文字", "第一個文字框"),
    ("text", "加密後的內容", "第二個文字框"),
    ("text", "解密後的文字", "第三個文字框"),
]


def fail(reason):
    print("AT-SPI check FAILED: " + reason, file=sys.stderr)
    sys.exit(1)


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def wait_for(what, find):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail(what + " did not appear on the accessibility bus within %ds" % TIMEOUT)


def application():
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == APPLICATION:
                return app
        return None
    return wait_for("the application " + APPLICATION, find)


def first(app, role, name=None):
    def find():
        for node in walk(app):
            if node.getRoleName() == role and (name is None or node.name == name):
                return node
        return None
    return wait_for("a %s%s" % (role, "" if name is None else " named " + name), find)


# Each box's kind, in its description; the error display's icon carries it
# as its name, the message box has none.
MESSAGE, ERROR = "訊息", "錯誤"


def check_kind(alert, kind):
    if alert.description != kind:
        fail("the alert %s is described as %r, not as its kind %r" % (alert.name, alert.description, kind))
    images = [n for n in walk(alert) if n.getRoleName() == "image"]
    if kind == MESSAGE:
        if images:
            fail("the message box shows an image: %r" % [n.name for n in images])
    elif [n.name for n in images] != [kind]:
        fail("the %s alert's icon is %r, not one image named %r" % (kind, [n.name for n in images], kind))


def alert_text(alert):
    return " ".join(n.name for n in walk(alert) if n.getRoleName() == "label")


def press(node):
    actions = node.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index) in ("press", "click", "Press"):
            actions.doAction(index)
            return
    actions.doAction(0)


def check_window():
    app = application()
    frame = first(app, "frame", CAPTION)
    if not frame.description:
        fail("the window has no description")
    print("frame: %s / %s" % (frame.name, frame.description))
    seen = [(n.getRoleName(), n.name, n.description) for n in walk(frame)]
    for role, name, words in CONTROLS:
        matches = [s for s in seen if s[0] == role and s[1] == name]
        if not matches:
            fail("no %s named %s; the window holds %r" % (role, name, seen))
        if words not in matches[0][2]:
            fail("the %s %s is described as %r, without %r" % (role, name, matches[0][2], words))
        print("%s: %s / %s" % matches[0])
    for role, name, description in seen:
        if role in ("push button", "text") and (not name or not description):
            fail("a %s has no name or no description: %r / %r" % (role, name, description))
    # The key setup speaks in message boxes: each is read as an alert.
    press(first(frame, "push button", "建立金鑰容器 InitUser()"))
    alert = first(app, "alert")
    text = alert_text(alert)
    if "container" not in text.lower():
        fail("the alert says %r, not what the key setup created" % text)
    check_kind(alert, MESSAGE)
    print("alert: %s / %s" % (text.strip(), alert.description))
    press(first(alert, "push button", "OK"))
    # The pairs' boxes follow: each read and answered the same way.
    while True:
        time.sleep(1)
        more = [n for n in walk(app) if n.getRoleName() == "alert"]
        if not more:
            break
        check_kind(more[0], MESSAGE)
        print("alert: %s / %s" % (alert_text(more[0]).strip(), more[0].description))
        press(first(more[0], "push button", "OK"))
    # A hex text that is none: the error display, the same title, its own kind.
    first(frame, "text", "加密後的內容").queryEditableText().setTextContents("ZZ")
    press(first(frame, "push button", "字串解密"))
    alert = first(app, "alert")
    text = alert_text(alert)
    if "ZZ' is not a valid integer value." not in text:
        fail("the error display says %r, not that ZZ is no number" % text)
    if alert.name != APPLICATION:
        fail("the error display is named %r, not %s" % (alert.name, APPLICATION))
    check_kind(alert, ERROR)
    print("error display: %s / %s, its icon named %s" % (text, alert.description, ERROR))
    press(first(alert, "push button", "OK"))
    # Gone before the window is asked to close, which a box would refuse.
    wait_for("the end of the error display",
             lambda: None if any(n.getRoleName() == "alert" for n in walk(app)) else True)


def check_progress():
    app = application()
    bar = first(app, "progress bar", "進度")
    value = bar.queryValue()
    deadline = time.monotonic() + TIMEOUT
    while value.currentValue <= value.minimumValue and time.monotonic() < deadline:
        time.sleep(0.2)
    if not value.minimumValue < value.currentValue <= value.maximumValue:
        fail("the bar reports %s in %s..%s" % (value.currentValue, value.minimumValue, value.maximumValue))
    print("progress bar: %s, %s of %s..%s" % (bar.description, value.currentValue, value.minimumValue,
                                             value.maximumValue))
    cancel = first(app, "push button", "取消")
    if not cancel.description:
        fail("取消 has no description")
    print("cancel: %s" % cancel.description)
    press(cancel)


if __name__ == "__main__":
    {"window": check_window, "progress": check_progress}[sys.argv[1]]()
