// The password entry: one bullet for each character the password rules count, editing that
// never stops inside a character, and a password that stays out of everything but the entry.

#include "ui/pages/password_entry.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <string>

#include "core/file_operations.h"
#include "core/password_rules.h"
#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {

// Counts code points in the UTF-8 form: "A!\U0001F44Dbcdef" gives 8, though it is 9 UTF-16 units
// and 11 bytes.
std::size_t characters_counted(const QString& password) {
    return count_code_points(password.toStdString());
}

// The bullets the entry draws: its display text, all of one character.
qsizetype bullets_shown(const QLineEdit& entry) {
    const QString shown = entry.displayText();
    // Emptiness is tested first because front() needs a character. Text of mixed characters gives
    // -1, which matches no count, so a password showing through fails the comparison.
    if (!shown.isEmpty() && shown.count(shown.front()) != shown.size()) return -1;
    return shown.size();
}

void press(QLineEdit* entry, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(entry, key, modifiers);
}

// replace_from is relative to the cursor, as in QInputMethodEvent: -1 with a length of 1 replaces
// what stands just before it. The defaults replace nothing.
void commit_from_input_method(QLineEdit* entry, const QString& text, int replace_from = 0,
                              int replace_length = 0) {
    QInputMethodEvent event;
    event.setCommitString(text, replace_from, replace_length);
    QApplication::sendEvent(entry, &event);
}

void drop_text_at_end(QLineEdit* entry, const QString& text) {
    QMimeData data;
    data.setText(text);
    // Two pixels from the right edge, so the drop lands behind the last character as long as the
    // text is shorter than the entry is wide.
    const QPoint end(entry->width() - 2, entry->height() / 2);
    // The enter event comes first, as in a real drag. Both events point to the same mime data,
    // which must outlive them.
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(entry, &enter);
    QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(entry, &drop);
}

// Opens the entry's context menu and triggers the action called `name` in it.
bool choose_from_menu(QLineEdit* entry, const char* name) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, entry->rect().center(),
                            entry->mapToGlobal(entry->rect().center()));
    // This relies on the menu being opened with popup(), which returns at once. One opened with
    // exec() would keep sendEvent() from returning until it was closed.
    QApplication::sendEvent(entry, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return false;
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr || !action->isEnabled()) return false;
    action->trigger();
    // Triggering an action from code does not close its menu, so it is closed here and does not
    // stay the active popup for the next edit.
    menu->close();
    return true;
}

// One row of the editing test: `typed` goes into a fresh entry, `then` edits it, and `expected` is
// the password that must result. `why` is the text reported when it does not.
struct Edit {
    const char* why;
    QString typed;
    std::function<void(QLineEdit*)> then;
    QString expected;
};

}  // namespace

class PasswordEntryTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void shows_one_bullet_per_character_the_rule_counts_data();
    void shows_one_bullet_per_character_the_rule_counts();
    void editing_never_splits_a_character();
    void the_password_stays_out_of_the_line_edit_clipboard_undo_and_accessibility();
    void text_set_from_outside_is_placed_between_the_characters_kept();
    void a_password_edited_in_place_seals_with_exactly_what_was_typed();
};

// The rows carry no expected number, since the test counts the code points itself. The flag row
// separates the possible counts best: 9 UTF-16 units, 7 code points, and 6 signs to the eye.
void PasswordEntryTest::shows_one_bullet_per_character_the_rule_counts_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("ASCII") << QStringLiteral("Secret!1");
    QTest::newRow("an emoji outside the BMP") << QStringLiteral("A!\U0001F44Dbcdef");
    // \U takes exactly eight hex digits, so the "defg" at the end is four letters of its own: 3
    // letters outside the BMP, the mark and those 4 make 8 characters in 11 units.
    QTest::newRow("mathematical letters outside the BMP")
        << QStringLiteral("\U0001D400!\U0001D41B\U0001D41Cdefg");
    QTest::newRow("a flag, two regional indicators") << QStringLiteral("\U0001F1E8\U0001F1ED!Abcd");
    QTest::newRow("a combining accent, a character of its own") << QStringLiteral("Cafe\u0301!X1");
    QTest::newRow("CJK") << QStringLiteral("\u5BC6\u7801Ab!\u4E2D\u6587x");
}

void PasswordEntryTest::shows_one_bullet_per_character_the_rule_counts() {
    QFETCH(QString, password);
    PasswordEntry entry;

    type_password(&entry, password);

    const auto counted = static_cast<qsizetype>(characters_counted(password));
    QCOMPARE(bullets_shown(entry), counted);
    // The right number of bullets is not enough: the entry must also still hold the exact text
    // behind them.
    QCOMPARE(typed_text(&entry), password);
    // A screen reader is told the same length.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&entry);
    QVERIFY(access != nullptr);
    // size() counts UTF-16 units, so the value given to a screen reader must hold one unit for
    // each character, even for those that take two in the password.
    QCOMPARE(access->text(QAccessible::Value).size(), counted);
    QCOMPARE(access->textInterface()->characterCount(), counted);
}

void PasswordEntryTest::editing_never_splits_a_character() {
    const QString thumb = QStringLiteral("\U0001F44D");
    const QString smile = QStringLiteral("\U0001F600");
    const Edit edits[] = {
        {"Delete in front of a character outside the BMP removes all of it",
         QStringLiteral("A") + thumb + QStringLiteral("b"),
         [](QLineEdit* e) {
             // One Right passes the A and leaves the cursor before the emoji, whose two UTF-16
             // units must go together.
             press(e, Qt::Key_Home);
             press(e, Qt::Key_Right);
             press(e, Qt::Key_Delete);
         },
         QStringLiteral("Ab")},
        {"Backspace after one removes all of it", QStringLiteral("A") + thumb + QStringLiteral("b"),
         [](QLineEdit* e) {
             // Left from the end passes the b, so the cursor stands just behind the emoji.
             press(e, Qt::Key_End);
             press(e, Qt::Key_Left);
             press(e, Qt::Key_Backspace);
         },
         QStringLiteral("Ab")},
        {"typing between two goes between them", smile + smile,
         [](QLineEdit* e) {
             // A single Right has to pass the whole first emoji. If it moved by one UTF-16 unit,
             // the x would land between its two halves.
             press(e, Qt::Key_Home);
             press(e, Qt::Key_Right);
             QTest::keyClicks(e, QStringLiteral("x"));
         },
         smile + QStringLiteral("x") + smile},
        {"a selection over one is typed over whole",
         QStringLiteral("A") + thumb + QStringLiteral("b"),
         [](QLineEdit* e) {
             press(e, Qt::Key_End);
             // The two steps select the b and then the whole emoji, so only the A survives the
             // typing.
             press(e, Qt::Key_Left, Qt::ShiftModifier);
             press(e, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClicks(e, QStringLiteral("Z"));
         },
         QStringLiteral("AZ")},
        {"a paste lands between characters", QStringLiteral("a") + smile + QStringLiteral("b"),
         [](QLineEdit* e) {
             // Two characters in three UTF-16 units, so the paste itself also mixes both widths.
             QGuiApplication::clipboard()->setText(QStringLiteral("\U0001F511\u00E9"));
             press(e, Qt::Key_Home);
             press(e, Qt::Key_Right);
             press(e, Qt::Key_Right);
             press(e, Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral("a") + smile + QStringLiteral("\U0001F511\u00E9b")},
        {"an input method's commit lands at the cursor",
         QStringLiteral("a") + smile + QStringLiteral("b"),
         [](QLineEdit* e) {
             press(e, Qt::Key_Home);
             press(e, Qt::Key_Right);
             press(e, Qt::Key_Right);
             commit_from_input_method(e, QStringLiteral("\u5B57"));
         },
         QStringLiteral("a") + smile + QStringLiteral("\u5B57b")},
        {"an input method replaces the character before the cursor",
         QStringLiteral("a") + smile + QStringLiteral("b"),
         [](QLineEdit* e) {
             press(e, Qt::Key_End);
             press(e, Qt::Key_Left);
             // The length of 1 counts what the line edit shows, one placeholder per character.
             // Taken as one UTF-16 unit of the password it would leave half an emoji behind.
             commit_from_input_method(e, QStringLiteral("x"), -1, 1);
         },
         QStringLiteral("axb")},
        {"the context menu's Delete removes the characters selected",
         QStringLiteral("a") + smile + QStringLiteral("bc"),
         [](QLineEdit* e) {
             press(e, Qt::Key_Home);
             press(e, Qt::Key_Right);
             // The selection starts behind the a and takes in the emoji and the b, leaving "ac".
             press(e, Qt::Key_Right, Qt::ShiftModifier);
             press(e, Qt::Key_Right, Qt::ShiftModifier);
             // A failing QVERIFY leaves only this lambda; the test is marked as failed, but the
             // loop over the edits goes on.
             QVERIFY(choose_from_menu(e, "edit-delete"));
         },
         QStringLiteral("ac")},
        {"the context menu's Paste goes in at the cursor", QStringLiteral("a") + smile,
         [](QLineEdit* e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("\U0001F44D"));
             press(e, Qt::Key_Home);
             QVERIFY(choose_from_menu(e, "edit-paste"));
         },
         QStringLiteral("\U0001F44Da") + smile},
        {"a dropped text goes in where it was let go", QStringLiteral("a") + smile,
         [](QLineEdit* e) { drop_text_at_end(e, QStringLiteral("\U0001F511")); },
         QStringLiteral("a") + smile + QStringLiteral("\U0001F511")},
        {"Undo empties the entry, as in any password field",
         QStringLiteral("a") + smile + QStringLiteral("b"),
         [](QLineEdit* e) { press(e, Qt::Key_Z, Qt::ControlModifier); }, QString()},
    };
    // Mismatches are collected instead of ending the test at the first, so one run names each edit
    // that went wrong.
    QStringList wrong;
    for (const Edit& edit : edits) {
        // A fresh entry for each edit, so no cursor position, selection or undo history comes from
        // the one before.
        PasswordEntry entry;
        // Wide enough for the short texts here to leave free room at the right, where
        // drop_text_at_end() lets go.
        entry.resize(250, 30);
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        type_password(&entry, edit.typed);

        edit.then(&entry);

        // Both are checked, since the bullets could drift from the text kept behind them while
        // either one alone looked right.
        if (typed_text(&entry) != edit.expected ||
            bullets_shown(entry) != static_cast<qsizetype>(characters_counted(edit.expected))) {
            wrong.append(QString::fromLatin1(edit.why));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void PasswordEntryTest::the_password_stays_out_of_the_line_edit_clipboard_undo_and_accessibility() {
    const QString password = QStringLiteral("Zq!\u6F22\U0001F44Dx");
    PasswordEntry entry;
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    // A known text is put on the clipboard first, so that a copy or cut reaching it would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));

    type_password(&entry, password);
    // Takes off only the last x, which puts an edit into the history while the rest of the
    // password stays in the entry.
    press(&entry, Qt::Key_Backspace);
    entry.selectAll();
    press(&entry, Qt::Key_C, Qt::ControlModifier);
    // This and the two readings after it are taken before the cut; from an emptied entry they
    // would show nothing about the password.
    const QString surrounding = entry.inputMethodQuery(Qt::ImSurroundingText).toString();
    // Qt tells an assistive technology of every change in the line edit's own text, and reads
    // its value from that text.
    const QString line_edit_text = static_cast<QLineEdit&>(entry).text();
    const QString value = QAccessible::queryAccessibleInterface(&entry)->text(QAccessible::Value);
    // The copy left the selection in place, so this cuts the whole text.
    press(&entry, Qt::Key_X, Qt::ControlModifier);
    const QString after_cut = typed_text(&entry);
    type_password(&entry, password);
    press(&entry, Qt::Key_Z, Qt::ControlModifier);
    // Two common shortcuts for Redo, this one and Ctrl+Y, are both tried after the Undo.
    press(&entry, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    press(&entry, Qt::Key_Y, Qt::ControlModifier);

    // Looks for each UTF-16 unit instead of the whole password, so a single leaked character, or
    // half of one, is found. For this to work the password must share no unit with the placeholder
    // or the bullet.
    for (const QChar unit : password) {
        QVERIFY2(!line_edit_text.contains(unit), "the line edit holds the password");
        QVERIFY2(!surrounding.contains(unit), "the input method is told the password");
        QVERIFY2(!value.contains(unit), "assistive technology is told the password");
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
    QCOMPARE(after_cut, QString());           // Cut removes the selection, as in any password field
    QCOMPARE(typed_text(&entry), QString());  // Undo only empties it; Redo brings nothing back
    QCOMPARE(bullets_shown(entry), 0);
}

void PasswordEntryTest::text_set_from_outside_is_placed_between_the_characters_kept() {
    const QString smile = QStringLiteral("\U0001F600");
    PasswordEntry entry;
    type_password(&entry, QStringLiteral("a") + smile + QStringLiteral("b"));
    // A reference to the base class, so that text() and setText() below are QLineEdit's own, as
    // code that knows only a line edit would call them.
    QLineEdit& line_edit = entry;
    const QString shown = line_edit.text();

    // What an assistive technology's insertion does: the line edit's text with new text in it.
    line_edit.setText(shown.left(2) + QStringLiteral("\u00E9\U0001F511") + shown.mid(2));

    // The line edit held three placeholders. The two kept in front stand for the a and the emoji,
    // the one behind for the b, and the two new characters go between: 3 + 2 = 5.
    QCOMPARE(typed_text(&entry), QStringLiteral("a") + smile + QStringLiteral("\u00E9\U0001F511b"));
    QCOMPARE(bullets_shown(entry), 5);
    // The characters put in are replaced by placeholders too, so the line edit does not keep them
    // in the clear.
    QCOMPARE(line_edit.text().count(QChar(PasswordEntry::kPlaceholder)), 5);

    // A removal it makes cannot be placed among the same placeholders: the entry empties
    // rather than hand over another password.
    line_edit.setText(line_edit.text().left(3));
    QCOMPARE(typed_text(&entry), QString());
    QCOMPARE(bullets_shown(entry), 0);
}

void PasswordEntryTest::a_password_edited_in_place_seals_with_exactly_what_was_typed() {
    const QString password = QStringLiteral("A!\U0001F44Dbcdef");  // 8 characters, 9 UTF-16 units
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    const fs::path plain = work.file("a.txt", "edited in place\n");
    QLineEdit* first = entry(*app, "encrypt_password_entry");
    // The password without its b, which is put in below, so the first entry reaches the same text
    // by another way than the confirmation.
    type_password(first, QStringLiteral("A!\U0001F44Dcdef"));
    press(first, Qt::Key_Home);
    // Three steps pass the A, the mark and the whole emoji. Steps of one UTF-16 unit would end
    // inside the emoji instead.
    for (int i = 0; i < 3; ++i) press(first, Qt::Key_Right);
    QTest::keyClicks(first, QStringLiteral("b"));
    type_password(entry(*app, "encrypt_confirm_entry"), password);
    // Read before the drop, because a drop clears the password entry.
    const qsizetype bullets = bullets_shown(*first);

    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "encrypt_drop"), {qs(plain)}); });

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Encrypted"));
    QVERIFY(program_lines_of(console).empty());
    const fs::path sealed = app->encryption_folder_path() / "a.txt.enc";
    const fs::path opened = work.folder("opened");
    // Opened by the core directly with the password's UTF-8 bytes, not through the window, so it
    // succeeds only if the edited entry handed over exactly those bytes.
    const FileOutcome outcome = decrypt_file(sealed, password.toStdString(), opened);
    QVERIFY2(outcome.succeeded(), outcome.reason.c_str());
    QCOMPARE(testing_support::read_file(outcome.written), std::string("edited in place\n"));
    QCOMPARE(bullets, 8);
}

QTEST_MAIN(PasswordEntryTest)
#include "password_entry_test.moc"
