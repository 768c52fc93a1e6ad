#pragma once
// The dialog that adds a sub-account or edits one's module list and password.

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLineEdit;

class SubAccountDialog : public QDialog {
    Q_OBJECT

public:
    // Adding when `username` is empty; editing that account with its stored list otherwise.
    explicit SubAccountDialog(const QString& username = QString(),
                              const QStringList& modules = QStringList(),
                              QWidget* parent = nullptr);

    QString username() const;
    QString password() const;             // trimmed; empty when editing keeps the password
    QStringList checked_modules() const;  // in the order of the boxes

public slots:
    void on_save();

private:
    bool m_editing = false;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QList<QCheckBox*> m_boxes;
};
