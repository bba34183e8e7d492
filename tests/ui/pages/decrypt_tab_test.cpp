// What the user sees when files land on the Decrypt tab, or are chosen instead of dropped.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <string>

#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_or_hide_dialog.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {
using Kind = Prompter::Kind;
}  // namespace

// Drives the Decrypt tab through simulated drops, clicks and key presses, then checks the boxes,
// dialogs, console lines and files that result. Most tests open a window on a fresh Workspace and
// read the boxes from prompter->messages, which keeps them in the order they were shown. The
// encrypted file and the typed password have to be in place before the drop, because the drop
// starts the work at once. Qt Test runs a slot ending in _data first, and then the slot of the
// same name once for each row it added.
class DecryptTabTest : public QObject {
    Q_OBJECT
  private slots:
    void decrypt_warns_about_what_is_not_an_enc_file_data();
    void decrypt_warns_about_what_is_not_an_enc_file();
    void the_warning_says_what_a_socket_or_a_loop_of_links_is();
    void wrong_password_shows_error_writes_nothing_and_clears_entry();
    void decrypt_moves_into_folder_without_overwriting();
    void names_that_are_no_utf8_go_both_ways();
    void a_workspace_goes_whole_with_names_that_are_no_utf8();
    void failed_move_leaves_file_beside_enc_and_says_so();
    void choosing_files_goes_through_the_same_handler_data();
    void choosing_files_goes_through_the_same_handler();
};

// Each row describes the first path of the drop. folder.enc has the right ending but is a
// directory, and report.ENC shows that the ending is matched by letter case.
void DecryptTabTest::decrypt_warns_about_what_is_not_an_enc_file_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("is_folder");
    QTest::newRow("folder") << "folder.enc" << true;
    QTest::newRow("capital ENC") << "report.ENC" << false;
    QTest::newRow("plain file") << "report.txt" << false;
    QTest::newRow("missing") << "" << false;
}

void DecryptTabTest::decrypt_warns_about_what_is_not_an_enc_file() {
    QFETCH(QString, name);
    QFETCH(bool, is_folder);
    Workspace work;
    auto [app, prompter] = open_app(work);
    // This path stays in use when the row gives no name. Nothing is created there, so the drop
    // names a file that does not exist although its ending is right.
    QString path = qs(work.root() / "missing.enc");
    if (is_folder)
        path = qs(work.folder(name));
    else if (!name.isEmpty())
        path = qs(work.file(name));
    // The good file comes second in the drop, so its box can only appear if the refusal of the
    // first path did not stop the list.
    const fs::path good = sealed_copy(work.file("good.txt"), work.root());
    QLineEdit* password = entry(*app, "decrypt_password_entry");

    type_password(password, kStrong);
    drop_files(zone(*app, "decrypt_drop"), {path, qs(good)});

    // One box per path, in drop order: the refusal at index 0, the success at index 1.
    QCOMPARE(prompter->messages.size(), 2u);
    QCOMPARE(prompter->messages[0].kind, Kind::warning);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Invalid file"));
    QCOMPARE(prompter->messages[0].text, QStringLiteral("Not an encrypted file: ") + path);
    QCOMPARE(prompter->messages[1].title, QStringLiteral("Decrypted"));  // the list goes on
    // One refused path does not keep the password in the entry once the list is done.
    QVERIFY(typed_text(password).isEmpty());
}

void DecryptTabTest::the_warning_says_what_a_socket_or_a_loop_of_links_is() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    const fs::path socket_path = work.root() / "socket.enc";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    // Zeroing the structure also ends the name: the copy below writes no terminating zero of its
    // own.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_name = socket_path.string();
    // sun_path is a fixed array, so a workspace with a long path would overflow it. The strict
    // comparison leaves at least one byte for the terminating zero.
    QVERIFY(socket_name.size() < sizeof address.sun_path);
    std::copy(socket_name.begin(), socket_name.end(), address.sun_path);
    // Binding is what creates the socket's entry in the file system. Closing the descriptor
    // afterwards does not remove that entry, so there is still something to drop.
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    const fs::path loop = work.root() / "loop.enc";
    // A relative target is resolved from the link's own folder, so loop.enc points at itself.
    // Creating it works because the target is not followed; opening it fails.
    fs::create_symlink("loop.enc", loop);

    type_password(entry(*app, "decrypt_password_entry"), kStrong);
    drop_files(zone(*app, "decrypt_drop"), {qs(socket_path), qs(loop)});

    QCOMPARE(prompter->messages.size(), 2u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Invalid file"));
    QCOMPARE(prompter->messages[0].text,
             QStringLiteral("Not an encrypted file: ") + qs(socket_path));
    QCOMPARE(prompter->messages[0].informative, QStringLiteral("It is a socket."));
    QCOMPARE(prompter->messages[1].text, QStringLiteral("Not an encrypted file: ") + qs(loop));
    QCOMPARE(prompter->messages[1].informative,
             QStringLiteral("Too many levels of symbolic links."));
}

void DecryptTabTest::wrong_password_shows_error_writes_nothing_and_clears_entry() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    // work.file has just made a.txt in this same folder. The check at the end that a.txt is absent
    // therefore relies on sealed_copy leaving only the encrypted file behind.
    const fs::path sealed = sealed_copy(work.file("a.txt"), work.root());
    QLineEdit* password = entry(*app, "decrypt_password_entry");

    type_password(password, kWrong);
    // The checks follow without any waiting, so the test relies on the drop returning only when
    // the work is finished and its output is inside the capture.
    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "decrypt_drop"), {qs(sealed)}); });

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].kind, Kind::error);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Error"));
    QCOMPARE(
        prompter->messages[0].text,
        QStringLiteral("Failed to decrypt (wrong password or corrupted file):\n") + qs(sealed));
    // Said once: the text names it already, so the line below has nothing to add.
    QCOMPARE(prompter->messages[0].informative, QString());
    // Named as the command line names it, so five failures are five different lines.
    QCOMPARE(program_lines_of(console),
             std::vector<std::string>{"Decryption error: " + sealed.string() +
                                      ": wrong password or corrupted file"});
    QCOMPARE(open_dialog_count(), 0);
    // Two places must be free of output: the DecryptedFiles folder, and the folder of the .enc,
    // where a result can also end up when the move fails.
    QVERIFY(work.entries(app->decryption_folder_path()).isEmpty());
    QVERIFY(!fs::exists(work.root() / "a.txt"));
    QVERIFY(typed_text(password).isEmpty());
}

void DecryptTabTest::names_that_are_no_utf8_go_both_ways() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    // In UTF-8 the byte E9 starts a sequence of three bytes, but a space follows it here, so the
    // name cannot be decoded.
    const std::string name = "caf\xe9 (1).txt";  // Latin-1, as older systems wrote it
    const fs::path plain = work.root() / name;
    { std::ofstream(plain) << "secret"; }
    // Builds the URL from the raw bytes, because a QString could not carry E9 unchanged. The name
    // becomes caf%E9%20%281%29.txt, while the slashes of the path stay as they are.
    const auto url_of = [](const fs::path& path) {
        return QUrl::fromEncoded("file://" +
                                 QByteArray::fromStdString(path.string()).toPercentEncoding("/"));
    };

    type_encryption_password(*app, kStrong);
    drop_urls(zone(*app, "encrypt_drop"), {url_of(plain)});
    const fs::path sealed = app->encryption_folder_path() / (name + ".enc");
    QVERIFY(fs::is_regular_file(sealed));
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Encrypted"));
    // On screen the byte that is no UTF-8 is a replacement sign; the file keeps its byte.
    auto* dialog = app->findChild<DeleteOrHideDialog*>();
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("Original file:\ncaf\uFFFD (1).txt"));
    // The label holds a replacement sign, so a path rebuilt from it would miss the file. The
    // deletion works only if the dialog kept the real path.
    click_button(dialog, "delete_button");
    QVERIFY(!fs::exists(plain));

    type_password(entry(*app, "decrypt_password_entry"), kStrong);
    drop_urls(zone(*app, "decrypt_drop"), {url_of(sealed)});
    QCOMPARE(prompter->messages.size(), 2u);
    QCOMPARE(prompter->messages[1].title, QStringLiteral("Decrypted"));
    // Opened by the original bytes: a name changed anywhere on the round trip would leave this
    // stream without a file and the content empty.
    std::ifstream back(app->decryption_folder_path() / name);
    std::string content;
    std::getline(back, content);
    QCOMPARE(content, std::string("secret"));
}

// The case above leaves such a name in the workspace; it must go with the rest, not stay in
// the temporary folder after the run.
void DecryptTabTest::a_workspace_goes_whole_with_names_that_are_no_utf8() {
    // Declared outside the block so that the path can still be checked after the Workspace has
    // been destroyed.
    fs::path root;
    {
        const Workspace work;
        root = work.root();
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before the clean-up starts.
        std::ofstream(work.folder("DecryptedFiles") / "caf\xe9 (1).txt") << "secret";
    }
    QVERIFY(!fs::exists(root));
}

void DecryptTabTest::decrypt_moves_into_folder_without_overwriting() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    // Decrypting a.txt.enc gives a.txt, and the next line takes that name in the target folder.
    // The result must therefore arrive as a (2).txt, with both contents intact.
    const fs::path sealed = sealed_copy(work.file("a.txt", "secret"), work.root());
    const fs::path existing = work.file("DecryptedFiles/a.txt", "already here");

    type_password(entry(*app, "decrypt_password_entry"), kStrong);
    drop_files(zone(*app, "decrypt_drop"), {qs(sealed)});

    const fs::path target = app->decryption_folder_path() / "a (2).txt";
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Decrypted"));
    QCOMPARE(prompter->messages[0].text, QStringLiteral("Saved to:\n") + qs(target));
    // The dialog was already open when the box came up.
    QCOMPARE(prompter->messages[0].open_dialogs, 1);
    QFile moved(qs(target)), untouched(qs(existing));
    QVERIFY(moved.open(QIODevice::ReadOnly) && untouched.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("secret"));
    QCOMPARE(untouched.readAll(), QByteArray("already here"));
    // The dialog offers the dropped .enc, not the decrypted file.
    QCOMPARE(app->findChild<DeleteOrHideDialog*>()->file_path(), sealed);
}

void DecryptTabTest::failed_move_leaves_file_beside_enc_and_says_so() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    // A folder of its own keeps the expected result, inbox/a.txt, apart from the a.txt that
    // work.file creates in the root.
    const fs::path sealed = sealed_copy(work.file("a.txt"), work.folder("inbox"));
    // This removes the folder only while it is empty. A regular file then takes its name, so
    // moving anything into it has to fail, while decrypting inside inbox still works.
    fs::remove(app->decryption_folder_path());
    work.file("DecryptedFiles", "a file where the folder was");

    type_password(entry(*app, "decrypt_password_entry"), kStrong);
    const std::string console =
        capture_stdout([&] { drop_files(zone(*app, "decrypt_drop"), {qs(sealed)}); });

    const auto lines = program_lines_of(console);
    QCOMPARE(lines.size(), 1u);
    QVERIFY2(lines[0].starts_with("Error moving decrypted file: "), lines[0].c_str());
    QCOMPARE(prompter->messages.size(), 1u);
    // The title still reports success, since only the move failed and the decrypted file exists.
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Decrypted"));
    QCOMPARE(prompter->messages[0].text,
             QStringLiteral("Saved to:\n") + qs(work.root() / "inbox" / "a.txt"));
    // The box says why the file is not where the user would look for it.
    const QString& why = prompter->messages[0].informative;
    QVERIFY2(why.startsWith(QStringLiteral("Not saved in DecryptedFiles: ")), qPrintable(why));
    QVERIFY2(why.contains(qs(app->decryption_folder_path())), qPrintable(why));
    QVERIFY(fs::is_regular_file(work.root() / "inbox" / "a.txt"));
}

void DecryptTabTest::choosing_files_goes_through_the_same_handler_data() {
    QTest::addColumn<bool>("by_keyboard");
    QTest::newRow("click") << false;
    QTest::newRow("enter key") << true;
}

void DecryptTabTest::choosing_files_goes_through_the_same_handler() {
    QFETCH(bool, by_keyboard);
    Workspace work;
    auto [app, prompter] = open_app(work);
    // A window that is not shown cannot give its widgets the keyboard focus, which the key row
    // needs.
    app->show();
    const fs::path sealed = sealed_copy(work.file("a.txt"), work.root());
    // Set before the click, as this is the answer the prompter gives when the window asks for
    // files.
    prompter->next_choice = {qs(sealed)};
    // The Decrypt page has index 1. A drop zone on a page that is not current is hidden and could
    // not take the focus.
    app->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    type_password(entry(*app, "decrypt_password_entry"), kStrong);
    QWidget* target = zone(*app, "decrypt_drop");

    if (by_keyboard) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // Lets events posted by the click or key run before the results are read.
    QCoreApplication::processEvents();

    // Exactly one question: a click or key handled twice would ask again.
    QCOMPARE(prompter->choices_asked, 1);
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Decrypted"));
    QVERIFY(fs::is_regular_file(app->decryption_folder_path() / "a.txt"));
}

// Supplies main with the application object that widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DecryptTabTest)
#include "decrypt_tab_test.moc"
