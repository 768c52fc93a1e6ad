#pragma once
// The "数据审核" page: the audit queue of the master, its detail dialog, single and batch
// approval and rejection. All decisions are made by the functions of audit.h; messages and
// questions go through the Prompts service.
#include "sync/audit.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QTableWidget;

class PendingDetailDialog : public QDialog {
    Q_OBJECT
public:
    enum Outcome { Closed = 0, Approve = 1, Reject = 2 };
    PendingDetailDialog(const PendingEntry& entry, QWidget* parent = nullptr);
};

class DataAuditPage : public QWidget {
    Q_OBJECT
public:
    explicit DataAuditPage(const QString& user_name, QWidget* parent = nullptr);

    // How the detail dialog is shown (tests answer it without a modal loop).
    void set_detail_runner(std::function<int(PendingDetailDialog&)> runner);

public Q_SLOTS:
    void load_audit_list();
    void view_pending_detail();
    void approve_pending();
    void reject_pending();
    void batch_approve_pending();
    void batch_reject_pending();

private:
    // The id of the current row when it waits; shows the warning and gives nullopt otherwise.
    std::optional<qint64> current_waiting_id();
    QList<qint64> selected_waiting_ids() const;

    QString m_user_name;
    std::function<int(PendingDetailDialog&)> m_detail_runner;
    QComboBox* m_status = nullptr;
    QTableWidget* m_table = nullptr;
};
