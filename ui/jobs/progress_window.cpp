/*
 * Builds the dialog that reports on a running job and passes on the wish to cancel it. It starts
 * with a busy bar; reports through set_progress turn that into a measured one, and show_stage goes
 * back to busy for a new stage. The figures depend on started_, which the constructor and
 * show_stage take from the same clock. Cancelling just emits a signal, so whoever runs the job
 * decides when the window goes.
 */
#include "ui/jobs/progress_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_paths.h"

namespace cloakwing {

namespace {

constexpr int kTextWidth = 340;

QLabel* make_label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, const JobText& text, BatchPosition batch,
                               Clock clock)
    : QDialog(parent), clock_(std::move(clock)), started_(clock_()) {
    setObjectName(QStringLiteral("progress_window"));
    setWindowTitle(QStringLiteral("Working…"));
    setFixedSize(380, 180);

    text_ = make_label(QString(), QStringLiteral("progress_text"), this);
    text_->setFixedWidth(kTextWidth);
    // The title holds the file's name, which is shown as every name is.
    const QString title = shown_text(text.text);
    // The label may hold a shortened title, so the tooltip below carries the full path, or the
    // whole title when there is no path.
    set_text(title);
    text_->setToolTip(text.path.isEmpty() ? title : shown_text(text.path));
    QLabel* position = make_label(batch_text(batch), QStringLiteral("progress_batch"), this);
    figures_ = make_label(QString(), QStringLiteral("progress_figures"), this);
    QLabel* cancel_note =
        make_label(cancel_text(batch), QStringLiteral("progress_cancel_note"), this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress_bar"));
    bar_->setRange(0, 0);  // busy until the first report says how much there is
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // Otherwise Qt could make this the dialog's default button, and Enter would cancel the job.
    cancel->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(cancel_note, 1);
    row->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(text_);
    column->addWidget(position);
    column->addWidget(bar_);
    column->addWidget(figures_);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::cancel_requested);
}

void ProgressWindow::set_progress(std::uint64_t done, std::uint64_t total) {
    // Without a total there is no fraction to show, and the bar stays busy.
    if (total == 0) return;
    constexpr int kSteps = 1000;
    bar_->setRange(0, kSteps);
    // Counted in thousandths, so 3 of 8 bytes set the bar to 375. A count at or past the total
    // gives a full bar rather than a value out of range.
    bar_->setValue(static_cast<int>(done >= total ? kSteps : done * kSteps / total));
    figures_->setText(progress_text(done, total, clock_() - started_));
}

void ProgressWindow::show_stage(const QString& text) {
    set_text(text);
    // Time spent on the earlier stage must not slow the rate worked out for this one.
    started_ = clock_();
    bar_->setRange(0, 0);
    figures_->clear();
}

void ProgressWindow::set_text(const QString& text) {
    text_->setText(text_->fontMetrics().elidedText(text, Qt::ElideMiddle, kTextWidth));
}

// The base class is deliberately not called: it would hide the dialog while the work is still
// stopping.
void ProgressWindow::reject() { emit cancel_requested(); }

}  // namespace cloakwing
