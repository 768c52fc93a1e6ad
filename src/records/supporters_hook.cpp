/*
 * Keeps the one installed supporters dialog in a file-level pointer that the setter replaces and
 * the getter returns, and finds the detail-slot holder by walking parent chains.
 */
#include "records/supporters_hook.h"

#include <QMetaObject>
#include <QObject>

namespace {
SupportersDialogFn g_dialog = nullptr;
}

void set_supporters_dialog(SupportersDialogFn dialog) {
    g_dialog = dialog;
}

SupportersDialogFn supporters_dialog() {
    return g_dialog;
}

QObject* find_resident_detail_handler(QObject* from) {
    for (QObject* object = from; object; object = object->parent()) {
        if (object->metaObject()->indexOfSlot("_handle_open_resident_detail(QVariant)") >= 0)
            return object;
    }
    return nullptr;
}
