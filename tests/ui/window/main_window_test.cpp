// Start-up: the window, its banner and its two folders.

#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "core/files/temporary_files.h"
#include "tests/ui/support/console_capture.h"
#include "tests/ui/support/ui_fixture.h"
#include "ui/window/banner.h"
#include "ui/window/startup.h"

using namespace cloakwing;
using namespace cloakwing::testing;

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void window_is_fixed_with_title_and_tabs_in_order();
    void keyboard_starts_in_the_encryption_password_and_tabs_through_its_confirmation();
    void folders_are_made_and_reused();
    void temporaries_a_crash_left_are_removed_at_start();
    void banner_size_data();
    void banner_size();
    void banner_is_centred_in_its_band_in_the_image_aspect();
    void tab_pane_lies_inside_the_window_under_the_banner();
    void missing_banner_costs_only_the_banner();
    void start_fails_before_any_window_data();
    void start_fails_before_any_window();
    void failed_start_is_told_in_a_box_and_on_standard_error();
};

void MainWindowTest::window_is_fixed_with_title_and_tabs_in_order() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();

    QCOMPARE(app->windowTitle(), QStringLiteral("Cloakwing by"));
    QCOMPARE(app->size(), QSize(620, 520));
    QCOMPARE(app->minimumSize(), QSize(620, 520));
    QCOMPARE(app->maximumSize(), QSize(620, 520));
    QVERIFY(!app->windowIcon().isNull());
    auto* tabs = app->findChild<QTabWidget*>(QStringLiteral("tabs"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("\U0001F512 Encrypt"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("\U0001F513 Decrypt"));
    QCOMPARE(entry(*app, "encrypt_password_entry")->echoMode(), QLineEdit::Password);
    QVERIFY(!zone(*app, "encrypt_drop")->accessibleName().isEmpty());
}

void MainWindowTest::
    keyboard_starts_in_the_encryption_password_and_tabs_through_its_confirmation() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->show();
    QVERIFY(QTest::qWaitForWindowActive(app.get()));
    QLineEdit* password = entry(*app, "encrypt_password_entry");
    QTRY_COMPARE(QApplication::focusWidget(), password);

    // Typed at once, without a click, the password lands in its entry.
    QTest::keyClicks(QApplication::focusWidget(), kStrong);
    QCOMPARE(typed_text(password), kStrong);
    // Tab goes on to the confirmation, then to the drop zone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), entry(*app, "encrypt_confirm_entry"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), zone(*app, "encrypt_drop"));
}

void MainWindowTest::folders_are_made_and_reused() {
    Workspace work;
    {
        auto first = open_app(work);
        QVERIFY(fs::is_directory(work.root() / "EncryptedFiles"));
        QVERIFY(fs::is_directory(work.root() / "DecryptedFiles"));
    }
    work.file("EncryptedFiles/kept.enc");
    const std::string console = capture_stdout([&] { open_app(work); });
    QVERIFY(program_lines_of(console).empty());
    QCOMPARE(work.entries(work.root() / "EncryptedFiles"), QStringList{"kept.enc"});
}

void MainWindowTest::temporaries_a_crash_left_are_removed_at_start() {
    Workspace work;
    open_app(work);
    const QString kNamedLikeOurs = QStringLiteral(".cloakwing-0123456789ab.part");
    for (const char* folder : {"EncryptedFiles", "DecryptedFiles"}) {
        // Made as a writer makes one, then let go as a killed writer lets go.
        auto open_folder = OpenFolder::open(work.root() / folder, FinalLink::refuse);
        QVERIFY(open_folder.ok());
        auto left = create_locked_temporary(open_folder.value());
        QVERIFY(left.ok());
        ::close(left.value().fd);
        ::close(left.value().mark_fd);
        work.file(QString(folder) + "/" + kNamedLikeOurs, "a user's file");
    }
    open_app(work);
    for (const char* folder : {"EncryptedFiles", "DecryptedFiles"}) {
        QCOMPARE(work.entries(work.root() / folder), QStringList{kNamedLikeOurs});
    }
}

void MainWindowTest::banner_size_data() {
    // 35 % of the fixed 620 pixels is 217; the band under it is 64 high.
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("banner");
    QTest::newRow("the logo, 35 percent wide, height truncated")
        << QSize(560, 160) << QSize(217, 62);
    QTest::newRow("small image is scaled up to the width") << QSize(100, 20) << QSize(217, 43);
    QTest::newRow("tall image is held to the band") << QSize(100, 300) << QSize(21, 64);
    QTest::newRow("a line too thin to show") << QSize(5000, 1) << QSize(217, 0);
}

void MainWindowTest::banner_size() {
    QFETCH(QSize, image);
    QFETCH(QSize, banner);
    QCOMPARE(cloakwing::banner_size(image), banner);
}

void MainWindowTest::banner_is_centred_in_its_band_in_the_image_aspect() {
    Workspace work;
    auto [app, prompter] = open_app(work, qs(work.png("banner.png", {300, 101})));
    auto* banner = app->findChild<QLabel*>(QStringLiteral("logo_banner"));
    QVERIFY(banner != nullptr);
    QCOMPARE(banner->size(), QSize(190, 64));
    QCOMPARE(banner->geometry().center().x(), 310 - 1);  // centred, even width rounds left
    QVERIFY(banner->geometry().top() > 0);
}

void MainWindowTest::tab_pane_lies_inside_the_window_under_the_banner() {
    Workspace work;
    auto [app, prompter] = open_app(work, qs(work.png("banner.png", {560, 160})));
    app->show();
    const QRect tabs = app->findChild<QTabWidget*>(QStringLiteral("tabs"))->geometry();
    const QRect banner = app->findChild<QLabel*>(QStringLiteral("logo_banner"))->geometry();

    QCOMPARE(tabs.width(), 580);
    QCOMPARE(tabs.left(), 620 - tabs.right() - 1);  // centred
    QVERIFY2(app->rect().contains(tabs),
             qPrintable(QStringLiteral("bottom at %1").arg(tabs.bottom())));
    QVERIFY(tabs.top() > banner.bottom());
    // Each page still has room for what it holds.
    for (const char* name : {"encrypt_drop", "decrypt_drop"}) {
        const QWidget* drop = zone(*app, name);
        QVERIFY(drop->mapTo(app.get(), drop->rect().bottomLeft()).y() < tabs.bottom());
    }
}

void MainWindowTest::missing_banner_costs_only_the_banner() {
    Workspace work;
    std::unique_ptr<CloakerApp> app;
    const std::string console =
        capture_stdout([&] { app = open_app(work, qs(work.root() / "Cloake.png")).app; });
    const auto lines = program_lines_of(console);
    QCOMPARE(lines.size(), 1u);
    QVERIFY2(lines[0].starts_with("Logo load error: "), lines[0].c_str());
    QVERIFY(app->findChild<QLabel*>(QStringLiteral("logo_banner")) == nullptr);
    QVERIFY(app->findChild<QTabWidget*>(QStringLiteral("tabs")) != nullptr);
}

void MainWindowTest::start_fails_before_any_window_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("icon_unreadable");
    QTest::newRow("file where EncryptedFiles should be") << "EncryptedFiles" << false;
    QTest::newRow("file where DecryptedFiles should be") << "DecryptedFiles" << false;
    QTest::newRow("icon not an image") << "" << true;
}

void MainWindowTest::start_fails_before_any_window() {
    QFETCH(QString, blocker);
    QFETCH(bool, icon_unreadable);
    Workspace work;
    if (!blocker.isEmpty()) work.file(blocker, "in the way");
    const QString icon = icon_unreadable ? qs(work.file("icon.png", "not a png"))
                                         : qs(work.png("icon.png", {16, 16}));
    const int windows_before = static_cast<int>(QApplication::topLevelWidgets().size());

    auto app = CloakerApp::create(AppSetup{work.root(), icon, icon},
                                  std::make_unique<RecordingPrompter>());

    QVERIFY(!app);
    QVERIFY(!app.failure().text.empty());
    QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), windows_before);
}

void MainWindowTest::failed_start_is_told_in_a_box_and_on_standard_error() {
    Workspace work;
    work.file("EncryptedFiles", "in the way");
    const QString icon = qs(work.png("icon.png", {16, 16}));
    auto app = CloakerApp::create(AppSetup{work.root(), icon, icon},
                                  std::make_unique<RecordingPrompter>());
    QVERIFY(!app);
    RecordingPrompter prompter;

    int status = 0;
    const std::string error_stream =
        capture_stderr([&] { status = start_failed(app.failure(), prompter); });

    QCOMPARE(status, 1);
    QCOMPARE(program_lines_of(error_stream),
             std::vector<std::string>{"Cloakwing cannot start: " + app.failure().text});
    QCOMPARE(prompter.messages.size(), 1u);
    QCOMPARE(prompter.messages[0].kind, Prompter::Kind::error);
    QCOMPARE(prompter.messages[0].title, QStringLiteral("Cloakwing cannot start"));
    // The reason, naming the folder that could not be made.
    QVERIFY2(prompter.messages[0].text.contains(QString::fromStdString(app.failure().text)),
             qPrintable(prompter.messages[0].text));
    QVERIFY(prompter.messages[0].text.contains(QStringLiteral("EncryptedFiles")));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
