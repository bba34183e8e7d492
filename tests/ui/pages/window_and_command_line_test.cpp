// Passwords beyond ASCII cross between the window and the command line: a file encrypted in
// one opens in the other, because both hand the core the password's UTF-8 bytes.

#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "tests/ui/support/ui_fixture.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {

constexpr int kProgramTimeoutMs = 120000;
const QByteArray kContent = "what the window and the command line share\n";

// The exit code stays -1 when the program does not start, runs out of time or crashes, so a test
// that asks for 0 fails in each of these cases.
struct ProgramRun {
    int exit_code = -1;
    QString out;
    QString err;
};

// The real cloakwing-cli in `folder`, the password on its standard input.
ProgramRun run_cli(const fs::path& folder, const QStringList& args, const QString& password) {
    QProcess cli;
    cli.setWorkingDirectory(qs(folder));
    // The macro must expand to a string literal, because QStringLiteral takes nothing else.
    cli.start(QStringLiteral(CLOAKWING_CLI_PATH), args);
    if (!cli.waitForStarted()) return {};
    // The newline ends the password line, and closing the channel after it gives the program its
    // end of input, so it cannot wait for more.
    cli.write(password.toUtf8() + '\n');
    cli.closeWriteChannel();
    if (!cli.waitForFinished(kProgramTimeoutMs)) {
        cli.kill();
        // kill() does not wait for the process to end, so this does, before the QProcess is
        // destroyed.
        cli.waitForFinished();
        return {};
    }
    // exitCode() has a meaning only after a normal exit, so a crash is reported as -1.
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

QByteArray content_of(const fs::path& file) {
    QFile opened(qs(file));
    // An unreadable file gives empty content, which cannot equal kContent and so fails the
    // comparison.
    if (!opened.open(QIODevice::ReadOnly)) return {};
    return opened.readAll();
}

}  // namespace

class WindowAndCommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    // Shared by both directions through the two _data slots below. QtTest does not run a slot
    // whose name ends in _data as a test of its own.
    void passwords_data();
    void encrypted_in_the_window_opens_on_the_command_line_data() { passwords_data(); }
    void encrypted_in_the_window_opens_on_the_command_line();
    void encrypted_on_the_command_line_opens_in_the_window_data() { passwords_data(); }
    void encrypted_on_the_command_line_opens_in_the_window();
};

void WindowAndCommandLineTest::passwords_data() {
    QTest::addColumn<QString>("password");
    // Each passes the encryption rule: eight characters, an uppercase one, an ASCII mark.
    QTest::newRow("accented Latin") << QStringLiteral("Überprü!");
    // 8 characters but 15 bytes in UTF-8: the seven letters take two each and the mark one.
    QTest::newRow("Cyrillic") << QStringLiteral("Пароль!Я");
    // A character outside the first plane is two UTF-16 units in the entry and four bytes.
    QTest::newRow("beyond the first plane") << QStringLiteral("Straße!\U0001F511");
}

void WindowAndCommandLineTest::encrypted_in_the_window_opens_on_the_command_line() {
    QFETCH(QString, password);
    Workspace work;
    auto [app, prompter] = open_app(work);
    const fs::path plain = work.file("letter.txt", kContent);

    type_encryption_password(*app, password);
    drop_files(zone(*app, "encrypt_drop"), {qs(plain)});

    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Encrypted"));
    const fs::path sealed = app->encryption_folder_path() / "letter.txt.enc";
    QVERIFY(fs::is_regular_file(sealed));
    // A folder of its own, because the original letter.txt still exists and must not be mistaken
    // for the decrypted one.
    const fs::path opened = work.folder("opened");
    const ProgramRun cli =
        run_cli(work.root(),
                {"decrypt", "--password-stdin", "--output-dir", qs(opened), qs(sealed)}, password);
    QVERIFY2(cli.exit_code == 0, qPrintable(cli.err));
    QCOMPARE(content_of(opened / "letter.txt"), kContent);
}

void WindowAndCommandLineTest::encrypted_on_the_command_line_opens_in_the_window() {
    QFETCH(QString, password);
    Workspace work;
    const fs::path plain = work.file("letter.txt", kContent);
    const fs::path sealed_folder = work.folder("sealed");
    const ProgramRun cli = run_cli(
        work.root(), {"encrypt", "--password-stdin", "--output-dir", qs(sealed_folder), qs(plain)},
        password);
    QVERIFY2(cli.exit_code == 0, qPrintable(cli.err));
    // With the original gone before the window opens, the content compared at the end can come
    // only from the sealed file.
    fs::remove(plain);
    auto [app, prompter] = open_app(work);

    type_password(entry(*app, "decrypt_password_entry"), password);
    drop_files(zone(*app, "decrypt_drop"), {qs(sealed_folder / "letter.txt.enc")});

    QCOMPARE(prompter->messages.size(), 1u);
    // On failure the message carries the title and text of the box, so the log tells why the
    // window refused.
    QVERIFY2(prompter->messages[0].title == QStringLiteral("Decrypted"),
             qPrintable(prompter->messages[0].title + ": " + prompter->messages[0].informative));
    QCOMPARE(content_of(app->decryption_folder_path() / "letter.txt"), kContent);
}

QTEST_MAIN(WindowAndCommandLineTest)
#include "window_and_command_line_test.moc"
