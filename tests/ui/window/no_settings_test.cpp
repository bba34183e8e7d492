// The program keeps no settings: using the file chooser leaves the home folder as it was.
// Its own main, since where the settings go is fixed before the first settings are read.

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/dialogs/prompter.h"
#include "ui/window/startup.h"

using namespace cloakwing;

namespace {

QStringList everything_in(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(it.next());
    return found;
}

}  // namespace

class NoSettingsTest : public QObject {
    Q_OBJECT
  public:
    explicit NoSettingsTest(QString home) : home_(std::move(home)) {}

  private slots:
    void choosing_files_writes_nothing_under_home() {
        // A folder visited in the chooser is what the toolkit would write as its history.
        QTemporaryDir visited;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(chooser != nullptr);
            chooser->setDirectory(visited.path());
            chooser->reject();
        });
        DialogPrompter prompter;
        QVERIFY(prompter.choose_files(nullptr, QStringLiteral("Choose"), QStringLiteral("*"))
                    .isEmpty());
        QCOMPARE(everything_in(home_), QStringList());
    }

  private:
    QString home_;
};

int main(int argc, char* argv[]) {
    QTemporaryDir home;  // fresh, as a new user's
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Qt's own chooser, not a platform's: that is the one that writes its history.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    keep_no_settings();
    NoSettingsTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "no_settings_test.moc"
