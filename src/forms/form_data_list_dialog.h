#pragma once
// The records of one form: search, view, add, edit, delete, export and import.
#include "forms/form_store.h"

#include <QDialog>

class FormDataModel;
class QLineEdit;
class QTableView;

class FormDataListDialog : public QDialog {
    Q_OBJECT

public:
    explicit FormDataListDialog(qint64 form_id, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    FormDataModel* model() const { return m_model; }
    QLineEdit* search_edit() const { return m_search; }

    void load_data();
    void view_record(int row);
    void edit_record(int row);
    void delete_record(int row);
    void add_record();
    void _export_data();
    void _import_data();

protected:
    // The table's visible width changes with the dialog and when its vertical scroll bar comes
    // or goes: the columns are fitted again each time.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Field columns share the width the fixed columns leave, so that the actions show without
    // scrolling unless the form has many fields.
    void fit_columns();

    qint64 m_form_id;
    QString m_form_name;
    QList<FormField> m_fields;
    QString m_keyword;
    FormDataModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_search = nullptr;
};
