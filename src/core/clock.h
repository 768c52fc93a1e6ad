#pragma once
// The one source of the current time, so that tests can fix it.

#include <QDateTime>
#include <functional>

QDateTime now_local();
// Replaces the clock (an empty function restores the system clock).
void set_clock_for_tests(std::function<QDateTime()> clock);
// Local time as "yyyy-MM-dd HH:mm:ss": the change stamp written into sync_stamp.
QString get_sync_stamp();
// The same text form for any moment.
QString format_stamp(const QDateTime& moment);
