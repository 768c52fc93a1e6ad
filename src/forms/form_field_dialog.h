#pragma once
// The designer's dialog of one field: name, type, required flag, sort number and, for the
// choice types, the options.
#include "forms/form_store.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

class CustomFormFieldEditDialog : public QDialog {
    Q_OBJECT

public:
    // FIELD_DATA: the stored (or working-list) field to edit; a new field without it.
    explicit CustomFormFieldEditDialog(const std::optional<FormField>& field_data = std::nullopt,
                                       QWidget* parent = nullptr);
    // The entered field: the name trimmed, a catalogue type, the options of a choice type as
    // a JSON list (empty otherwise). Id and form id come from FIELD_DATA.
    FormField get_field_info() const;

    QLineEdit* name_edit() const { return m_name; }
    QComboBox* type_choice() const { return m_type; }
    QPlainTextEdit* options_edit() const { return m_options; }
    QWidget* options_area() const { return m_options_area; }

private:
    void type_changed();

    FormField m_field;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QCheckBox* m_required = nullptr;
    QSpinBox* m_sort = nullptr;
    QWidget* m_options_area = nullptr;
    QPlainTextEdit* m_options = nullptr;
};
