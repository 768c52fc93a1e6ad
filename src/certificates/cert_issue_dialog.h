#pragma once
// The dialog "开具证明 - {name}": one input per placeholder, filled by hand or from a resident
// found by name, and the generation of the certificate, which then opens.
#include "certificates/cert_templates.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QLineEdit;

class CertIssueDialog : public QDialog {
    Q_OBJECT

public:
    CertIssueDialog(const CertTemplate& tmpl, QWidget* parent = nullptr);
    QLineEdit* search_edit() const { return m_search; }
    QLineEdit* input(const QString& variable) const;
    // The path of the certificate made (empty until then).
    QString output_path() const { return m_output_path; }

    void search_resident();
    void generate();

private:
    CertTemplate m_template;
    QLineEdit* m_search = nullptr;
    QList<QPair<QString, QLineEdit*>> m_inputs;
    QString m_output_path;
};
