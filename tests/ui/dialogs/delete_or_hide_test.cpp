// The delete-or-hide dialog: what its buttons do to the file, and who takes input while
// several of them are open.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>

#include "core/files/file_identity.h"
#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_check.h"
#include "ui/dialogs/delete_or_hide_dialog.h"
#include "ui/qt_paths.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {

DeleteOrHideDialog* newest_dialog_for(const fs::path& file) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<DeleteOrHideDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->file_path() == file) return dialog;
    }
    return nullptr;
}

// How long Delete and Hide must at least stay held: a person's click on what stood there a
// moment before lands within it. Qt's coarse timers may end up to 5 % early.
constexpr qint64 kShortestHoldMs = 450;
constexpr int kLongestWaitMs = 10000;

// Milliseconds from `since` until the dialog's Delete button takes clicks again.
qint64 held_for(DeleteOrHideDialog* dialog, const QElapsedTimer& since) {
    auto* button = dialog->findChild<QPushButton*>(QStringLiteral("delete_button"));
    if (button->isEnabled()) return 0;
    QElapsedTimer waited;
    waited.start();
    while (!button->isEnabled() && waited.elapsed() < kLongestWaitMs) {
        QTest::qWait(1);
    }
    return since.elapsed();
}

}  // namespace

class DeleteOrHideTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void names_the_file_only();
    void delete_removes_only_what_was_processed_data();
    void delete_removes_only_what_was_processed();
    void long_names_are_shown_whole_data();
    void long_names_are_shown_whole();
    void buttons_act_on_the_full_path_and_close_data();
    void buttons_act_on_the_full_path_and_close();
    void hide_lists_the_name_where_file_managers_look();
    void a_hide_that_fails_is_told_in_a_box();
    void closing_leaves_the_file_alone_data();
    void closing_leaves_the_file_alone();
    void newest_dialog_holds_the_grab_and_lets_go_without_handing_it_back();
    void buttons_are_held_half_a_second_each_time();
    void a_source_unlike_the_one_read_is_kept_data();
    void a_source_unlike_the_one_read_is_kept();
    void message_box_takes_input_while_a_dialog_holds_the_grab();
    void buttons_wait_a_moment_whenever_a_dialog_can_be_reached_again();
    void completion_popup_of_a_modal_chooser_takes_input();
    void a_dialog_behind_the_holder_never_keeps_the_keyboard();
};

void DeleteOrHideTest::names_the_file_only() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    const fs::path file = work.file("notes 2024.txt");
    app->ask_delete_or_hide(file);

    DeleteOrHideDialog* dialog = newest_dialog_for(file);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("Original file:\nnotes 2024.txt"));
    QCOMPARE(dialog->size(), QSize(320, 130));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete or Hide Original?"));
}

void DeleteOrHideTest::delete_removes_only_what_was_processed_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("user_says_delete");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("box_title");
    QTest::newRow("unchanged") << "" << false << true << "";
    QTest::newRow("lines appended") << "append" << true << false << "File changed";
    QTest::newRow("replaced under the same name") << "replace" << true << false << "File changed";
    // As cp -p, rsync -t and tar leave it: same inode, same size, same modification time.
    QTest::newRow("rewritten in place, its time put back")
        << "rewrite keeping the time" << true << false << "File changed";
    QTest::newRow("another hard link, kept")
        << "link" << false << false << "Delete or Hide Original?";
    QTest::newRow("another hard link, deleted")
        << "link" << true << true << "Delete or Hide Original?";
}

void DeleteOrHideTest::delete_removes_only_what_was_processed() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, user_says_delete);
    QFETCH(bool, removed);
    QFETCH(QString, box_title);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path file = work.file("report.txt", "first version\n");
    type_encryption_password(*app, kStrong);
    drop_files(zone(*app, "encrypt_drop"), {qs(file)});
    QCOMPARE(prompter->messages.size(), 1u);  // "Encrypted"
    prompter->messages.clear();
    prompter->next_answer = user_says_delete;

    if (meanwhile == "append") {
        std::ofstream(file, std::ios::app) << "a line written after the encryption\n";
    } else if (meanwhile == "replace") {  // as editors save: a new file renamed over it
        const fs::path saved = work.file("report.txt~", "first version\n");
        fs::rename(saved, file);
    } else if (meanwhile == "link") {
        fs::create_hard_link(file, work.root() / "other name.txt");
    } else if (meanwhile == "rewrite keeping the time") {
        // The key derivation alone kept the drop busy for many ticks of the file clock, so
        // the change time now differs from the one seen when the file was read.
        struct stat before {};
        QCOMPARE(::stat(file.c_str(), &before), 0);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const std::string same_size = "FIRST VERSION\n";
        QCOMPARE(::pwrite(fd, same_size.data(), same_size.size(), 0),
                 static_cast<ssize_t>(same_size.size()));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::futimens(fd, times), 0);
        ::close(fd);
    }
    const std::string console = capture_stdout(
        [&] { click_button(app->findChild<DeleteOrHideDialog*>(), "delete_button"); });

    QCOMPARE(!fs::exists(file), removed);
    if (box_title.isEmpty()) {
        QVERIFY(prompter->messages.empty());
        return;
    }
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].kind, Prompter::Kind::warning);
    QCOMPARE(prompter->messages[0].title, box_title);
    QVERIFY(prompter->messages[0].text.contains(qs(file)));
    if (meanwhile == "link") {
        QCOMPARE(prompter->messages[0].informative,
                 QStringLiteral("The content is still reachable through another name."));
    } else {
        QVERIFY2(prompter->messages[0].informative.contains("changed after it was encrypted"),
                 qPrintable(prompter->messages[0].informative));
        QCOMPARE(program_lines_of(console).size(), 1u);
        QVERIFY(program_lines_of(console)[0].starts_with("Delete error: " + file.string()));
    }
}

void DeleteOrHideTest::long_names_are_shown_whole_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("words") << "Quarterly financial report 2026 - final version (signed).pdf";
    QTest::newRow("no blank at all") << QString(60, QLatin1Char('x')) + ".tar.gz";
    QTest::newRow("accented letters") << QString(50, QChar(0x00C9)) + ".txt";
}

void DeleteOrHideTest::long_names_are_shown_whole() {
    QFETCH(QString, name);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    app->ask_delete_or_hide(work.file(name));
    DeleteOrHideDialog* dialog = newest_dialog_for(work.root() / to_path(name));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    auto* delete_button = dialog->findChild<QPushButton*>(QStringLiteral("delete_button"));

    QStringList lines = label->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.takeFirst(), QStringLiteral("Original file:"));
    QVERIFY(lines.size() > 1);
    QCOMPARE(lines.join(QString()), name);  // every character, none cut off
    for (const QString& line : lines) {
        QVERIFY(label->fontMetrics().horizontalAdvance(line) <= dialog->width() - 20);
    }
    // Taller by the extra lines, as wide and as fixed as ever; the buttons below the text.
    QCOMPARE(dialog->width(), 320);
    QVERIFY(dialog->height() > 130);
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    const QRect button(delete_button->mapTo(dialog, QPoint(0, 0)), delete_button->size());
    QVERIFY(label->geometry().bottom() < button.top());
    QVERIFY(dialog->rect().contains(button));
}

void DeleteOrHideTest::buttons_act_on_the_full_path_and_close_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("file_there_before");
    QTest::addColumn<bool>("folder_in_its_place");
    QTest::addColumn<bool>("file_there_after");
    QTest::addColumn<QString>("console_prefix");
    // A failure is told in a warning box too (the console is unseen when started from a menu):
    // its title, then what its text must say besides the file's full path.
    QTest::addColumn<QString>("box_title");
    QTest::addColumn<QStringList>("box_says");
    QTest::newRow("delete") << "delete_button" << true << false << false << ""
                            << "" << QStringList();
    QTest::newRow("delete a file already gone")
        << "delete_button" << false << false << false << "Delete error: "
        << "Delete error"
        << QStringList{"No such file or directory.", "if it was moved, it was not deleted."};
    QTest::newRow("delete, a folder with files now in its place")
        << "delete_button" << false << true << true << "Delete error: "
        << "Delete error" << QStringList{"Directory not empty.", "The file is still there."};
    // Hidden, not gone: the file stays where it is.
    QTest::newRow("hide") << "hide_button" << true << false << true << ""
                          << "" << QStringList();
    QTest::newRow("hide a file already gone")
        << "hide_button" << false << false << false << "Hide error: "
        << "Hide error"
        << QStringList{"No such file or directory.", "if it was moved, it is not hidden."};
}

void DeleteOrHideTest::buttons_act_on_the_full_path_and_close() {
    QFETCH(QString, button);
    QFETCH(bool, file_there_before);
    QFETCH(bool, folder_in_its_place);
    QFETCH(bool, file_there_after);
    QFETCH(QString, console_prefix);
    QFETCH(QString, box_title);
    QFETCH(QStringList, box_says);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path file = work.file("sub/source.txt");
    const fs::path same_name_elsewhere = work.file("source.txt");
    app->ask_delete_or_hide(file);
    if (!file_there_before) fs::remove(file);
    if (folder_in_its_place) work.file("sub/source.txt/inside.txt");
    DeleteOrHideDialog* dialog = newest_dialog_for(file);

    const std::string console =
        capture_stdout([&] { click_button(dialog, button.toLatin1().constData()); });

    QCOMPARE(fs::exists(file), file_there_after);
    QVERIFY(fs::exists(same_name_elsewhere));
    QCOMPARE(newest_dialog_for(file), nullptr);
    QCOMPARE(app->input_grab().holder(), nullptr);
    const auto lines = program_lines_of(console);
    if (console_prefix.isEmpty()) {
        QVERIFY(lines.empty());
    } else {
        QCOMPARE(lines.size(), 1u);
        QVERIFY2(QString::fromStdString(lines[0]).startsWith(console_prefix), lines[0].c_str());
        QVERIFY(lines[0].size() > static_cast<std::size_t>(console_prefix.size()));
    }
    if (box_title.isEmpty()) {
        QVERIFY(prompter->messages.empty());
        return;
    }
    QCOMPARE(prompter->messages.size(), 1u);
    const ShownMessage& box = prompter->messages[0];
    QCOMPARE(box.kind, Prompter::Kind::warning);
    QCOMPARE(box.title, box_title);
    for (const QString& part : box_says + QStringList{QDir::toNativeSeparators(qs(file))}) {
        QVERIFY2(box.text.contains(part), qPrintable(box.text));
    }
    QCOMPARE(box.open_dialogs, 0);  // closed first, so it cannot hide the box
}

void DeleteOrHideTest::hide_lists_the_name_where_file_managers_look() {
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("the file carries its own hidden mark here");
#endif
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path file = work.file("sub/report.pdf");
    work.file("sub/.hidden", "notes.txt\n");
    app->ask_delete_or_hide(file);
    click_button(newest_dialog_for(file), "hide_button");
    QVERIFY(prompter->messages.empty());
    QVERIFY(fs::exists(file));
    std::ifstream list(work.root() / "sub/.hidden");
    const std::string listed((std::istreambuf_iterator<char>(list)),
                             std::istreambuf_iterator<char>());
    QCOMPARE(listed, std::string("notes.txt\nreport.pdf\n"));
}

// Whatever the platform, a Hide that did not happen says so where the user looks: a file
// taken for hidden but still in plain view is a slip waiting to happen.
void DeleteOrHideTest::a_hide_that_fails_is_told_in_a_box() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
#if defined(_WIN32) || defined(__APPLE__)
    const fs::path file = work.root() / "gone.txt";
    const QString reason;
#else
    // No list line can hold this name.
    const fs::path file = work.file(QStringLiteral("two\nlines.txt"));
    const QString reason = QStringLiteral("line break");
#endif
    app->ask_delete_or_hide(file);
    const std::string console =
        capture_stdout([&] { click_button(newest_dialog_for(file), "hide_button"); });

    QCOMPARE(program_lines_of(console).size(), 1u);
    QCOMPARE(prompter->messages.size(), 1u);
    const ShownMessage& box = prompter->messages[0];
    QCOMPARE(box.kind, Prompter::Kind::warning);
    QCOMPARE(box.title, QStringLiteral("Hide error"));
    QVERIFY2(box.text.contains(shown_path(file)), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QVERIFY2(!box.text.contains(QLatin1Char('\n') + QStringLiteral("lines.txt")),
             qPrintable(box.text));
}

void DeleteOrHideTest::closing_leaves_the_file_alone_data() {
    QTest::addColumn<bool>("by_escape");
    QTest::newRow("close control") << false;
    QTest::newRow("escape key") << true;
}

void DeleteOrHideTest::closing_leaves_the_file_alone() {
    QFETCH(bool, by_escape);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path file = work.file("keep.txt");
    app->ask_delete_or_hide(file);
    QPointer<DeleteOrHideDialog> dialog = newest_dialog_for(file);

    const std::string console = capture_stdout([&] {
        if (by_escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(fs::exists(file));
    QVERIFY(dialog.isNull());
    QCOMPARE(app->input_grab().holder(), nullptr);
    QVERIFY(program_lines_of(console).empty());
}

void DeleteOrHideTest::newest_dialog_holds_the_grab_and_lets_go_without_handing_it_back() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QLineEdit* password = entry(*app, "encrypt_password_entry");
    const fs::path first = work.file("first.txt"), second = work.file("second.txt"),
                   third = work.file("third.txt");
    for (const auto& file : {first, second, third}) app->ask_delete_or_hide(file);

    // Only the newest takes input: typing into the main window and clicking the older
    // dialogs does nothing.
    QTest::keyClicks(password, QStringLiteral("abc"));
    QCOMPARE(typed_text(password), QString());
    click_button(newest_dialog_for(first), "delete_button");
    click_button(newest_dialog_for(second), "delete_button");
    QVERIFY(fs::exists(first) && fs::exists(second));
    QVERIFY(newest_dialog_for(first) != nullptr && newest_dialog_for(second) != nullptr);
    drop_files(zone(*app, "encrypt_drop"), {QString::fromStdString(first.string())});
    QVERIFY(prompter->messages.empty());

    click_button(newest_dialog_for(third), "delete_button");
    QVERIFY(!fs::exists(third));

    // The grab is gone, not back with the second dialog: everyone takes input again.
    QCOMPARE(app->input_grab().holder(), nullptr);
    QTest::keyClicks(password, QStringLiteral("abc"));
    QCOMPARE(typed_text(password), QStringLiteral("abc"));
    click_button(newest_dialog_for(first), "delete_button");
    QVERIFY(!fs::exists(first));
    click_button(newest_dialog_for(second), "delete_button");
    QVERIFY(!fs::exists(second));
}

void DeleteOrHideTest::buttons_wait_a_moment_whenever_a_dialog_can_be_reached_again() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path older = work.file("older.txt"), newer = work.file("newer.txt");
    app->ask_delete_or_hide(older);
    app->ask_delete_or_hide(newer);
    const auto press_at_once = [](DeleteOrHideDialog* dialog, const char* name) {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(!button->isEnabled());  // looks disabled, and is
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    };

    // Just opened: neither a click nor a key does anything.
    press_at_once(newest_dialog_for(newer), "delete_button");
    press_at_once(newest_dialog_for(newer), "hide_button");
    QVERIFY(fs::exists(newer));
    QVERIFY(newest_dialog_for(newer) != nullptr);

    // Its own moment over, Delete works; the older dialog, reachable again, waits anew.
    click_button(newest_dialog_for(newer), "delete_button");
    QVERIFY(!fs::exists(newer));
    press_at_once(newest_dialog_for(older), "delete_button");
    QVERIFY(fs::exists(older));
    click_button(newest_dialog_for(older), "delete_button");
    QVERIFY(!fs::exists(older));
}

void DeleteOrHideTest::buttons_are_held_half_a_second_each_time() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path older = work.file("older.txt"), newer = work.file("newer.txt");
    QElapsedTimer since;
    since.start();
    app->ask_delete_or_hide(older);
    QVERIFY(held_for(newest_dialog_for(older), since) >= kShortestHoldMs);

    // Reachable again once the one in front of it closes: held as long once more.
    app->ask_delete_or_hide(newer);
    since.start();
    newest_dialog_for(newer)->close();
    QVERIFY(held_for(newest_dialog_for(older), since) >= kShortestHoldMs);
    QVERIFY(fs::exists(older));
    QVERIFY(fs::exists(newer));
}

void DeleteOrHideTest::a_source_unlike_the_one_read_is_kept_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the same in every part") << "" << true;
    QTest::newRow("changed while it was processed") << "unknown" << false;
    QTest::newRow("another device") << "device" << false;
    QTest::newRow("another inode") << "inode" << false;
    QTest::newRow("another size") << "size" << false;
    QTest::newRow("another modification time") << "modified" << false;
    QTest::newRow("another modification time, by a nanosecond") << "modified ns" << false;
    QTest::newRow("another change time") << "changed" << false;
    QTest::newRow("another change time, by a nanosecond") << "changed ns" << false;
    // A name more or fewer since moved the change time and nothing in the file.
    QTest::newRow("another link count, the change time moved with it") << "links" << true;
}

void DeleteOrHideTest::a_source_unlike_the_one_read_is_kept() {
    QFETCH(QString, part);
    QFETCH(bool, removed);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path file = work.file("report.txt", "first version\n");
    std::optional<FileIdentity> read = identity_of(file);
    QVERIFY(read);
    if (part == "unknown") read.reset();
    if (part == "device") ++read->device;
    if (part == "inode") ++read->inode;
    if (part == "size") ++read->size;
    if (part == "modified") ++read->times.modified_seconds;
    if (part == "modified ns") read->times.modified_nanoseconds ^= 1;
    if (part == "changed") ++read->times.changed_seconds;
    if (part == "changed ns") read->times.changed_nanoseconds ^= 1;
    if (part == "links") {
        ++read->links;
        read->times.changed_nanoseconds ^= 1;
    }
    app->ask_delete_or_hide(file, SourceRead{read, QStringLiteral("encrypted")});

    const std::string console =
        capture_stdout([&] { click_button(newest_dialog_for(file), "delete_button"); });

    QCOMPARE(!fs::exists(file), removed);
    if (removed) {
        QVERIFY(prompter->messages.empty());
        return;
    }
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("File changed"));
    QCOMPARE(program_lines_of(console).size(), 1u);
}

void DeleteOrHideTest::message_box_takes_input_while_a_dialog_holds_the_grab() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    app->ask_delete_or_hide(work.file("a.txt"));
    bool ok_took_the_click = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        ok_took_the_click = !box->isVisible();
        if (!ok_took_the_click) box->done(0);  // never leave the suite hanging in the box
    });

    DialogPrompter().show_message(app.get(), Prompter::Kind::information, "Encrypted",
                                  "Saved to:\nx");

    QVERIFY(ok_took_the_click);
    QVERIFY(app->input_grab().holder() != nullptr);  // the dialog still holds the grab
}

void DeleteOrHideTest::completion_popup_of_a_modal_chooser_takes_input() {
    // The file chooser completes typed names in a popup of its own, a window with no parent;
    // swallowing its keys froze the chooser.
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    app->ask_delete_or_hide(work.file("a.txt"));
    QDialog chooser(app.get());
    auto* name = new QLineEdit(&chooser);
    auto* completer = new QCompleter(QStringList{QStringLiteral("report 2026.txt")}, name);
    name->setCompleter(completer);
    chooser.open();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("r"));
    QTRY_VERIFY(completer->popup()->isVisible());

    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QTRY_COMPARE(name->text(), QStringLiteral("report 2026.txt"));
    chooser.done(0);
}

// A click on a dialog behind the one holding the grab brings it forward with the keyboard on
// its button; a Space meant for the holder then deleted that dialog's file. The holder takes
// the keyboard back, and a dialog's keyboard starts on Hide, which loses nothing.
void DeleteOrHideTest::a_dialog_behind_the_holder_never_keeps_the_keyboard() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    const fs::path older_file = work.file("file07.txt");
    const fs::path newer_file = work.file("file10.txt");
    app->ask_delete_or_hide(older_file);
    app->ask_delete_or_hide(newer_file);
    DeleteOrHideDialog* older = newest_dialog_for(older_file);
    DeleteOrHideDialog* newer = newest_dialog_for(newer_file);
    QVERIFY(older != nullptr && newer != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(newer));
    QTRY_COMPARE(newer->focusWidget(),
                 newer->findChild<QPushButton*>(QStringLiteral("hide_button")));

    older->activateWindow();  // what the window manager does on a click there
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(newer));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::qWait(1);
    QVERIFY(fs::exists(older_file));
    QVERIFY(fs::exists(newer_file));
}

QTEST_MAIN(DeleteOrHideTest)
#include "delete_or_hide_test.moc"
