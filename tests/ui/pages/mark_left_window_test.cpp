// A file the window wrote whole, with our lock mark left beside it because the file system
// would not remove it (FAT's unlink failing with EIO): still a success, with its dialog, and
// the box names the mark and says who removes it.

#include <QTest>

#include "core/files/temporary_files.h"
#include "tests/core/resources/refusing_file_system.h"
#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_or_hide_dialog.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {

// Gives the full path of the first name in the folder that is_our_mark_name() accepts, or an empty
// path when there is none, which the test checks before using it.
fs::path mark_in(const fs::path& folder) {
    for (const std::string& name : testing_support::listing(folder)) {
        if (is_our_mark_name(name)) return folder / name;
    }
    return {};
}

}  // namespace

class MarkLeftWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void a_mark_left_beside_a_saved_file_is_named_in_its_box_data();
    void a_mark_left_beside_a_saved_file_is_named_in_its_box();
};

void MarkLeftWindowTest::a_mark_left_beside_a_saved_file_is_named_in_its_box_data() {
    QTest::addColumn<bool>("encrypting");
    QTest::newRow("encrypting") << true;
    QTest::newRow("decrypting") << false;
}

void MarkLeftWindowTest::a_mark_left_beside_a_saved_file_is_named_in_its_box() {
    QFETCH(bool, encrypting);
    Workspace work;
    auto [app, prompter] = open_app(work);
    // Decrypting needs a sealed source, so the plain file is first turned into one in the
    // workspace root.
    const fs::path source = encrypting
                                ? work.file(QStringLiteral("a.txt"))
                                : sealed_copy(work.file(QStringLiteral("a.txt")), work.root());
    if (encrypting) {
        type_encryption_password(*app, kStrong);
    } else {
        type_password(entry(*app, "decrypt_password_entry"), kStrong);
    }
    // The mark is looked for where the result is written, which is not where the source lies.
    const fs::path folder =
        encrypting ? app->encryption_folder_path() : app->decryption_folder_path();
    // Declared outside the block because it is read after the block has ended.
    std::string console;
    {
        // The inner block keeps the refusals to the drop alone: they are destroyed before the
        // folder is listed and before the workspace is torn down.
        const cloakwing::test::RefusedCalls marks_stay{.anonymous_files = true,
                                                       .removing_marks = true};
        const cloakwing::test::Refusals refusals(marks_stay);
        console = capture_stdout([&] {
            drop_files(zone(*app, encrypting ? "encrypt_drop" : "decrypt_drop"), {qs(source)});
        });
    }

    QCOMPARE(prompter->messages.size(), 1u);
    const ShownMessage& shown = prompter->messages[0];
    QCOMPARE(shown.kind, Prompter::Kind::information);
    QCOMPARE(shown.title, encrypting ? QStringLiteral("Encrypted") : QStringLiteral("Decrypted"));
    // Found by listing the folder, not taken from the box, so the path the box names is checked
    // against what is really on disk.
    const fs::path mark = mark_in(folder);
    QVERIFY2(!mark.empty(), "no mark stayed: the refusal did not act");
    // The whole text is compared. The mark is folder / name, so its parent path is the output
    // folder again, and the box must name both.
    QCOMPARE(shown.informative,
             QStringLiteral("Its lock mark ") + qs(mark) +
                 QStringLiteral(" could not be removed (Input/output error); it holds nothing of "
                                "the file, and the next file written to ") +
                 qs(mark.parent_path()) + QStringLiteral(" removes it."));
    QCOMPARE(shown.open_dialogs, 1);  // the file is safe: Delete and Hide are offered
    // What went wrong is told in the box only; the program prints no line about it.
    QVERIFY(program_lines_of(console).empty());
}

QTEST_MAIN(MarkLeftWindowTest)
#include "mark_left_window_test.moc"
