/*
 * Keeps one replaceable clock behind a mutex: now_local returns the test clock's time when one is
 * set, else system local time, and the sync stamp is that time in format_stamp's text form.
 */
#include "core/clock.h"

#include <QMutex>

namespace {
QMutex g_mutex;
std::function<QDateTime()> g_clock;
}  // namespace

QDateTime now_local() {
    QMutexLocker lock(&g_mutex);
    // An empty std::function is false here, which is how set_clock_for_tests with an empty
    // function restores the system clock.
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void set_clock_for_tests(std::function<QDateTime()> clock) {
    QMutexLocker lock(&g_mutex);
    g_clock = std::move(clock);
}

QString format_stamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString get_sync_stamp() {
    return format_stamp(now_local());
}
