// What the user sees when files land on the Encrypt tab, and the password checks of both tabs.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/files/shown_name.h"
#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_or_hide_dialog.h"
#include "ui/jobs/progress_window.h"
#include "ui/pages/drop_zone.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {
using Kind = Prompter::Kind;
}  // namespace

// Drops files on the Encrypt tab and checks what the user is shown and what reaches the disk,
// including refusals, failures and a cancelled job; some refusal rows use the Decrypt tab. Most
// tests open a window on a fresh Workspace, type the password, drop, and then read
// prompter->messages. Each recorded box also holds the number of dialogs open at that moment and
// the value returned by the observe hook, so the order of events can be checked after the drop is
// over. The URL test needs no window and calls local_paths directly.
class EncryptTabTest : public QObject {
    Q_OBJECT
  private slots:
    void encrypt_shows_dialog_then_box_per_file_and_clears_entry_after_the_last();
    void refusals_keep_the_entry_and_touch_nothing_data();
    void refusals_keep_the_entry_and_touch_nothing();
    void differing_confirmation_touches_no_file_and_keeps_both_entries_data();
    void differing_confirmation_touches_no_file_and_keeps_both_entries();
    void encrypt_skips_what_is_not_a_file_silently();
    void odd_names_arrive_whole();
    void names_that_could_mislead_are_shown_escaped_data();
    void names_that_could_mislead_are_shown_escaped();
    void non_local_urls_are_not_taken();
    void encrypt_failure_is_reported_and_the_list_goes_on();
    void cancel_abandons_the_file_and_the_rest();
};

void EncryptTabTest::encrypt_shows_dialog_then_box_per_file_and_clears_entry_after_the_last() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    QLineEdit* password = entry(*app, "encrypt_password_entry");
    // Read whenever a box is shown. It captures the entry's text during the run, which could not
    // be recovered afterwards because the entry is empty by then.
    prompter->observe = [password] { return typed_text(password); };
    const QStringList files = {qs(work.file("a.txt")), qs(work.file("b.txt")),
                               qs(work.file("c.txt"))};

    type_encryption_password(*app, kStrong);
    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "encrypt_drop"), files); });

    QCOMPARE(prompter->messages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const ShownMessage& shown = prompter->messages[static_cast<std::size_t>(i)];
        QCOMPARE(shown.kind, Kind::information);
        QCOMPARE(shown.title, QStringLiteral("Encrypted"));
        // The whole source name is kept and .enc is added, so a.txt is expected as a.txt.enc in
        // the encryption folder.
        const fs::path written = app->encryption_folder_path() /
                                 (fs::path(files[i].toStdString()).filename().string() + ".enc");
        QCOMPARE(shown.text, QStringLiteral("Saved to:\n") + qs(written));
        QVERIFY(fs::is_regular_file(written));
        QCOMPARE(shown.open_dialogs, i + 1);  // this file's dialog came up before its box
        QCOMPARE(shown.observed, kStrong);    // not cleared while the list is still going
    }
    // Both entries are emptied, the confirmation included, but only after the third box, which
    // still saw the password.
    QVERIFY(typed_text(password).isEmpty());
    QVERIFY(typed_text(entry(*app, "encrypt_confirm_entry")).isEmpty());
    // Successful files add no line of the program's own to the console.
    QVERIFY(program_lines_of(console).empty());
    for (const QString& file : files) QVERIFY(fs::exists(file.toStdString()));  // sources stay
}

// Each row names the entry to fill and the zone to drop on, so one test body covers the refusals
// of both tabs.
void EncryptTabTest::refusals_keep_the_entry_and_touch_nothing_data() {
    QTest::addColumn<QString>("entry_name");
    QTest::addColumn<QString>("zone_name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString weak_text =
        QStringLiteral("Password must be 8 chars, with 1 uppercase and 1 special.");
    // Has an uppercase letter and a special character but is nine long: the rule asks for exactly
    // eight characters, not at least eight.
    QTest::newRow("encrypt, nine characters") << "encrypt_password_entry"
                                              << "encrypt_drop"
                                              << "Secret!12"
                                              << "Weak Password" << weak_text;
    // Eight characters with a special one, so the missing uppercase letter is the only reason for
    // the refusal.
    QTest::newRow("encrypt, no uppercase") << "encrypt_password_entry"
                                           << "encrypt_drop"
                                           << "secret!1"
                                           << "Weak Password" << weak_text;
    QTest::newRow("encrypt, empty") << "encrypt_password_entry"
                                    << "encrypt_drop"
                                    << ""
                                    << "Weak Password" << weak_text;
    // Three characters are answered as if nothing had been typed. This tab does not show the
    // strength message, even for a password that would fail that rule.
    QTest::newRow("decrypt, three characters") << "decrypt_password_entry"
                                               << "decrypt_drop"
                                               << "abc"
                                               << "Missing"
                                               << "Please enter a password.";
    // A lone blank gets the same answer, and the test then checks that the blank is still in the
    // entry.
    QTest::newRow("decrypt, one blank") << "decrypt_password_entry"
                                        << "decrypt_drop"
                                        << " "
                                        << "Missing"
                                        << "Please enter a password.";
}

void EncryptTabTest::refusals_keep_the_entry_and_touch_nothing() {
    QFETCH(QString, entry_name);
    QFETCH(QString, zone_name);
    QFETCH(QString, password);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Workspace work;
    auto [app, prompter] = open_app(work);
    // One plain and one encrypted file, so either tab has something it could work on. The single
    // box shows that the password is checked before the files: otherwise the Decrypt tab would
    // also warn about a.txt.
    const fs::path plain = work.file("a.txt");
    const fs::path sealed = sealed_copy(work.file("b.txt"), work.root());
    // The byte array from toLatin1 is a temporary that lives until the end of the statement, so
    // its pointer is valid during the call but must not be stored.
    QLineEdit* field = entry(*app, entry_name.toLatin1().constData());

    // The confirmation entry is left alone. The weak passwords typed here differ from it too, yet
    // the box must say Weak Password, so strength is checked before the two entries are compared.
    type_password(field, password);
    drop_files(zone(*app, zone_name.toLatin1().constData()), {qs(plain), qs(sealed)});

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].kind, Kind::warning);
    QCOMPARE(prompter->messages[0].title, title);
    QCOMPARE(prompter->messages[0].text, text);
    QCOMPARE(typed_text(field), password);
    QVERIFY(work.entries(app->encryption_folder_path()).isEmpty());
    QVERIFY(work.entries(app->decryption_folder_path()).isEmpty());
    QCOMPARE(open_dialog_count(), 0);
}

void EncryptTabTest::differing_confirmation_touches_no_file_and_keeps_both_entries_data() {
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("not typed") << QString();
    QTest::newRow("one letter off") << QStringLiteral("Secret!2");
    // Fails if the comparison trims blanks before deciding that the entries match.
    QTest::newRow("a blank more") << kStrong + QLatin1Char(' ');
    // Differs from the password in letter case only, so a comparison that ignores case would let
    // it through.
    QTest::newRow("letter case") << QStringLiteral("secret!1");
}

void EncryptTabTest::differing_confirmation_touches_no_file_and_keeps_both_entries() {
    QFETCH(QString, confirmation);
    Workspace work;
    auto [app, prompter] = open_app(work);
    const fs::path plain = work.file("a.txt");
    QLineEdit* password = entry(*app, "encrypt_password_entry");
    QLineEdit* confirm = entry(*app, "encrypt_confirm_entry");
    // The second entry has to hide its characters as well, or it would show the password that the
    // first one hides.
    QCOMPARE(confirm->echoMode(), QLineEdit::Password);

    // A password that passes the strength rule is needed to get as far as the comparison.
    type_password(password, kStrong);
    type_password(confirm, confirmation);
    drop_files(zone(*app, "encrypt_drop"), {qs(plain)});

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].kind, Kind::warning);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Passwords differ"));
    QVERIFY(prompter->messages[0].text.contains(QStringLiteral("differ")));
    QVERIFY(prompter->messages[0].text.contains(QStringLiteral("Nothing was encrypted")));
    QCOMPARE(typed_text(password), kStrong);
    // For the row that types nothing the expected value is a null QString, which Qt treats as
    // equal to an empty one.
    QCOMPARE(typed_text(confirm), confirmation);
    QVERIFY(work.entries(app->encryption_folder_path()).isEmpty());
    // Compares the complete listing, so a temporary or partial file left in the root would fail
    // the test. A trailing slash marks a folder.
    QCOMPARE(work.entries(work.root()),
             (QStringList{"DecryptedFiles/", "EncryptedFiles/", "a.txt", "icon.png"}));
    QCOMPARE(open_dialog_count(), 0);
}

// Unlike the Decrypt tab, which warns about each unsuitable path, this tab passes over folders and
// missing files without a box or a console line.
void EncryptTabTest::encrypt_skips_what_is_not_a_file_silently() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    const QString folder = qs(work.folder("a folder"));
    const QString missing = qs(work.root() / "gone.txt");
    const QString plain = qs(work.file("real.txt"));
    QLineEdit* password = entry(*app, "encrypt_password_entry");

    type_encryption_password(*app, kStrong);
    const std::string console = capture_stdout([&] {
        // The two unusable paths come first, so the one box for real.txt shows that they were
        // skipped and did not end the list.
        drop_files(zone(*app, "encrypt_drop"), {folder, missing, plain});
    });

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Encrypted"));
    QCOMPARE(work.entries(app->encryption_folder_path()), QStringList{"real.txt.enc"});
    QVERIFY(program_lines_of(console).empty());
    QVERIFY(typed_text(password).isEmpty());
}

void EncryptTabTest::odd_names_arrive_whole() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    // Each part can break a careless step: in a URL, # starts a fragment and %20 decodes to a
    // blank, and in QString::arg %20 is a place marker. The name has to pass through the drop, the
    // message and the dialog unchanged.
    const QString name = QStringLiteral("my {odd} \"file\" 'ü ñ 東京' #1%20.txt");
    const QString plain = qs(work.file(name));

    type_encryption_password(*app, kStrong);
    drop_files(zone(*app, "encrypt_drop"), {plain});

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(
        prompter->messages[0].text,
        QStringLiteral("Saved to:\n") + qs(app->encryption_folder_path()) + "/" + name + ".enc");
    auto* dialog = app->findChild<DeleteOrHideDialog*>();
    // Stops the test here if no dialog came up, since the next line dereferences the pointer.
    QVERIFY(dialog != nullptr);
    QCOMPARE(qs(dialog->file_path()), plain);
}

void EncryptTabTest::names_that_could_mislead_are_shown_escaped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // U+202E makes the text after it run from right to left, so this name would be displayed as
    // invoice_exe.pdf although it ends in .exe. The escaped form shows the stored order.
    QTest::newRow("right-to-left override")
        << QStringLiteral("invoice_\u202Efdp.exe") << QStringLiteral("invoice_\\u202Efdp.exe");
    // Neither character is visible by itself, so without the escapes this name would look like an
    // ordinary ab.txt.
    QTest::newRow("isolate and zero-width space")
        << QStringLiteral("a\u2067b\u200B.txt") << QStringLiteral("a\\u2067b\\u200B.txt");
    // Unescaped, the break would split the name over two lines in a label or in the console.
    QTest::newRow("line break") << QStringLiteral("new\nline.txt")
                                << QStringLiteral("new\\nline.txt");
    // ESC ] 0 ; starts a title sequence and BEL ends it, so printing the raw name would set the
    // terminal's title to owned. In the literals each hex escape ends at the first character that
    // is no hex digit, here the bracket and the dot.
    QTest::newRow("terminal title sequence")
        << QStringLiteral("x\x1b]0;owned\x07.txt") << QStringLiteral("x\\x1b]0;owned\\x07.txt");
}

// In the dialog, the boxes and the console line, a name shows what it holds, and the console
// line is the command line's, so it cannot retitle the terminal that started the window.
void EncryptTabTest::names_that_could_mislead_are_shown_escaped() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    Workspace work;
    auto [app, prompter] = open_app(work);
    const fs::path plain = work.file(name);
    // Kept apart from the name because the expected texts are the plain folder followed by the
    // escaped name.
    const QString folder = qs(work.root()) + QLatin1Char('/');

    type_encryption_password(*app, kStrong);
    drop_files(zone(*app, "encrypt_drop"), {qs(plain)});
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(
        prompter->messages[0].text,
        QStringLiteral("Saved to:\n") + qs(app->encryption_folder_path()) + "/" + shown + ".enc");
    auto* dialog = app->findChild<DeleteOrHideDialog*>();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("Original file:\n") + shown);
    // The tooltip gives the full path, with the name escaped as in the label.
    QCOMPARE(dialog->toolTip(), folder + shown);
    QCOMPARE(dialog->file_path(), plain);  // and it acts on the file itself
    dialog->close();

    // The first drop left an encrypted file in this folder, so a plain remove would fail. With a
    // regular file in the folder's place the second drop has to fail, which brings up the error
    // box and the console line.
    fs::remove_all(app->encryption_folder_path());
    work.file("EncryptedFiles", "a file where the folder was");
    // Typed again because the first drop emptied the entries.
    type_encryption_password(*app, kStrong);
    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "encrypt_drop"), {qs(plain)}); });
    QCOMPARE(prompter->messages.size(), 2u);
    QCOMPARE(prompter->messages[1].text, QStringLiteral("Failed to encrypt:\n") + folder + shown);
    const auto lines = program_lines_of(console);
    QCOMPARE(lines.size(), 1u);
    // The console line must carry the name as printable gives it, the form used by the command
    // line.
    QVERIFY2(lines[0].starts_with("Encryption error: " + printable(plain.string()) + ": "),
             lines[0].c_str());
    // Looks for the raw ESC and BEL bytes themselves. The row with the title sequence is the one
    // that puts them in the name.
    for (const char control : {'\x1b', '\x07'})
        QVERIFY(lines[0].find(control) == std::string::npos);
}

void EncryptTabTest::non_local_urls_are_not_taken() {
    // Web and FTP addresses are dropped from the list and the local files keep their order. The
    // blank and the braces come back as plain characters, not percent codes.
    QCOMPARE(local_paths({QUrl("https://example.org/a.txt"), QUrl::fromLocalFile("/tmp/a b.txt"),
                          QUrl("ftp://host/b.txt"), QUrl::fromLocalFile("/tmp/{c}.txt")}),
             (PathList{"/tmp/a b.txt", "/tmp/{c}.txt"}));
    // A name the file system holds as bytes that are no UTF-8 keeps those bytes.
    QCOMPARE(local_paths({QUrl::fromEncoded("file:///tmp/caf%E9%20%7B1%7D.txt")}),
             PathList{std::string("/tmp/caf\xe9 {1}.txt")});
}

void EncryptTabTest::encrypt_failure_is_reported_and_the_list_goes_on() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    // As the folder is still empty, remove is enough. Any path below the regular file that
    // replaces it fails with the system's Not a directory, the reason the boxes must repeat.
    fs::remove(app->encryption_folder_path());
    work.file("EncryptedFiles", "a file where the folder was");
    const QStringList files = {qs(work.file("a.txt")), qs(work.file("b.txt"))};
    QLineEdit* password = entry(*app, "encrypt_password_entry");

    type_encryption_password(*app, kStrong);
    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "encrypt_drop"), files); });

    const auto lines = program_lines_of(console);
    // Two lines and two boxes for two files: the first failure does not end the list.
    QCOMPARE(lines.size(), 2u);
    QCOMPARE(prompter->messages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        QVERIFY2(lines[i].starts_with(
                     "Encryption error: " + files[static_cast<int>(i)].toStdString() + ": "),
                 lines[i].c_str());
        QVERIFY2(prompter->messages[i].informative.contains(QStringLiteral("Not a directory")),
                 qPrintable(prompter->messages[i].informative));
        QCOMPARE(prompter->messages[i].kind, Kind::error);
        QCOMPARE(prompter->messages[i].title, QStringLiteral("Error"));
        QCOMPARE(prompter->messages[i].text,
                 QStringLiteral("Failed to encrypt:\n") + files[static_cast<int>(i)]);
        // Nothing was encrypted, so no dialog may offer to delete a source.
        QCOMPARE(prompter->messages[i].open_dialogs, 0);
    }
    // The entry is emptied at the end of the list even when no file succeeded.
    QVERIFY(typed_text(password).isEmpty());
}

void EncryptTabTest::cancel_abandons_the_file_and_the_rest() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    // Large enough that the job is still at work when Cancel comes, even with its key made
    // ahead of time.
    const QStringList files = {qs(work.file("a.txt", QByteArray(32 << 20, 'a'))),
                               qs(work.file("b.txt"))};
    QLineEdit* password = entry(*app, "encrypt_password_entry");
    type_encryption_password(*app, kStrong);

    // Starts as true so that the test fails if the timer never finds a running job; only the
    // handler below can set it to false.
    bool main_window_took_input = true;
    int jobs_seen = 0;
    // drop_files does not return until the list is over, so Cancel has to be pressed from a timer
    // that fires while the job keeps events running.
    QTimer press_cancel;
    connect(&press_cancel, &QTimer::timeout, [&] {
        auto* progress = app->findChild<ProgressWindow*>();
        // Ticks that come before the progress window exists do nothing, and the timer keeps trying
        // every millisecond.
        if (progress == nullptr) return;
        ++jobs_seen;
        // Types into the main window while the job runs. The entry must still hold exactly the
        // password, so the x has to be lost.
        QTest::keyClicks(password, QStringLiteral("x"));
        main_window_took_input = typed_text(password) != kStrong;
        progress->findChild<QPushButton*>(QStringLiteral("cancel_button"))->click();
        // One press is enough; a further tick with the window still present would be counted as
        // another job.
        press_cancel.stop();
    });
    press_cancel.start(1);
    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "encrypt_drop"), files); });

    // Zero here would mean that the list ended before a tick saw the progress window, so that
    // Cancel was never pressed.
    QCOMPARE(jobs_seen, 1);
    QVERIFY(!main_window_took_input);
    // One box says what the Cancel left undone: the file at work and the ones after it.
    QCOMPARE(prompter->messages.size(), std::size_t{1});
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Cancelled"));
    // Both files count, the unfinished a.txt and the untouched b.txt, so the text reads 2 files
    // were not processed.
    QCOMPARE(prompter->messages[0].text,
             QStringLiteral("%1 files were not processed.").arg(files.size()));
    QCOMPARE(open_dialog_count(), 0);
    QVERIFY(program_lines_of(console).empty());
    QVERIFY(work.entries(app->encryption_folder_path()).isEmpty());  // no temporary either
    // A cancelled list empties the entry just as a finished one does.
    QVERIFY(typed_text(password).isEmpty());
    // findChild also finds hidden children, so the progress window has to be gone, not merely
    // closed from view.
    QVERIFY(app->findChild<ProgressWindow*>() == nullptr);
    QTest::keyClicks(password, QStringLiteral("abc"));
    QCOMPARE(typed_text(password), QStringLiteral("abc"));  // input is back once the job is over
}

QTEST_MAIN(EncryptTabTest)
#include "encrypt_tab_test.moc"
