#pragma once
// How a drop handler walks the files it was handed: one after another through a FileJob,
// each told its place in the list; a Cancel stops that file and the ones after it.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "core/base/secret_bytes.h"
#include "core/batch/file_step.h"
#include "core/batch/key_prefetch.h"
#include "core/files/file_identity.h"
#include "ui/jobs/file_job.h"
#include "ui/pages/qt_paths.h"

class QLineEdit;
class QWidget;

namespace cloakwing {

class Prompter;

// The entry's text as UTF-8, in a buffer that is wiped when the drop has been handled.
SecretBytes password_of(const QLineEdit* entry);

std::vector<std::filesystem::path> to_paths(const QStringList& paths);

// Runs `step` (path, progress, key made ahead) -> FileOutcome on each of `paths` under the job
// title "<verb> <name>", while `keys` derives the keys of the next files, and hands each
// outcome with its path and its identity as read to `show`, in order. Returns how many files were
// left unprocessed by a Cancel, the cancelled one included; the caller's `keys` then stops with its
// scope.
template <class Step, class Show>
int process_in_turn(FileJob& jobs, const PathList& paths, const QString& verb, KeyPrefetch& keys,
                    Step step, Show show) {
    const int count = static_cast<int>(paths.size());
    for (int index = 0; index < count; ++index) {
        const std::filesystem::path& file = paths[static_cast<std::size_t>(index)];
        jobs.set_batch({index + 1, count});
        // The wait for a key made ahead happens inside the job, off the window's thread.
        const std::optional<FileIdentity> before = identity_of(file);
        const FileOutcome outcome = jobs.run(
            JobText(verb + QLatin1Char(' ') + to_qstring(file.filename()), to_qstring(file)),
            [&](const ProgressFn& progress) {
                return step(file, progress, keys.take(static_cast<std::size_t>(index)));
            });
        if (outcome.kind == FileOutcome::Kind::cancelled) {
            return count - index;
        }
        // The same before and after: what was read is what lies there now. Else it changed
        // while being read, and nothing vouches for it.
        const std::optional<FileIdentity> after = identity_of(file);
        show(outcome, file, before == after ? after : std::nullopt);
    }
    return 0;
}

// One box after a Cancel, so the user knows the rest of the list was not touched.
void tell_not_processed(Prompter& prompter, QWidget* window, int count);

}  // namespace cloakwing
