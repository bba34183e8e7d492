#include "progress_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace cloakwing {

ProgressWindow::ProgressWindow(QWidget* parent, const QString& text) : QDialog(parent) {
    setObjectName(QStringLiteral("progress_window"));
    setWindowTitle(QStringLiteral("Working…"));
    setFixedSize(360, 120);

    text_ = new QLabel(text, this);
    text_->setObjectName(QStringLiteral("progress_text"));
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(320);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress_bar"));
    bar_->setRange(0, 0);  // busy until the first report says how much there is
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(text_);
    column->addWidget(bar_);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::cancel_requested);
}

void ProgressWindow::set_progress(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return;
    constexpr int kSteps = 1000;
    bar_->setRange(0, kSteps);
    bar_->setValue(static_cast<int>(done >= total ? kSteps : done * kSteps / total));
}

void ProgressWindow::reject() { emit cancel_requested(); }

}  // namespace cloakwing
