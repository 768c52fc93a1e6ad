#pragma once
// The form designer: name, description and a working list of fields, written only by "保存".
#include "forms/form_store.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QTableWidget;

class FormEditDialog : public QDialog {
    Q_OBJECT

public:
    // A new form without FORM_ID. Accepted after a save.
    explicit FormEditDialog(std::optional<qint64> form_id = std::nullopt, QWidget* parent = nullptr);

    QLineEdit* name_edit() const { return m_name; }
    QLineEdit* description_edit() const { return m_description; }
    QTableWidget* fields_table() const { return m_table; }
    const QList<FormField>& working_fields() const { return m_fields; }

    void add_field();
    void edit_field(int row);
    void remove_field(int row);
    void save();

private:
    void show_fields();
    // Runs the field dialog; the entered field, or nothing when cancelled or nameless.
    std::optional<FormField> ask_field(const std::optional<FormField>& current);

    std::optional<qint64> m_form_id;
    QList<FormField> m_fields;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
    QTableWidget* m_table = nullptr;
};
