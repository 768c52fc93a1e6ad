#pragma once
// Registers about people of the residents register: the women page (the female residents) and
// the pages that look up the family of the person in a record by ID number and house number.

#include "records/generic_table_page.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class WomenPage : public GenericTablePage {
    Q_OBJECT

public:
    WomenPage(const QString& title, const QList<ModuleColumn>& columns, const QString& table_name,
              QWidget* parent = nullptr, AppContext* context = nullptr);

public slots:
    // Residents whose gender is exactly "女".
    void load_data() override;

protected:
    // The editor opens with "性别" set to "女".
    QHash<QString, QString> new_record_values() const override;
};

class FamilyMemberLookupPage : public GenericTablePage {
    Q_OBJECT

public:
    FamilyMemberLookupPage(const QString& title, const QList<ModuleColumn>& columns,
                           const QString& table_name, QWidget* parent = nullptr,
                           AppContext* context = nullptr);

    QPushButton* family_button = nullptr;

public slots:
    // "👨👩👧 查看家庭成员": the family of the current row's person.
    void show_family_members();

private:
    // The double-click of every register page, then the family of the same row.
    void on_row_double_clicked(const QModelIndex& index);
};

// The family of the resident with an ID number: every resident with exactly the same house
// number text, in id order. Messages are shown while it is built; it then opens empty.
class FamilyMemberDialog : public QDialog {
    Q_OBJECT

public:
    explicit FamilyMemberDialog(const QString& id_card, QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

private:
    void load(const QString& id_card);
    QTableWidget* m_table = nullptr;
};
