#pragma once
// How register pages reach the master PC: the main window implements MasterServices and
// installs itself. Without one (or while it is not connected) pages behave as on a PC that
// has no master: nothing is submitted and no submission text is shown.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QObject;

// Column/value pairs in form order; the order is kept when they are sent as JSON.
using FieldList = QList<QPair<QString, QVariant>>;

struct MasterResult {
    bool ok = false;
    QString message;
};

class MasterServices {
public:
    virtual ~MasterServices() = default;
    // True only on a sub-account PC that is connected to its master.
    virtual bool master_connected() const = 0;
    virtual MasterResult submit_data_to_master(const QString& table, const FieldList& data) = 0;
    virtual MasterResult delete_data_from_master(const QString& table, qint64 record_id) = 0;
};

// The main window installs itself at construction and removes itself (nullptr) on destruction.
void install_master_services(MasterServices* services);
MasterServices* installed_master_services();

// The first object up the parent chain of `from` that implements the services, else the
// installed one, else nullptr.
MasterServices* find_master_services(const QObject* from = nullptr);

// Null-safe: a missing service counts as not connected.
bool master_is_connected(const MasterServices* services);
