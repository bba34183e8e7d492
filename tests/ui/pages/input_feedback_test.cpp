// Where input goes and what the window shows about it: focus comes back after every box, and
// a drop zone lights up while files hover over it.

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_or_hide_dialog.h"
#include "ui/dialogs/focus_return.h"
#include "ui/pages/drop_zone.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {

// Stands in for a box that leaves focus nowhere, as X without a window manager does.
QString drop_focus() {
    // Clears only the focus widget; the window stays active. The pointer is null when no widget of
    // the program has keyboard focus, and then there is nothing to clear.
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr) focused->clearFocus();
    return {};
}

// Stands in for a real box, which is a window of its own: it takes the activation and keeps
// it after it closes, unless the program asks for it back.
class ActivationThief {
  public:
    ActivationThief() { window.resize(120, 60); }
    QString operator()() {
        // Shown first, because a hidden window cannot be activated.
        window.show();
        window.activateWindow();
        // Whether it got the activation shows in what the test then sees of the window.
        static_cast<void>(QTest::qWaitForWindowActive(&window));
        // The window is not hidden here, so it stays on screen until the thief is destroyed at the
        // end of the test that made it.
        return {};
    }

  private:
    // Having no parent makes it a top-level window, which is what lets it compete with the app's
    // window for the activation.
    QWidget window;
};

// Gives text rather than a pointer, so a failed comparison prints what held the focus. A widget
// without an object name is reported by its class name, and no focus at all as "nothing".
QString focus_owner() {
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) return QStringLiteral("nothing");
    return focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                           : focused->objectName();
}

// Sends only the enter event, with neither a drop nor a leave after it, so a zone that lit up
// stays lit until drag_away(). The event keeps a pointer to the mime data without owning it; both
// live on this stack, and sendEvent() returns only once the event is handled.
bool drag_over(DropZone* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return target->highlighted();
}

void drag_away(DropZone* target) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
}

// The cast gives null for a widget of any other type, and the callers use the result unchecked, so
// the name must be that of a DropZone.
DropZone* drop_zone(CloakerApp& app, const char* name) {
    return qobject_cast<DropZone*>(zone(app, name));
}

}  // namespace

// Each test opens its own app on its own Workspace, so no focus, password or grab carries over to
// the next. A slot ending in _data fills the table for the slot named like it, which then runs
// once per row.
class InputFeedbackTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this after each test, and after each row of one. Objects given to deleteLater()
    // wait for a posted event that processEvents() alone need not deliver, so it is sent here by
    // its type before the next test begins.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void focus_returns_to_the_current_page_entry_after_a_box_data();
    void focus_returns_to_the_current_page_entry_after_a_box();
    void focus_returns_to_the_dialog_holding_the_grab();
    void focus_returns_after_the_file_chooser();
    void a_cancelled_chooser_does_nothing_data();
    void a_cancelled_chooser_does_nothing();
    void activation_comes_back_after_a_box_that_took_it();
    void activation_and_the_button_come_back_to_the_dialog_holding_the_grab();
    void a_pause_gives_the_button_back_to_the_keyboard();
    void zone_lights_up_only_for_local_files_data();
    void zone_lights_up_only_for_local_files();
    void zone_stays_dark_while_a_dialog_holds_the_grab();
};

void InputFeedbackTest::focus_returns_to_the_current_page_entry_after_a_box_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("zone_name");
    QTest::addColumn<QString>("entry_name");
    QTest::newRow("encrypt page, weak password box") << 0 << "encrypt_drop"
                                                     << "encrypt_password_entry";
    QTest::newRow("decrypt page, missing password box") << 1 << "decrypt_drop"
                                                        << "decrypt_password_entry";
}

void InputFeedbackTest::focus_returns_to_the_current_page_entry_after_a_box() {
    QFETCH(int, page);
    QFETCH(QString, zone_name);
    QFETCH(QString, entry_name);
    // Locals are destroyed in reverse order: declared first, the workspace outlives the app opened
    // on it.
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // can be judged only after this wait.
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    // The entry expected to get the focus is the one on the page in front, so the row's page is
    // brought forward before the drop.
    app->findChild<QTabWidget*>()->setCurrentIndex(page);
    prompter->observe = drop_focus;

    // No password has been typed, so the drop is refused with a box, and drop_focus takes the
    // focus away.
    drop_files(zone(*app, zone_name.toLatin1().constData()), {qs(work.file("a.txt"))});

    QCOMPARE(prompter->messages.size(), 1u);
    // The box must have been asked for by the time drop_files() returns, but the focus may come
    // back later through the event loop, so this comparison is retried.
    QTRY_COMPARE(focus_owner(), entry_name);
}

void InputFeedbackTest::focus_returns_to_the_dialog_holding_the_grab() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    // With a password that passes the rules the drop succeeds, and the dialog opens after the box
    // instead of the page getting the focus back.
    type_encryption_password(*app, kStrong);
    prompter->observe = drop_focus;

    drop_files(zone(*app, "encrypt_drop"), {qs(work.file("a.txt"))});

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Encrypted"));
    QWidget* holder = app->input_grab().holder();
    // Also fails when nothing holds the grab, since qobject_cast gives null for null.
    QVERIFY(qobject_cast<DeleteOrHideDialog*>(holder) != nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), holder);
    // The focus belongs to the dialog itself here, not to one of its buttons.
    QCOMPARE(QApplication::focusWidget(), holder);
    // Escape reaches the dialog, so it can be dismissed from the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Reads the dialog after it was dismissed, which relies on Escape not deleting it on the spot.
    QVERIFY(!holder->isVisible());
}

void InputFeedbackTest::focus_returns_after_the_file_chooser() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    zone(*app, "encrypt_drop")->setFocus();
    prompter->next_choice = QStringList();  // the user cancels the chooser
    // Takes away the focus just given to the zone, so the entry can have it at the end only if
    // something hands it over. keyClick() names its target and needs no focus there.
    drop_focus();

    QTest::keyClick(zone(*app, "encrypt_drop"), Qt::Key_Return);
    // Gives work left in the event queue its turn, as the count below is compared without waiting.
    QCoreApplication::processEvents();

    QCOMPARE(prompter->choices_asked, 1);
    QTRY_COMPARE(focus_owner(), QStringLiteral("encrypt_password_entry"));
}

void InputFeedbackTest::a_cancelled_chooser_does_nothing_data() {
    QTest::addColumn<QString>("zone_name");
    QTest::addColumn<QString>("entry_name");
    // Both what is typed before the chooser opens and what must still be in the entry after it.
    QTest::addColumn<QString>("typed");
    // Empty, a drop would be refused with a box; with a password, a drop would clear it.
    QTest::newRow("encrypt, nothing typed") << "encrypt_drop"
                                            << "encrypt_password_entry"
                                            << "";
    QTest::newRow("encrypt, a password typed") << "encrypt_drop"
                                               << "encrypt_password_entry" << kStrong;
    QTest::newRow("decrypt, nothing typed") << "decrypt_drop"
                                            << "decrypt_password_entry"
                                            << "";
    QTest::newRow("decrypt, a password typed") << "decrypt_drop"
                                               << "decrypt_password_entry" << kStrong;
}

void InputFeedbackTest::a_cancelled_chooser_does_nothing() {
    QFETCH(QString, zone_name);
    QFETCH(QString, entry_name);
    QFETCH(QString, typed);
    Workspace work;
    auto [app, prompter] = open_app(work);
    // The encrypt page has two entries, password and confirmation, which one helper fills
    // together; the decrypt page has one.
    if (zone_name == "encrypt_drop") {
        type_encryption_password(*app, typed);
    } else {
        type_password(entry(*app, "decrypt_password_entry"), typed);
    }
    prompter->next_choice = QStringList();  // the user cancels the chooser
    // Listed before the key press, so that anything a cancelled choice wrote to the workspace root
    // shows as a difference at the end.
    const QStringList before = work.entries(work.root());

    QTest::keyClick(zone(*app, zone_name.toLatin1().constData()), Qt::Key_Return);
    QTRY_COMPARE(prompter->choices_asked, 1);
    // The checks below are for things that must not happen, and those cannot be waited for.
    // Draining the queue first lets a late box or a late clearing of the entry show up.
    QCoreApplication::processEvents();

    QVERIFY(prompter->messages.empty());
    QCOMPARE(typed_text(entry(*app, entry_name.toLatin1().constData())), typed);
    if (zone_name == "encrypt_drop") {
        QCOMPARE(typed_text(entry(*app, "encrypt_confirm_entry")), typed);
    }
    QCOMPARE(work.entries(work.root()), before);
}

void InputFeedbackTest::activation_comes_back_after_a_box_that_took_it() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    ActivationThief thief;
    // std::function copies what it is given and a QWidget cannot be copied, so a reference is
    // passed. The thief must therefore still be alive when the box comes up.
    prompter->observe = std::ref(thief);

    drop_files(zone(*app, "encrypt_drop"), {qs(work.file("a.txt"))});

    QCOMPARE(prompter->messages.size(), 1u);
    // Activation is awaited before focus, since no entry can be the focus widget while another
    // program window is the active one.
    QTRY_COMPARE(QApplication::activeWindow(), app.get());
    QTRY_COMPARE(focus_owner(), QStringLiteral("encrypt_password_entry"));
}

void InputFeedbackTest::activation_and_the_button_come_back_to_the_dialog_holding_the_grab() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    // Opens the dialog directly, with no encryption and no box before it.
    app->ask_delete_or_hide(work.file("a.txt"));
    QWidget* holder = app->input_grab().holder();
    QVERIFY(QTest::qWaitForWindowActive(holder));
    auto* hide = holder->findChild<QPushButton*>(QStringLiteral("hide_button"));
    // The buttons may still be disabled when the dialog appears, and setFocus() on a disabled
    // widget does not give it the focus.
    QTRY_VERIFY(hide->isEnabled());
    hide->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), hide);
    ActivationThief thief;
    // Called by hand, because no box is shown here; return_focus() is then tested on its own.
    thief();

    return_focus(app.get(), app->input_grab());

    QTRY_COMPARE(QApplication::activeWindow(), holder);
    QCOMPARE(QApplication::focusWidget(), hide);
}

void InputFeedbackTest::a_pause_gives_the_button_back_to_the_keyboard() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    app->ask_delete_or_hide(work.file("a.txt"));
    auto* dialog = qobject_cast<DeleteOrHideDialog*>(app->input_grab().holder());
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* hide = dialog->findChild<QPushButton*>(QStringLiteral("hide_button"));
    QTRY_VERIFY(hide->isEnabled());
    hide->setFocus(Qt::TabFocusReason);

    // Qt moves the focus off a widget that gets disabled, so finding it on the button at the end
    // means it was given back and not merely kept.
    dialog->hold_buttons();
    QVERIFY(!hide->isEnabled());

    QTRY_VERIFY(hide->isEnabled());
    QCOMPARE(QApplication::focusWidget(), hide);
}

void InputFeedbackTest::zone_lights_up_only_for_local_files_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("lit");
    // Nothing here creates this path. Both addresses end in the same file name, so only the kind
    // of address tells the rows apart.
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    const QUrl web(QStringLiteral("https://example.org/a.txt"));
    QTest::newRow("local file") << QList<QUrl>{local} << true;
    // One local file is enough, even when it is not the first address.
    QTest::newRow("web address and a local file") << QList<QUrl>{web, local} << true;
    QTest::newRow("web address only") << QList<QUrl>{web} << false;
    QTest::newRow("no addresses at all") << QList<QUrl>{} << false;
}

void InputFeedbackTest::zone_lights_up_only_for_local_files() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, lit);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    DropZone* target = drop_zone(*app, "encrypt_drop");
    // The resting colour is read from the zone itself before the drag, so the test needs no fixed
    // value for it and can check that the same colour returns.
    const QColor dark = target->grab().toImage().pixelColor(target->rect().center());

    QCOMPARE(drag_over(target, urls), lit);
    const QImage look = target->grab().toImage();
    // The picture is for a person to look at; whether it was saved is not checked.
    if (lit)
        app->QWidget::grab().save(QCoreApplication::applicationDirPath() + "/drop_zone_lit.png");
    QCOMPARE(look.pixelColor(target->rect().center()) != dark, lit);
    if (lit) {
        // Border and background both in the accent colour.
        QCOMPARE(look.pixelColor(0, target->height() / 2), QColor(0x3B8ED0));
        // The accent 0x3B8ED0 has red 59 and blue 208. The centre is held only to that order, blue
        // above red, so a paler tint passes too.
        QCOMPARE(look.pixelColor(target->rect().center()).blue() >
                     look.pixelColor(target->rect().center()).red(),
                 true);
    }

    // Sent for the unlit rows as well: there the leave event must change nothing.
    drag_away(target);
    QVERIFY(!target->highlighted());
    QCOMPARE(target->grab().toImage().pixelColor(target->rect().center()), dark);
}

void InputFeedbackTest::zone_stays_dark_while_a_dialog_holds_the_grab() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    app->ask_delete_or_hide(work.file("a.txt"));

    // The address is a local file, which would light the zone without the dialog. The event goes
    // straight to the zone, so the zone itself has to refuse it.
    QVERIFY(
        !drag_over(drop_zone(*app, "encrypt_drop"), {QUrl::fromLocalFile(qs(work.file("b.txt")))}));
}

// The test class is declared in a .cpp file, so the moc output has to be included after it, at the
// end.
QTEST_MAIN(InputFeedbackTest)
#include "input_feedback_test.moc"
