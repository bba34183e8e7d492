/*
 * Turns a job's byte counts, elapsed time and place in the list into the short texts of its
 * progress window. The figures build on each other: the average rate since the start comes from
 * the bytes done, and the time left from that rate. Nothing is kept between calls, so the same
 * input gives the same text.
 */
#include "ui/jobs/progress_text.h"

#include <algorithm>
#include <cmath>

namespace cloakwing {
namespace {

constexpr double kBytesPerMegabyte = 1e6;  // MB as file tools count it, not MiB
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
const QString kSeparator = QStringLiteral(" \u00B7 ");

QString rate_text(double bytes_per_second) {
    const double megabytes = bytes_per_second / kBytesPerMegabyte;
    // One decimal while it still says something.
    return QStringLiteral("%1 MB/s").arg(megabytes, 0, 'f', megabytes < 100 ? 1 : 0);
}

// The smaller unit is the remainder: 90 seconds read "1 min 30 s left", 3725 read "1 h 2 min
// left". Rounding comes before the unit is chosen, so 59.2 becomes 60 and reads "1 min 0 s left".
QString time_left_text(double seconds) {
    // Rounded up, so it never reads "0 s" while work remains.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < kSecondsPerMinute) return QStringLiteral("%1 s left").arg(whole);
    if (whole < kSecondsPerHour) {
        return QStringLiteral("%1 min %2 s left")
            .arg(whole / kSecondsPerMinute)
            .arg(whole % kSecondsPerMinute);
    }
    return QStringLiteral("%1 h %2 min left")
        .arg(whole / kSecondsPerHour)
        .arg(whole % kSecondsPerHour / kSecondsPerMinute);
}

}  // namespace

QString batch_text(BatchPosition batch) {
    return QStringLiteral("File %1 of %2").arg(batch.position).arg(batch.count);
}

// 45 MB of 100 MB after 3 seconds give "45%", "15.0 MB/s" and, from 55 / 15 rounded up, "4 s
// left".
QString progress_text(std::uint64_t done, std::uint64_t total,
                      std::chrono::steady_clock::duration elapsed) {
    if (total == 0) return {};
    const std::uint64_t capped = std::min(done, total);
    QString text = QStringLiteral("%1%").arg(capped * 100 / total);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Keeps both divisions below from having a zero divisor.
    if (capped == 0 || seconds <= 0) return text;
    const double rate = static_cast<double>(capped) / seconds;
    text += kSeparator + rate_text(rate);
    if (capped < total)
        text += kSeparator + time_left_text(static_cast<double>(total - capped) / rate);
    return text;
}

QString cancel_text(BatchPosition batch) {
    const int after = batch.count - batch.position;
    if (after <= 0) return QStringLiteral("Cancel stops this file.");
    if (after == 1) return QStringLiteral("Cancel stops this file and the one after it.");
    return QStringLiteral("Cancel stops this file and the %1 after it.").arg(after);
}

}  // namespace cloakwing
