#pragma once
// The "数据审核" page: the audit queue of the master, its detail dialog, single and batch
// approval and rejection. All decisions are made by the functions of audit.h.
#include "sync/audit.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QTableWidget;

// The modal questions of the page. Each defaults to the standard dialogs; the main window
// points them at its prompt service and tests at scripted answers.
struct AuditPrompts {
    std::function<void(const QString& title, const QString& text)> information;
    std::function<void(const QString& title, const QString& text)> warning;
    std::function<bool(const QString& title, const QString& text)> question;  // Yes?
    // nullopt when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& label)> text_input;
};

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

    void set_prompts(const AuditPrompts& prompts);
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
    AuditPrompts m_prompts;
    std::function<int(PendingDetailDialog&)> m_detail_runner;
    QComboBox* m_status = nullptr;
    QTableWidget* m_table = nullptr;
};
