#pragma once
// A label that takes files: dropped from the system's file manager, or chosen after a click
// (or Enter/Space while it has the keyboard focus, or an assistive technology's press: it is
// a push button to them).

#include <QLabel>
#include <QList>
#include <QUrl>

#include "ui/qt_paths.h"

namespace cloakwing {

// The local files among dropped URLs, whole and in the order they came; others are left out.
PathList local_paths(const QList<QUrl>& urls);

class DropZone final : public QLabel {
    Q_OBJECT
    // True while local files hover over the zone; the style sheet lights it up then.
    Q_PROPERTY(bool highlighted READ highlighted)
  public:
    DropZone(const QString& text, QWidget* parent = nullptr);

    bool highlighted() const { return highlighted_; }

  signals:
    void files_dropped(const cloakwing::PathList& paths);
    // The user asked to pick files instead of dragging them.
    void activated();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void set_highlighted(bool on);

    bool highlighted_ = false;
};

}  // namespace cloakwing
