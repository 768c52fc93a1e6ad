#pragma once
// One record read-only: who and when, then every field's value, with thumbnails of pictures
// and buttons for videos.
#include "forms/form_store.h"

#include <QDialog>

class QTableWidget;

class FormRecordViewDialog : public QDialog {
    Q_OBJECT

public:
    FormRecordViewDialog(const QString& form_name, const QList<FormField>& fields,
                         const FormRecord& record, QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

private:
    QWidget* file_cell(const FormField& field, const QStringList& references);
    void open_file(const QString& path, bool video);

    QTableWidget* m_table = nullptr;
};
