/*
 * Keeps the installed MasterServices in an atomic pointer, and finds services for an object by
 * walking up its parent chain before falling back to the installed one.
 */
#include "records/master_services.h"

#include <QObject>
#include <atomic>

namespace {
std::atomic<MasterServices*> g_installed{nullptr};
}

void install_master_services(MasterServices* services) {
    g_installed.store(services);
}

MasterServices* installed_master_services() {
    return g_installed.load();
}

MasterServices* find_master_services(const QObject* from) {
    for (const QObject* object = from; object; object = object->parent()) {
        // A cross-cast: the nearest ancestor that also derives from MasterServices wins over the
        // installed one.
        if (auto* services = dynamic_cast<MasterServices*>(const_cast<QObject*>(object)))
            return services;
    }
    return installed_master_services();
}

bool master_is_connected(const MasterServices* services) {
    return services && services->master_connected();
}
