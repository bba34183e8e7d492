// What assistive technology is told about the window: each widget's role, name and
// description as Qt hands them to the platform's accessibility bridge, and what its actions do.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "tests/ui/support/ui_fixture.h"

using namespace cloakwing;
using namespace cloakwing::testing;

class AccessibilityTest : public QObject {
    Q_OBJECT
  private slots:
    void drop_zone_is_a_button_whose_press_opens_the_chooser_data();
    void drop_zone_is_a_button_whose_press_opens_the_chooser();
    void password_entries_carry_their_rule_data();
    void password_entries_carry_their_rule();
    void banner_is_named();
};

namespace {

QAccessibleInterface* accessible(QWidget* widget) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(widget);
    if (found == nullptr)
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    return found;
}

const QString kEncryptRule = QStringLiteral(
    "Exactly 8 characters, with at least 1 uppercase letter and 1 special character such as ! "
    "or #.");

}  // namespace

void AccessibilityTest::drop_zone_is_a_button_whose_press_opens_the_chooser_data() {
    QTest::addColumn<QString>("zone_name");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("name");
    QTest::newRow("Encrypt") << "encrypt_drop" << 0 << "Files to encrypt";
    QTest::newRow("Decrypt") << "decrypt_drop" << 1 << "Encrypted files to decrypt";
}

void AccessibilityTest::drop_zone_is_a_button_whose_press_opens_the_chooser() {
    QFETCH(QString, zone_name);
    QFETCH(int, tab);
    QFETCH(QString, name);
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(tab);
    app->show();
    QAccessibleInterface* zone_access = accessible(zone(*app, qPrintable(zone_name)));

    QCOMPARE(zone_access->role(), QAccessible::Button);
    QCOMPARE(zone_access->text(QAccessible::Name), name);
    QCOMPARE(zone_access->text(QAccessible::Description),
             QStringLiteral("Drop files here, or press Enter to choose them."));
    QAccessibleActionInterface* actions = zone_access->actionInterface();
    QVERIFY(actions != nullptr);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // The chooser runs its own loop; the press must return before it opens.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(prompter->choices_asked, 0);
    QTRY_COMPARE(prompter->choices_asked, 1);
}

void AccessibilityTest::password_entries_carry_their_rule_data() {
    QTest::addColumn<QString>("entry_name");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rule");
    QTest::newRow("encryption") << "encrypt_password_entry"
                                << "Encryption password" << kEncryptRule;
    QTest::newRow("its confirmation") << "encrypt_confirm_entry"
                                      << "Confirm encryption password" << kEncryptRule;
    QTest::newRow("decryption")
        << "decrypt_password_entry"
        << "Decryption password"
        << "At least 4 characters: the password the files were encrypted with.";
}

void AccessibilityTest::password_entries_carry_their_rule() {
    QFETCH(QString, entry_name);
    QFETCH(QString, name);
    QFETCH(QString, rule);
    Workspace work;
    auto [app, prompter] = open_app(work);
    QAccessibleInterface* entry_access = accessible(entry(*app, qPrintable(entry_name)));

    QCOMPARE(entry_access->role(), QAccessible::EditableText);
    QVERIFY(entry_access->state().passwordEdit);
    QCOMPARE(entry_access->text(QAccessible::Name), name);
    QCOMPARE(entry_access->text(QAccessible::Description), rule);
}

void AccessibilityTest::banner_is_named() {
    Workspace work;
    auto [app, prompter] = open_app(work, qs(work.png("banner.png", {560, 160})));
    auto* banner = app->findChild<QLabel*>(QStringLiteral("logo_banner"));
    QVERIFY(banner != nullptr);
    QCOMPARE(accessible(banner)->text(QAccessible::Name), QStringLiteral("Cloakwing logo"));
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
