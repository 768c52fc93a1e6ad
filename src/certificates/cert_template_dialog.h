#pragma once
// The dialog "编辑模板 - {name}": the name, and a new Word file whose placeholders replace the
// variables; the previous file stays on disk.
#include "certificates/cert_templates.h"

#include <QDialog>

class QLabel;
class QLineEdit;

class CertTemplateDialog : public QDialog {
    Q_OBJECT

public:
    CertTemplateDialog(const CertTemplate& tmpl, QWidget* parent = nullptr);
    ~CertTemplateDialog() override;
    QLineEdit* name_edit() const { return m_name; }

    void reupload();
    void save();

private:
    void show_file();

    CertTemplate m_template;
    QString m_uploaded;  // a copy made by this dialog, removed unless saved
    QLineEdit* m_name = nullptr;
    QLabel* m_file = nullptr;
    QLabel* m_fields_title = nullptr;
    QLabel* m_fields = nullptr;
};
