// Packaged or not: where the logo comes from and where the folders are written.

#include "ui/window/app_location.h"

#include <QDir>
#include <QTest>

#include "tests/ui/support/ui_fixture.h"
#include "ui/window/startup.h"

using namespace cloakwing;
using namespace cloakwing::testing;

class AppLocationTest : public QObject {
    Q_OBJECT
  private slots:
    void detects_the_layout_data();
    void detects_the_layout();
    void packaged_start_works_in_the_documents_folder();
    void unpackaged_start_stays_where_launched();
};

void AppLocationTest::detects_the_layout_data() {
    QTest::addColumn<QString>("program_folder");  // relative to a scratch root
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QString>("resource_folder");
    QTest::newRow("build folder") << "build" << QStringList{"build/Cloake.png"} << false << "build";
    QTest::newRow("build folder called bin")
        << "bin" << QStringList{"bin/Cloake.png"} << false << "bin";
    QTest::newRow("installed under a prefix")
        << "usr/bin" << QStringList{"usr/share/cloakwing/Cloake.png"} << true
        << "usr/share/cloakwing";
    QTest::newRow("prefix without its logo") << "opt/bin" << QStringList{} << false << "opt/bin";
    QTest::newRow("macOS bundle") << "Cloakwing.app/Contents/MacOS"
                                  << QStringList{"Cloakwing.app/Contents/Resources/Cloake.png"}
                                  << true << "Cloakwing.app/Contents/Resources";
    QTest::newRow("MacOS folder outside a bundle")
        << "x/MacOS" << QStringList{} << false << "x/MacOS";
}

void AppLocationTest::detects_the_layout() {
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

    const AppLocation location = locate_app(root.filePath(program_folder) + "/", documents);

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

QTEST_MAIN(AppLocationTest)
#include "app_location_test.moc"
