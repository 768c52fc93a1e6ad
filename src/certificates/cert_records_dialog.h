#pragma once
// The dialog "开具记录": the issued certificates, newest first, searchable, each with its
// details and its file to open again.
#include "certificates/cert_records.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

class CertRecordsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CertRecordsDialog(QWidget* parent = nullptr);
    QLineEdit* search_edit() const { return m_search; }
    QTableWidget* table() const { return m_table; }

    void load_records();
    void open_file(const CertRecord& record);
    void show_details(const CertRecord& record);

private:
    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
};

// "开具详情 - #{id}": the record's lines and one row per filled variable.
class CertRecordDetailDialog : public QDialog {
    Q_OBJECT

public:
    CertRecordDetailDialog(const CertRecord& record, QWidget* parent = nullptr);
};
