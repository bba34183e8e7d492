// A stand-in for a file manager in the real-window tests: a small window that, once pressed,
// drags the files named on its command line, their names' bytes kept exactly as given, and
// prints "dropped" or "refused" when the drag ends. Moving the pointer (xdotool) does the rest.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource final : public QWidget {
  public:
    explicit DragSource(QByteArray uri_list) : uri_list_(std::move(uri_list)) {}

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), uri_list_);
        // Kept until the program ends: the target asks for the data after the drop.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
    }

  private:
    QByteArray uri_list_;
};

}  // namespace

int main(int argc, char** argv) {
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    QByteArray uri_list;
    for (int i = 1; i < argc; ++i) {
        uri_list += "file://" + QByteArray(argv[i]).toPercentEncoding("/") + "\r\n";
    }
    DragSource source(uri_list);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setFixedSize(120, 120);
    source.move(0, 0);
    source.show();
    return application.exec();
}
