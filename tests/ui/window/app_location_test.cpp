// Packaged or not: where the logo comes from and where the folders are written.

#include "ui/window/app_location.h"

#include <QDir>
#include <QTest>

#include "tests/ui/support/ui_fixture.h"
#include "ui/window/startup.h"

using namespace cloakwing;
using namespace cloakwing::testing;

// Which platform's layouts a case is judged by.
enum class Rule { unix_like, windows };
Q_DECLARE_METATYPE(Rule)

class AppLocationTest : public QObject {
    Q_OBJECT
  private slots:
    void detects_the_layout_data();
    void detects_the_layout();
    void packaged_start_works_in_the_documents_folder();
    void unpackaged_start_stays_where_launched();
    void this_platform_uses_its_own_rule();
};

void AppLocationTest::detects_the_layout_data() {
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("program_folder");  // relative to a scratch root
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QString>("resource_folder");
    QTest::newRow("build folder") << Rule::unix_like << "build" << QStringList{"build/Cloake.png"}
                                  << false << "build";
    QTest::newRow("build folder called bin")
        << Rule::unix_like << "bin" << QStringList{"bin/Cloake.png"} << false << "bin";
    QTest::newRow("installed under a prefix")
        << Rule::unix_like << "usr/bin" << QStringList{"usr/share/cloakwing/Cloake.png"} << true
        << "usr/share/cloakwing";
    QTest::newRow("prefix without its logo")
        << Rule::unix_like << "opt/bin" << QStringList{} << false << "opt/bin";
    QTest::newRow("macOS bundle") << Rule::unix_like << "Cloakwing.app/Contents/MacOS"
                                  << QStringList{"Cloakwing.app/Contents/Resources/Cloake.png"}
                                  << true << "Cloakwing.app/Contents/Resources";
    QTest::newRow("MacOS folder outside a bundle")
        << Rule::unix_like << "x/MacOS" << QStringList{} << false << "x/MacOS";
    QTest::newRow("Windows build folder")
        << Rule::windows << "build-windows-window/Cloakwing"
        << QStringList{"build-windows-window/Cloakwing/Cloake.png"} << false
        << "build-windows-window/Cloakwing";
    QTest::newRow("Windows installed or unpacked")
        << Rule::windows << "AppData/Local/Programs/Cloakwing"
        << QStringList{"AppData/Local/Programs/Cloakwing/Cloake.png",
                       "AppData/Local/Programs/Cloakwing/cloakwing-packaged.txt"}
        << true << "AppData/Local/Programs/Cloakwing";
    QTest::newRow("Windows mark that is a folder")
        << Rule::windows << "Cloakwing" << QStringList{"Cloakwing/cloakwing-packaged.txt/x"}
        << false << "Cloakwing";
    QTest::newRow("Windows program folder under a prefix's shape")
        << Rule::windows << "usr/bin" << QStringList{"usr/share/cloakwing/Cloake.png"} << false
        << "usr/bin";
    QTest::newRow("Windows mark on a prefix is not a Unix install")
        << Rule::unix_like << "opt/bin" << QStringList{"opt/bin/cloakwing-packaged.txt"} << false
        << "opt/bin";
}

void AppLocationTest::detects_the_layout() {
    QFETCH(Rule, rule);
    QFETCH(QString, program_folder);
    QFETCH(QStringList, files);
    QFETCH(bool, packaged);
    QFETCH(QString, resource_folder);
    const testing_support::ScratchFolder scratch;
    const QDir root(qs(scratch.path()));
    root.mkpath(program_folder);
    for (const QString& file : files) {
        root.mkpath(QFileInfo(root.filePath(file)).path());
        QFile(root.filePath(file)).open(QIODevice::WriteOnly);
    }
    const QString documents = root.filePath("Documents");

    const QString program = root.filePath(program_folder) + "/";
    const AppLocation location = rule == Rule::windows ? locate_windows_app(program, documents)
                                                       : locate_unix_app(program, documents);

    QCOMPARE(location.packaged, packaged);
    QCOMPARE(location.resource_folder, root.filePath(resource_folder));
    QCOMPARE(location.working_folder, packaged ? documents + "/Cloakwing" : QString());
}

void AppLocationTest::packaged_start_works_in_the_documents_folder() {
    Workspace work;
    const QString launched_from = QDir::currentPath();
    const QString documents = qs(work.root() / "Documents");
    const AppLocation location{true, qs(work.root() / "share" / "cloakwing"),
                               documents + "/Cloakwing"};

    auto setup = enter_working_folder(location);
    const QString entered = QDir::currentPath();
    QDir::setCurrent(launched_from);

    QVERIFY(setup);
    QCOMPARE(entered, documents + "/Cloakwing");
    QCOMPARE(qs(setup.value().working_folder), documents + "/Cloakwing");
    QCOMPARE(setup.value().banner_path, location.resource_folder + "/Cloake.png");
    QCOMPARE(setup.value().icon_path, location.resource_folder + "/Cloake.png");
}

void AppLocationTest::unpackaged_start_stays_where_launched() {
    const QString launched_from = QDir::currentPath();
    const AppLocation location{false, QStringLiteral("/opt/build"), QString()};

    auto setup = enter_working_folder(location);

    QVERIFY(setup);
    QCOMPARE(QDir::currentPath(), launched_from);
    QCOMPARE(qs(setup.value().working_folder), launched_from);
    QCOMPARE(setup.value().banner_path, QStringLiteral("Cloake.png"));
    QCOMPARE(setup.value().icon_path, QStringLiteral("/opt/build/Cloake.png"));
}

void AppLocationTest::this_platform_uses_its_own_rule() {
    const testing_support::ScratchFolder scratch;
    const QDir root(qs(scratch.path()));
    root.mkpath("usr/bin");
    root.mkpath("usr/share/cloakwing");
    QFile(root.filePath("usr/share/cloakwing/Cloake.png")).open(QIODevice::WriteOnly);
    QFile(root.filePath("usr/bin/cloakwing-packaged.txt")).open(QIODevice::WriteOnly);
    const QString program = root.filePath("usr/bin");
    const QString documents = root.filePath("Documents");
#ifdef Q_OS_WIN
    const AppLocation expected = locate_windows_app(program, documents);
#else
    const AppLocation expected = locate_unix_app(program, documents);
#endif

    const AppLocation location = locate_app(program, documents);

    QCOMPARE(location.resource_folder, expected.resource_folder);
}

QTEST_MAIN(AppLocationTest)
#include "app_location_test.moc"
