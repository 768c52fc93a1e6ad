/*
 * Times and records start-up, records uncaught errors and gathers background diagnostics. A
 * function-local timer, started by mark_startup_begin or by the first reading, gives the seconds
 * in each start-up line, which is printed and appended to a file in the data folder. Crash blocks
 * add the version, the exception and a demangled stack trace. Every file append takes one mutex,
 * so lines from the diagnostics thread and the main thread do not interleave.
 */
#include "core/startup.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/sqlite_db.h"
#include "core/table_stats.h"
#include "core/version.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__) || defined(__APPLE__)
#include <cxxabi.h>
#include <execinfo.h>
#define HLT_HAVE_BACKTRACE 1
#endif

namespace {
// A function-local static is built on first use, so it is ready whatever order the statics of
// other files start in.
QElapsedTimer& start_timer() {
    static QElapsedTimer timer;
    return timer;
}
QMutex g_file_mutex;

void append_utf8(const QString& path, const QString& text) {
    QMutexLocker lock(&g_file_mutex);
    QFile file(path);
    // Each append reopens the file; when it cannot be opened the text is dropped without error.
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) file.write(text.toUtf8());
}

QString demangle(const char* name) {
#ifdef HLT_HAVE_BACKTRACE
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, released with free; on any non-zero status the raw
    // name is returned.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && readable) {
        QString result = QString::fromUtf8(readable);
        free(readable);
        return result;
    }
#endif
    return QString::fromUtf8(name);
}
}  // namespace

void mark_startup_begin() {
    start_timer().start();
}

double startup_seconds() {
    // Without mark_startup_begin the first reading starts the timer, so it shows 0.00 s.
    if (!start_timer().isValid()) start_timer().start();
    return double(start_timer().nsecsElapsed()) / 1e9;
}

void helintong::_startup_log(const QString& message) {
    // Two decimals: 1.234 s becomes "1.23".
    const QString seconds = QString::number(startup_seconds(), 'f', 2);
    console_print(QStringLiteral("[启动 ") + seconds + QStringLiteral("s] ") + message);
    try {
        const QString line = QLatin1Char('[') + now_local().toString(QStringLiteral("HH:mm:ss")) +
                             QStringLiteral("] ") + seconds + QStringLiteral("s - ") + message +
                             QLatin1Char('\n');
        append_utf8(DB_DIR() + QStringLiteral("/startup_log.txt"), line);
    } catch (...) {
    }
}

QString current_stack_trace() {
#ifdef HLT_HAVE_BACKTRACE
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return QString();
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        QString line = QString::fromUtf8(symbols[i]);
        // "binary(mangled+0x12) [0xaddr]": demangle the part between '(' and '+'.
        const int open = line.indexOf(QLatin1Char('('));
        const int plus = line.indexOf(QLatin1Char('+'), open);
        // plus > open + 1 needs a non-empty symbol between them; a line like "bin(+0x12)" stays as
        // it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
            line = line.left(open + 1) + demangle(mangled.constData()) + line.mid(plus);
        }
        // Numbering restarts at 0 after the skipped frame, so the caller of this function is #0.
        lines << QStringLiteral("  #%1 %2").arg(i - 1).arg(line);
    }
    free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return QStringLiteral("  (无堆栈信息)");
#endif
}

QString current_exception_type_name() {
#ifdef HLT_HAVE_BACKTRACE
    // Outside a catch block there is no current exception, the call gives null and the name is
    // "unknown".
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        return demangle(type->name());
#endif
    return QStringLiteral("unknown");
}

void write_crash_log(const QString& type_name, const QString& text) {
    const QString path = DB_DIR() + QStringLiteral("/crash_log.txt");
    try {
        const QString rule(60, QLatin1Char('='));
        QString block;
        block += rule + QLatin1Char('\n');
        block += QStringLiteral("时间: ") +
                 now_local().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\n');
        block += QStringLiteral("版本: V") + SYS_VERSION + QLatin1Char('\n');
        block += QStringLiteral("异常类型: ") + type_name + QLatin1Char('\n');
        block += QStringLiteral("异常信息: ") + text + QLatin1Char('\n');
        block += QStringLiteral("堆栈跟踪:\n") + current_stack_trace() + QLatin1Char('\n');
        block += rule + QLatin1Char('\n');
        append_utf8(path, block);
    } catch (...) {
    }
    // Printed even when writing the file failed, so the error still reaches the console.
    console_print(QStringLiteral("[崩溃日志] 已写入 ") + path + QStringLiteral(": ") + type_name +
                  QStringLiteral(": ") + text);
}

void log_startup_info() {
    try {
        // Read-only, on its own connection, with the long busy timeout so it waits out a writer
        // instead of failing early.
        SqliteConnection conn(DB_NAME(), SqliteConnection::LONG_BUSY_TIMEOUT_MS,
                              SqliteConnection::Mode::ReadOnly);
        debug_log(QStringLiteral("[启动信息] 程序版本: V") + SYS_VERSION +
                  QStringLiteral(", 数据库路径: ") + DB_NAME());
        debug_log(QStringLiteral("[启动信息] 程序目录: ") + get_app_dir());
        for (const auto& [table, count] : nonempty_table_counts(conn))
            debug_log(QStringLiteral("[启动信息] 表 ") + table + QStringLiteral(": ") +
                      QString::number(count) + QStringLiteral(" 条记录"));
    } catch (const std::exception& e) {
        // DbError derives from std::runtime_error, so database failures land here too and only a
        // log line results.
        debug_log(QStringLiteral("[启动信息] 日志输出异常: ") + QString::fromUtf8(e.what()));
    }
}

void start_startup_info_thread() {
    // Detached: nothing joins the thread, so it may still be running while start-up goes on or
    // when the program ends.
    std::thread([] {
#ifdef Q_OS_LINUX
        // Diagnostics only: at the lowest priority this thread yields to the window thread
        // (and the rest of a busy machine) instead of slowing the login dialog down.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
#endif
        log_startup_info();
    }).detach();
}
