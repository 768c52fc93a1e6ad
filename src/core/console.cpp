#include "core/console.h"

#include <QMutex>
#include <cstdio>

void console_print(const QString& line) {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QByteArray utf8 = line.toUtf8();
    // Console output goes to stderr so that the command-line tool keeps stdout for its JSON.
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
