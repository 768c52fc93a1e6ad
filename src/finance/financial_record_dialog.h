#pragma once
// Adds a ledger entry (no id) or edits one: date, category, item name, amount, handler, remark.

#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;

class FinancialRecordDialog : public QDialog {
    Q_OBJECT

public:
    explicit FinancialRecordDialog(std::optional<qint64> record_id, QWidget* parent = nullptr);

    QDateEdit* date_edit() const { return m_date; }
    QComboBox* category_combo() const { return m_category; }
    QLineEdit* item_edit() const { return m_item; }
    QDoubleSpinBox* amount_spin() const { return m_amount; }
    QLineEdit* handler_edit() const { return m_handler; }
    QLineEdit* remark_edit() const { return m_remark; }
    std::optional<qint64> record_id() const { return m_record_id; }

public slots:
    // Checks and stores the entry; accepts the dialog when it was stored.
    void save();

private:
    std::optional<qint64> m_record_id;
    QDateEdit* m_date = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_item = nullptr;
    QDoubleSpinBox* m_amount = nullptr;
    QLineEdit* m_handler = nullptr;
    QLineEdit* m_remark = nullptr;
};
