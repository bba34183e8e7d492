// What a message box shows of a long path: all of it, broken after folder separators, never
// cut short.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/dialogs/name_lines.h"
#include "ui/dialogs/prompter.h"

using namespace cloakwing;

namespace {

// 159 characters with no folder separator inside, so a path ending in this name is still long
// after a break at each folder.
const QString kLongName = QStringLiteral(
    "quarterly_financial_report_for_the_board_of_directors_with_all_appendices_and_signed_"
    "minutes_of_the_meeting_held_in_december_final_version_two_reviewed.pdf.enc");

}  // namespace

// Two kinds of test: paths_break_after_separators checks name_lines alone against a width it works
// out itself, and saved_to_box_shows_the_whole_path opens a real box through DialogPrompter and
// reads back its label.
class MessageBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void paths_break_after_separators_data();
    void paths_break_after_separators();
    void saved_to_box_shows_the_whole_path_data();
    void saved_to_box_shows_the_whole_path();
};

void MessageBoxTest::paths_break_after_separators_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("lines");
    // Folders share a line while they fit. "Documents/Cloakwing/" is the widest line at 20
    // characters; "/home/someone/" and "Documents/" together would need 24.
    QTest::newRow("each folder on its line")
        << QStringLiteral("/home/someone/Documents/Cloakwing/EncryptedFiles/report.pdf.enc")
        << QStringList{"/home/someone/", "Documents/Cloakwing/", "EncryptedFiles/",
                       "report.pdf.enc"};
#if defined(Q_OS_WIN)
    QTest::newRow("Windows separators")
        << QStringLiteral("C:\\Users\\someone\\Documents\\EncryptedFiles\\report.pdf.enc")
        << QStringList{"C:\\Users\\someone\\", "Documents\\", "EncryptedFiles\\", "report.pdf.enc"};
#else
    // Here a backslash is part of a name, or starts an escape in a shown name: no break there.
    QTest::newRow("an escape stays whole")
        << QStringLiteral("/home/someone/EncryptedFiles/invoice_\\u202Efdp.exe.enc")
        << QStringList{"/home/someone/", "EncryptedFiles/", "invoice_\\u202Efdp.exe.enc"};
#endif
}

void MessageBoxTest::paths_break_after_separators() {
    QFETCH(QString, path);
    QFETCH(QStringList, lines);
    const QFontMetrics metrics(QApplication::font());
    // As wide as the longest expected line, and too narrow for two of them.
    int width = 0;
    // Measured with the same metrics that name_lines gets, so the result does not hang on the font
    // installed. The longest line fills the width exactly, and must still count as fitting.
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    QCOMPARE(name_lines(path, metrics, width), lines);
}

void MessageBoxTest::saved_to_box_shows_the_whole_path_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("a long name without blanks")
        << QStringLiteral("/tmp/work/EncryptedFiles/") + kLongName;
    // replace() changes a string in place, so it works on a copy of the constant.
    QTest::newRow("a long name with blanks")
        << QStringLiteral("/tmp/work/EncryptedFiles/") +
               QString(kLongName).replace(QLatin1Char('_'), QLatin1Char(' '));
    QTest::newRow("deep folders") << QStringLiteral(
        "/srv/archive/2026/finance/quarterly/board/december/minutes/signed/"
        "reviewed/final/EncryptedFiles/report.pdf.enc");
}

void MessageBoxTest::saved_to_box_shows_the_whole_path() {
    QFETCH(QString, path);
    const QString text = QStringLiteral("Saved to:\n") + path;
    QString shown;
    QStringList too_wide;
    // Queued before the box opens, because show_message does not return until the box is closed.
    // The timer fires in the box's own event loop, and what it captures by reference is still
    // alive then.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The object name QMessageBox itself gives to its text label.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        shown = label->text();
        for (const QString& line : shown.split(QLatin1Char('\n'))) {
            // Widths mean something only once the box is laid out, hence the wait for exposure
            // above.
            if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width()) {
                too_wide.append(line);
            }
        }
        // Ends the modal loop, so show_message returns and the checks below run.
        box->accept();
    });
    DialogPrompter().show_message(nullptr, Prompter::Kind::information, QStringLiteral("Encrypted"),
                                  text);

    // An empty list would also result if no label had been read; the comparison after it rules
    // that out, as shown would then be empty.
    QVERIFY2(too_wide.isEmpty(), qPrintable(too_wide.join(QLatin1Char('|'))));
    // Only line breaks were added, so every character of the path is there.
    QCOMPARE(QString(shown).remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n')));
    // The folder lines end at a separator.
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // lines[0] is "Saved to:", so more than two lines means the path was broken at least once, and
    // lines[1] is its first piece.
    QVERIFY(lines.size() > 2);
    QVERIFY2(lines[1].endsWith(QLatin1Char('/')), qPrintable(shown));
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
