#pragma once
// The page "自定义表单": the forms, newest first, with filling, records, designer and deletion.
#include "ui/page.h"

#include <QWidget>

class QTableWidget;

class CustomFormManagerPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit CustomFormManagerPage(QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

    void shown() override { _refresh(); }
    void refresh() override { _refresh(); }

public slots:
    void _refresh();

private:
    void new_form();
    void edit_form(qint64 form_id);
    void delete_form(qint64 form_id);
    void fill_form(qint64 form_id);
    void show_records(qint64 form_id);

    QTableWidget* m_table = nullptr;
};
