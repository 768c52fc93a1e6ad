#pragma once
// The page "开具证明": the certificate templates with issue, edit and delete, the sample template,
// uploading a template, the issued records and the guide.
#include "ui/page.h"

#include <QWidget>

class QTableWidget;

class CertificatePage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit CertificatePage(QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

    void shown() override { load_templates(); }
    void refresh() override { load_templates(); }

    void load_templates();
    void download_sample();
    void upload_template();
    void issue(qint64 template_id);
    void edit_template(qint64 template_id);
    void delete_template(qint64 template_id);
    void show_records();
    void show_guide();

private:
    QTableWidget* m_table = nullptr;
};
