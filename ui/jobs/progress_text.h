#pragma once
// What the progress window says about a running file job, as file tools put it: which file
// of how many, how far, how fast, how long still, and what Cancel will stop.

#include <QString>
#include <chrono>
#include <cstdint>
#include <utility>

namespace cloakwing {

// Where the file at work stands in the list the user handed over; 1 of 1 for a lone file.
struct BatchPosition {
    int position = 1;
    int count = 1;
};

// What a job is doing ("Encrypting report.pdf"), for a tooltip the full path of its file, and
// where that file stands in the list ("File 2 of 5", and what Cancel stops).
struct JobText {
    JobText(const char* text_in) : text(QString::fromUtf8(text_in)) {}
    JobText(QString text_in, QString path_in = {}, BatchPosition batch_in = {},
            QString verifying_in = {})
        : text(std::move(text_in)),
          path(std::move(path_in)),
          batch(batch_in),
          verifying(std::move(verifying_in)) {}
    QString text;
    QString path;
    BatchPosition batch;
    QString verifying;  // what the job does once it reads its output back ("Verifying …")
};

// "File 2 of 5"
QString batch_text(BatchPosition batch);

// "45% · 12.3 MB/s · 8 s left"; only the percentage until something has been done.
QString progress_text(std::uint64_t done, std::uint64_t total,
                      std::chrono::steady_clock::duration elapsed);

// "Cancel stops this file and the 3 after it."
QString cancel_text(BatchPosition batch);

}  // namespace cloakwing
