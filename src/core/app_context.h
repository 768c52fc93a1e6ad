#pragma once
// What the application offers a page besides its own data: who is logged in, the link to the
// master PC and navigation to other pages. Interfaces only; the main window implements them
// and the page factory hands them to every page (see ui/app_context.h).

#include "core/op_result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Column/value pairs in form order; the order is kept when they are sent as JSON.
using FieldList = QList<QPair<QString, QVariant>>;

// The account of this window, as the login gave it.
struct Session {
    QString user;
    QString role;  // "admin" or "sub_user"
    qint64 user_id = 0;
    QStringList modules;  // registers the account may open, registry order
    bool is_admin() const { return role == QLatin1String("admin"); }
};

// The master PC as a sub-account PC sees it. Until the sync client reports a connection this
// PC counts as not connected: nothing is submitted and no submission text is shown.
class MasterServices {
public:
    virtual ~MasterServices() = default;
    // True only on a sub-account PC that is connected to its master.
    virtual bool master_connected() const = 0;
    virtual OpResult submit_data_to_master(const QString& table, const FieldList& data) = 0;
    virtual OpResult delete_data_from_master(const QString& table, qint64 record_id) = 0;
    // Replaces the local copy of one register table with the master's rows. The message is
    // what the user is told: the counts on success, the failure otherwise.
    virtual OpResult pull_table(const QString& table) = 0;
    // New records saved here that did not reach the master (not connected, or the submission
    // failed): on a sub-account PC they are kept through the pulls and submitted again once
    // the master answers. Nothing happens where there is no master to reach.
    virtual void keep_unsent(const QString& table, const QVector<qint64>& record_ids) {
        Q_UNUSED(table);
        Q_UNUSED(record_ids);
    }
};

// Null-safe: a missing link counts as not connected.
inline bool master_is_connected(const MasterServices* services) {
    return services && services->master_connected();
}

// Moving between pages on the user's behalf.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Shows the page registered under `page` (a catalogue key or alias, a register or a custom
    // module) and, when `keyword` is not empty, searches it there a moment later.
    virtual void open(const QString& page, const QString& keyword = QString()) = 0;
    // Shows the residents page and opens the detail of that resident; an id that names no
    // resident is searched as a keyword instead.
    virtual void open_resident(const QVariant& resident_id) = 0;
    // Opens the detail of one record of a register module.
    virtual void open_record(const QString& module, qint64 record_id) = 0;
};
