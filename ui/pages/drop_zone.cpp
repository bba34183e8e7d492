#include "ui/pages/drop_zone.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

namespace cloakwing {
namespace {

constexpr int kWidthInCharacters = 40;
constexpr int kHeightInLines = 6;
constexpr int kBorder = 2;
constexpr int kPadding = 1;

bool carries_local_files(const QMimeData* data) {
    return data != nullptr && data->hasUrls() && !local_paths(data->urls()).empty();
}

// To assistive technology the zone is what it does for a user who cannot drag: a push button
// that opens the file chooser. Drawn as a label, it would otherwise be read as static text.
class DropZoneAccessible final : public QAccessibleWidget {
  public:
    explicit DropZoneAccessible(DropZone* zone) : QAccessibleWidget(zone, QAccessible::Button) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // The window opens the chooser from its event loop, so the press returns at once to
        // the assistive technology that waits for it.
        emit static_cast<DropZone*>(widget())->activated();
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Space"), QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface* drop_zone_accessible(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(DropZone::staticMetaObject.className())) return nullptr;
    return new DropZoneAccessible(static_cast<DropZone*>(object));
}

}  // namespace

PathList local_paths(const QList<QUrl>& urls) {
    PathList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) paths.push_back(path_of_url(url));
    }
    return paths;
}

DropZone::DropZone(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Once for the program, by the first zone made: Qt asks the factory about every object
    // whose interface it builds, and keeps the interfaces it made.
    [[maybe_unused]] static const bool accessible_as_button = [] {
        QAccessible::installFactory(drop_zone_accessible);
        return true;
    }();
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(QFont(QStringLiteral("Arial"), 14));
    // Sized in text units of its own font, like a character-cell label: the width of "0"
    // for a character, the line spacing for a line.
    const QFontMetrics metrics(font());
    setFixedSize(
        kWidthInCharacters * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * (kBorder + kPadding),
        kHeightInLines * metrics.lineSpacing() + 2 * (kBorder + kPadding));
}

// A drag the input grab holds back never gets here, so the zone stays dark while a dialog
// holds the grab.
void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!carries_local_files(event->mimeData())) return;
    event->acceptProposedAction();
    set_highlighted(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (carries_local_files(event->mimeData())) event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    set_highlighted(false);
    QLabel::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent* event) {
    set_highlighted(false);
    if (!carries_local_files(event->mimeData())) return;
    event->acceptProposedAction();
    emit files_dropped(local_paths(event->mimeData()->urls()));
}

void DropZone::set_highlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    // Style sheets read properties only when a widget is polished.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void DropZone::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit activated();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void DropZone::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit activated();
            return;
        default:
            QLabel::keyPressEvent(event);
    }
}

}  // namespace cloakwing
