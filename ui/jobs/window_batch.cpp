/*
 * Connects the core's batch loop to the window. run_batch calls back into a WindowSink, which runs
 * each file's work through the FileJob and hands the outcome to the page's show function. The
 * number run_batch returns then decides whether a closing box about unprocessed files appears. The
 * sink keeps references to the jobs, request and view, so these must outlive the batch.
 */
#include "ui/jobs/window_batch.h"

#include "ui/dialogs/prompter.h"
#include "ui/jobs/file_job.h"
#include "ui/qt_paths.h"

namespace cloakwing {

namespace {

class WindowSink final : public BatchSink {
  public:
    WindowSink(FileJob& jobs, const BatchRequest& request, ShowOutcome show, OutcomeView& view)
        : jobs_(jobs), request_(request), show_(show), view_(view) {}

    // Nothing to announce or refuse beforehand: the progress window made in run names the file.
    bool starting(std::size_t, const std::filesystem::path&) override { return true; }
    FileOutcome run(std::size_t index, const std::filesystem::path& file,
                    const FileWork& work) override {
        // The index counts from zero and the position from one, so index 1 of 5 files reads "File
        // 2 of 5".
        const BatchPosition batch{static_cast<int>(index) + 1,
                                  static_cast<int>(request_.files.size())};
        const QString verb = request_.direction == Direction::encrypt
                                 ? QStringLiteral("Encrypting")
                                 : QStringLiteral("Decrypting");
        const QString name = to_qstring(file.filename());
        return jobs_.run(JobText(verb + QLatin1Char(' ') + name, to_qstring(file), batch,
                                 QStringLiteral("Verifying ") + name),
                         work);
    }
    // Comes from the work on its own thread, so it just sets the job's atomic flag; the refresh
    // timer on the interface thread changes the window's text.
    void verifying(std::size_t) override { jobs_.enter_verifying(); }
    void finished(const FileReport& report) override {
        // A cancelled file is told with the rest of the list, in one box.
        if (report.outcome.kind != FileOutcome::Kind::cancelled) show_(report, view_);
    }

  private:
    FileJob& jobs_;
    const BatchRequest& request_;
    ShowOutcome show_;
    OutcomeView& view_;
};

void tell_not_processed(Prompter& prompter, QWidget* window, std::size_t count) {
    // A batch that ran to its end gets no box.
    if (count == 0) return;
    prompter.show_message(
        window, Prompter::Kind::information, QStringLiteral("Cancelled"),
        count == 1
            ? QStringLiteral("1 file was not processed.")
            : QStringLiteral("%1 files were not processed.").arg(static_cast<qulonglong>(count)));
}

}  // namespace

void run_window_batch(FileJob& jobs, const BatchRequest& request, std::string_view password_utf8,
                      ShowOutcome show, OutcomeView& view) {
    WindowSink sink(jobs, request, show, view);
    // The batch runs while this call's arguments are evaluated, so the box comes after the
    // outcomes already shown.
    tell_not_processed(view.prompter, view.window, run_batch(request, password_utf8, sink));
}

}  // namespace cloakwing
