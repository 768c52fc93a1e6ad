#pragma once
// The module "村组管理": village groups with their member counts, the group editor and the
// member list of one group.

#include "core/module_registry.h"
#include "residents/village_groups.h"
#include "ui/page.h"

#include <QDialog>
#include <QWidget>
#include <optional>

class AppContext;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

class GroupManagePage : public QWidget, public Page {
    Q_OBJECT

public:
    GroupManagePage(const QString& sub_name, const QList<ModuleColumn>& columns,
                    const QString& table_name, QWidget* parent = nullptr,
                    AppContext* context = nullptr);

    QTableWidget* table() const { return m_table; }
    QLineEdit* search_edit() const { return m_search; }
    QLabel* status_label() const { return m_status; }
    const QList<VillageGroup>& groups() const { return m_groups; }

    // Page: shown and refresh list the groups again; a keyword searches like the box.
    void shown() override;
    void search(const QString& keyword) override;

public slots:
    void refresh() override;
    void add_group();
    void edit_group(int row);
    void delete_group(int row);
    void show_members(int row);
    void show_statistics();
    void export_csv();
    // Creates the groups named in residents' group_id and links those residents to them.
    void link_imported_group_names();
    // The toolbar's actions on the selected row.
    void edit_selected();
    void delete_selected();
    void members_of_selected();

private:
    int selected_row();

    QString m_sub_name;
    QString m_table_name;
    AppContext* m_context = nullptr;
    QList<VillageGroup> m_groups;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
};

class GroupEditDialog : public QDialog {
    Q_OBJECT

public:
    // Adds a group without an id, else edits that group.
    explicit GroupEditDialog(std::optional<qint64> group_id, QWidget* parent = nullptr);

    QLineEdit* name_edit() const { return m_name; }
    QLineEdit* leader_edit() const { return m_leader; }
    QLineEdit* phone_edit() const { return m_phone; }
    QPlainTextEdit* remark_edit() const { return m_remark; }
    std::optional<qint64> group_id() const { return m_group_id; }

public slots:
    void save();

private:
    std::optional<qint64> m_group_id;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_leader = nullptr;
    QLineEdit* m_phone = nullptr;
    QPlainTextEdit* m_remark = nullptr;
};

class GroupMemberDialog : public QDialog {
    Q_OBJECT

public:
    // A member's detail opens with `context` (see show_resident_detail).
    GroupMemberDialog(qint64 group_id, const QString& group_name, QWidget* parent = nullptr,
                      AppContext* context = nullptr);

    QTableWidget* table() const { return m_table; }
    QLineEdit* search_edit() const { return m_search; }
    QLabel* status_label() const { return m_status; }
    const QList<GroupMember>& members() const { return m_members; }

public slots:
    void load_members();
    void show_detail(int row);
    void remove_member(int row);

private:
    qint64 m_group_id;
    QString m_group_name;
    AppContext* m_context = nullptr;
    QList<GroupMember> m_members;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
};
