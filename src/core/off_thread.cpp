/*
 * Runs work on a new QThread; its Post queues each step to a relay object in the caller's thread,
 * so steps run there in order, and relay and thread both delete themselves once the thread
 * finishes.
 */
#include "core/off_thread.h"

#include <QObject>
#include <QThread>

void run_off_window_thread(std::function<void(const Post&)> work) {
    auto* relay = new QObject;  // lives in the calling thread until the worker has ended
    QThread* thread = QThread::create([relay, work = std::move(work)] {
        work([relay](std::function<void()> step) {
            QMetaObject::invokeMethod(relay, std::move(step), Qt::QueuedConnection);
        });
    });
    QObject::connect(thread, &QThread::finished, relay, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
