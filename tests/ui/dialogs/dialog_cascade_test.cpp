// Where delete-or-hide dialogs open: several stand open at once, each stepped from the one
// before so all can be seen and reached, beside the window rather than over the drop zone.

#include "ui/dialogs/dialog_cascade.h"

#include <QScreen>
#include <QTest>
#include <algorithm>

#include "tests/ui/support/ui_fixture.h"
#include "ui/dialogs/delete_or_hide_dialog.h"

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
    void many_dialogs_never_share_a_place_data();
    void many_dialogs_never_share_a_place();
    void every_place_keeps_the_framed_dialog_on_the_screen_data();
    void every_place_keeps_the_framed_dialog_on_the_screen();
    void open_dialogs_can_all_be_seen_and_leave_the_drop_zone_free();
};

void DialogCascadeTest::cascade_position_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QList<QPoint>>("taken");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("expected");
    const QRect wide(0, 0, 1920, 1080);
    const QRect window(100, 50, 620, 520);
    const QPoint first(728, 50);
    const QPoint step(kCascadeStep, kCascadeStep);
    const QPoint away(5, 1000);
    QTest::newRow("first, right of the window")
        << wide << window << QList<QPoint>{} << away << first;
    QTest::newRow("third steps twice")
        << wide << window << QList<QPoint>{first, first + step} << away << first + 2 * step;
    QTest::newRow("a place given up is taken again")
        << wide << window << QList<QPoint>{first + step} << away << first;
    QTest::newRow("not under the pointer")
        << wide << window << QList<QPoint>{} << first + QPoint(100, 100) << first + 4 * step;
    QTest::newRow("window at the right edge: left of it")
        << wide << QRect(1300, 50, 620, 520) << QList<QPoint>{} << away
        << QPoint(1300 - 8 - 320, 50);
    QTest::newRow("no room beside: under the drop zone, over the window")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 620, 520) << QList<QPoint>{} << away
        << QPoint(300, 388);
    // No room right of the first column's top: the next column stands left of it.
    QList<QPoint> first_column;
    for (int y = 252; y <= 1024 - 130; y += kCascadeStep) first_column.append(QPoint(952, y));
    QTest::newRow("first column full: the next stands beside it")
        << QRect(0, 0, 1280, 1024) << QRect(330, 252, 614, 520) << first_column << away
        << QPoint(952 - 2 * kCascadeStep, 252);
}

void DialogCascadeTest::cascade_position() {
    QFETCH(QRect, screen);
    QFETCH(QRect, window);
    QFETCH(QList<QPoint>, taken);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, expected);
    // Where the drop zone lies in the real window.
    const QRect drop_zone(window.left() + 90, window.top() + 250, 440, 130);
    QCOMPARE(cloakwing::cascade_position({screen, window, drop_zone}, QSize(320, 130),
                                         {taken.begin(), taken.end()}, pointer),
             expected);
}

void DialogCascadeTest::many_dialogs_never_share_a_place_data() {
    QTest::addColumn<QRect>("screen");
    for (const QRect& screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 1024),
                                QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080)}) {
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())))
            << screen;
    }
}

void DialogCascadeTest::many_dialogs_never_share_a_place() {
    QFETCH(QRect, screen);
    // A window in the middle, as window managers place it, its frame a little larger.
    const QSize frame(622, 545), dialog(322, 155);
    const QRect window(
        QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2),
        frame);
    const CascadeArea area{screen, window, {window.left() + 90, window.top() + 275, 440, 130}};
    const QPoint pointer = area.keep_clear.center();  // where the files were dropped
    std::vector<QPoint> taken;
    for (int opened = 0; opened < 200; ++opened) {
        const QPoint place = cloakwing::cascade_position(area, dialog, taken, pointer);
        QVERIFY2(std::find(taken.begin(), taken.end(), place) == taken.end(),
                 qPrintable(QStringLiteral("dialog %1 shares a place").arg(opened)));
        QVERIFY(screen.contains(QRect(place, dialog)));
        QVERIFY(!QRect(place, dialog).contains(pointer));
        taken.push_back(place);
    }
}

void DialogCascadeTest::every_place_keeps_the_framed_dialog_on_the_screen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QMargins>("frame");
    // A title bar and thin borders, as openbox draws them; and a thick one.
    for (const QMargins& frame : {QMargins(1, 20, 1, 1), QMargins(4, 30, 4, 4)}) {
        for (const QRect& screen :
             {QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768), QRect(0, 0, 1280, 1024)}) {
            QTest::newRow(qPrintable(QStringLiteral("%1x%2, title bar %3")
                                         .arg(screen.width())
                                         .arg(screen.height())
                                         .arg(frame.top())))
                << screen << frame;
        }
    }
}

// The dialog is measured before it is shown, when it has no frame yet: the frame the main
// window got counts as well, so the last place down does not end below the screen.
void DialogCascadeTest::every_place_keeps_the_framed_dialog_on_the_screen() {
    QFETCH(QRect, screen);
    QFETCH(QMargins, frame);
    const QSize contents(320, 130);
    const QRect window(QPoint((screen.width() - 620) / 2, (screen.height() - 520) / 2) -
                           QPoint(frame.left(), frame.top()),
                       QSize(620, 520).grownBy(frame));
    const CascadeArea area{
        screen, window, {window.left() + 90, window.top() + 275, 440, 130}, frame};
    const std::vector<QPoint> places = cloakwing::cascade_places(area, contents);
    QVERIFY(places.size() > 10);
    for (const QPoint& place : places) {
        const QRect framed(place, contents.grownBy(frame));
        QVERIFY2(screen.contains(framed), qPrintable(QStringLiteral("frame at %1,%2 ends at %3")
                                                         .arg(place.x())
                                                         .arg(place.y())
                                                         .arg(framed.bottom())));
    }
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
            // Each older one keeps an edge the newer does not cover: its top at least.
            const QPoint step = place.topLeft() - dialogs[i - 1]->frameGeometry().topLeft();
            QVERIFY(step.x() >= 0 && step.y() >= kCascadeStep / 2);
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
