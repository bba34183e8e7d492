// The window proves every output before it offers to delete the source: a file that reads
// back intact gets its dialog, one that does not gets an error box, and no dialog.

#include <QLineEdit>
#include <QTest>

#include "tests/core/resources/faulty_read_back.h"
#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_or_hide_dialog.h"

using namespace cloakwing;
using namespace cloakwing::testing;

class ReadBackWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void a_file_that_reads_back_intact_is_offered_for_deletion();
    void a_file_that_reads_back_otherwise_gets_an_error_box_and_no_dialog();
};

void ReadBackWindowTest::a_file_that_reads_back_intact_is_offered_for_deletion() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    type_encryption_password(*app, kStrong);
    // Damage that starts past the end of any file here: the read-back happens and finds all.
    const cloakwing::test::ReadBackFault far_away(cloakwing::test::ReadBackDamage::flipped_byte,
                                                  1u << 30);
    drop_files(zone(*app, "encrypt_drop"), {qs(work.file(QStringLiteral("a.txt")))});
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Encrypted"));
    QCOMPARE(app->findChildren<DeleteOrHideDialog*>().size(), 1);
}

void ReadBackWindowTest::a_file_that_reads_back_otherwise_gets_an_error_box_and_no_dialog() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    const fs::path plain = work.file(QStringLiteral("a.txt"));
    type_encryption_password(*app, kStrong);
    std::string console;
    {
        const cloakwing::test::ReadBackFault fault(cloakwing::test::ReadBackDamage::flipped_byte,
                                                   20);
        console = capture_stdout([&] { drop_files(zone(*app, "encrypt_drop"), {qs(plain)}); });
        QVERIFY(cloakwing::test::ReadBackFault::damaged_reads() > 0);
    }
    QCOMPARE(prompter->messages.size(), 1u);
    QCOMPARE(prompter->messages[0].kind, Prompter::Kind::error);
    QCOMPARE(prompter->messages[0].title, QStringLiteral("Error"));
    QVERIFY(
        prompter->messages[0].informative.contains(QStringLiteral("did not read back correctly")));
    QVERIFY(app->findChildren<DeleteOrHideDialog*>().isEmpty());
    QVERIFY(fs::is_empty(app->encryption_folder_path()));
    QVERIFY(fs::exists(plain));
    QVERIFY(console.find("Encryption error:") != std::string::npos);
}

QTEST_MAIN(ReadBackWindowTest)
#include "read_back_window_test.moc"
