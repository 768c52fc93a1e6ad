#pragma once
// How the resident detail opens a linked record (a moved-out child, a family relation): in a
// window the context's record detail with its editor; without a context a plain read-only
// view.

#include "core/module_registry.h"

#include <QList>
#include <QString>
#include <functional>

class AppContext;
class QWidget;

// Shows the record of `table` with the labels of `columns`, modally. `on_edited` is called
// after the record was edited through it.
void open_linked_record(AppContext* context, const QString& table,
                        const QList<ModuleColumn>& columns, qint64 record_id, const QString& title,
                        QWidget* parent, const std::function<void()>& on_edited);
