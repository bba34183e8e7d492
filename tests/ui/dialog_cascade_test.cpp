// Where delete-or-hide dialogs open: several stand open at once, each stepped from the one
// before so all can be seen and reached, beside the window rather than over the drop zone.

#include <QScreen>
#include <QTest>

#include "ui/delete_or_hide_dialog.h"
#include "ui/dialog_cascade.h"
#include "tests/ui/support/ui_fixture.h"

using namespace cloakwing;
using namespace cloakwing::testing;

namespace {

std::vector<DeleteOrHideDialog*> open_dialogs(const CloakerApp& app) {
    std::vector<DeleteOrHideDialog*> dialogs;
    for (auto* dialog : app.findChildren<DeleteOrHideDialog*>()) {
        if (dialog->isVisible()) dialogs.push_back(dialog);
    }
    return dialogs;
}

QRect on_screen(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

}  // namespace

class DialogCascadeTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void cascade_position_data();
    void cascade_position();
    void open_dialogs_can_all_be_seen_and_leave_the_drop_zone_free();
};

void DialogCascadeTest::cascade_position_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QPoint>("expected");
    const QRect wide(0, 0, 1920, 1080);
    const QRect window(100, 50, 620, 520);
    QTest::newRow("first, right of the window") << wide << window << 0 << QPoint(728, 50);
    QTest::newRow("third steps twice") << wide << window << 2 << QPoint(728 + 56, 50 + 56);
    QTest::newRow("window at the right edge: left of it")
        << wide << QRect(1300, 50, 620, 520) << 0 << QPoint(1300 - 8 - 320, 50);
    QTest::newRow("no room beside: under the drop zone, over the window")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 620, 520) << 0 << QPoint(300, 388);
    // 13 slots fit before the right edge: slot 20 is the 8th of the second round.
    QTest::newRow("past the screen's edge starts over")
        << QRect(0, 0, 1400, 700) << window << 20 << QPoint(728 + 7 * 28, 50 + 7 * 28);
}

void DialogCascadeTest::cascade_position() {
    QFETCH(QRect, screen);
    QFETCH(QRect, window);
    QFETCH(int, slot);
    QFETCH(QPoint, expected);
    // Where the drop zone lies in the real window.
    const QRect drop_zone(window.left() + 90, window.top() + 250, 440, 130);
    QCOMPARE(cloakwing::cascade_position({screen, window, drop_zone}, QSize(320, 130), slot),
             expected);
}

void DialogCascadeTest::open_dialogs_can_all_be_seen_and_leave_the_drop_zone_free() {
    Workspace work;
    auto [app, prompter] = open_app(work);
    app->move(20, 20);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    const QRect drop_zone = on_screen(zone(*app, "encrypt_drop"));
    const QRect screen = app->screen()->availableGeometry();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) app->ask_delete_or_hide(work.file(name));

    const auto dialogs = open_dialogs(*app);
    QCOMPARE(dialogs.size(), 3u);
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        const QRect place = dialogs[i]->frameGeometry();
        QVERIFY2(screen.contains(place), qPrintable(QStringLiteral("dialog %1 off screen").arg(i)));
        QVERIFY2(!place.intersects(drop_zone), qPrintable(QStringLiteral("dialog %1").arg(i)));
        if (i > 0) {
            // Each older one keeps an edge the newer does not cover.
            const QPoint step = place.topLeft() - dialogs[i - 1]->frameGeometry().topLeft();
            QVERIFY(step.x() >= kCascadeStep / 2 && step.y() >= kCascadeStep / 2);
        }
    }

    // A dialog opened after the newest has closed takes the newest's place again.
    const QPoint newest = dialogs.back()->pos();
    click_button(dialogs.back(), "delete_button");
    app->ask_delete_or_hide(work.file("d.txt"));
    QCOMPARE(open_dialogs(*app).size(), 3u);
    QVERIFY(app->input_grab().holder() != nullptr);
    QCOMPARE(app->input_grab().holder()->pos(), newest);
}

QTEST_MAIN(DialogCascadeTest)
#include "dialog_cascade_test.moc"
