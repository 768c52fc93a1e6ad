#pragma once
// The administrator's page "子账号管理": the sub-accounts with their state, online state and
// number of granted modules, and the actions that add, edit, enable, disable and delete them.

#include "core/ui_message.h"
#include "ui/page.h"

#include <QWidget>

class AppContext;
class QTableWidget;

class SubAccountPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit SubAccountPage(QWidget* parent = nullptr, AppContext* context = nullptr);

    QTableWidget* table = nullptr;

    void refresh() override { load_sub_accounts(); }

public slots:
    void load_sub_accounts();
    void add_sub_account_clicked();
    void edit_clicked();
    void toggle_clicked();
    void delete_clicked();

private:
    // The id and name of the selected row; false (with the warning shown) when none is.
    bool selected(qint64* id, QString* name);
    QString op_user() const;
    // Shows the outcome and, after a change, reads the list again.
    void report(const UiResult& result);

    AppContext* m_context = nullptr;
};
