#pragma once
// A label that takes files: dropped from the system's file manager, or chosen after a click
// (or Enter/Space while it has the keyboard focus).

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace cloakwing {

// The local files among dropped URLs, whole and in the order they came; others are left out.
QStringList local_paths(const QList<QUrl>& urls);

class DropZone final : public QLabel {
    Q_OBJECT
  public:
    DropZone(const QString& text, QWidget* parent = nullptr);

  signals:
    void files_dropped(const QStringList& paths);
    // The user asked to pick files instead of dragging them.
    void activated();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace cloakwing
