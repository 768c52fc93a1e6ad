#pragma once
// How the resident detail opens a linked record (a moved-out child, a family relation). The
// register pages install the full record detail with its editor; until then a plain read-only
// view is used.

#include "core/module_registry.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Shows the record of `table` with the labels of `columns`, modally. `on_edited` is called
// after the record was edited through it.
using RecordDetailOpener = std::function<void(
    const QString& table, const QList<ModuleColumn>& columns, qint64 record_id,
    const QString& title, QWidget* parent, const std::function<void()>& on_edited)>;

// Installs the opener; an empty one restores the read-only view.
void set_record_detail_opener(RecordDetailOpener opener);
void open_record_detail(const QString& table, const QList<ModuleColumn>& columns, qint64 record_id,
                        const QString& title, QWidget* parent,
                        const std::function<void()>& on_edited);
