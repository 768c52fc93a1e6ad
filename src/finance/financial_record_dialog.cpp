/*
 * Adds or edits one financial record. The constructor builds the form and, when given a record id,
 * loads that record into it. save gathers the fields into a FinancialRecord, lets
 * check_financial_record refuse it, writes it, logs the action, and closes the dialog. m_record_id
 * decides between adding and editing, and it takes the id that save_financial_record returns.
 */
#include "finance/financial_record_dialog.h"

#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "finance/ledger.h"
#include "finance/money.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The exception text is read as UTF-8 and shown in the error boxes.
QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
}  // namespace

FinancialRecordDialog::FinancialRecordDialog(std::optional<qint64> record_id, QWidget* parent)
    : QDialog(parent), m_record_id(record_id) {
    setObjectName(QStringLiteral("financialRecordDialog"));
    // The title is fixed here by whether an id was given. It does not change when a first save
    // assigns an id.
    setWindowTitle(record_id ? QStringLiteral("编辑财务记录") : QStringLiteral("新增财务记录"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_date = new QDateEdit(now_local().date(), this);
    m_date->setObjectName(QStringLiteral("date_edit"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category_combo"));
    m_category->addItems({QStringLiteral("收入"), QStringLiteral("支出")});
    m_item = new QLineEdit(this);
    m_item->setObjectName(QStringLiteral("item_edit"));
    m_item->setPlaceholderText(QStringLiteral("请输入项目名称"));
    m_amount = new QDoubleSpinBox(this);
    m_amount->setObjectName(QStringLiteral("amount_spin"));
    // The largest amount is 99,999,999.00, which save turns into 9,999,999,900 cents; that is well
    // inside the range of llround's long long.
    m_amount->setRange(0, 99999999);
    m_amount->setDecimals(2);
    m_amount->setSuffix(QStringLiteral(" 元"));
    m_amount->setGroupSeparatorShown(true);
    m_handler = new QLineEdit(this);
    m_handler->setObjectName(QStringLiteral("handler_edit"));
    m_handler->setPlaceholderText(QStringLiteral("请输入经办人"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("remark_edit"));
    m_remark->setPlaceholderText(QStringLiteral("请输入备注（可选）"));
    form->addRow(QStringLiteral("日期："), m_date);
    form->addRow(QStringLiteral("类别："), m_category);
    form->addRow(QStringLiteral("项目名称："), m_item);
    form->addRow(QStringLiteral("金额："), m_amount);
    form->addRow(QStringLiteral("经办人："), m_handler);
    form->addRow(QStringLiteral("备注："), m_remark);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnDefault"));
    // With autoDefault off on both buttons, pressing Enter in a field presses neither of them.
    cancel->setAutoDefault(false);
    auto* save_button = new QPushButton(QStringLiteral("保存"), this);
    save_button->setObjectName(QStringLiteral("btnSuccess"));
    save_button->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &FinancialRecordDialog::save);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);

    // A new record keeps today's date, the first category and empty fields.
    if (!record_id) return;
    try {
        auto conn = open_db();
        // A record that is not found leaves the defaults without any message, and an unreadable
        // stored date keeps today. setCurrentText changes nothing on this non-editable combo if
        // the stored category is not one of its two items.
        if (const auto record = load_financial_record(*conn, *record_id)) {
            const QDate date = read_record_date(record->record_date);
            if (date.isValid()) m_date->setDate(date);
            m_category->setCurrentText(record->category);
            m_item->setText(record->item_name);
            m_amount->setValue(cents_to_double(record->amount_cents));
            m_handler->setText(record->handler);
            m_remark->setText(record->remark);
        }
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("加载记录失败：") + error_text(e));
    }
}

void FinancialRecordDialog::save() {
    // The amount is rounded to the nearest cent, not truncated. Example: 0.29 * 100.0 is
    // 28.999999999999996, which llround makes 29 where truncation would give 28.
    const FinancialRecord record{m_date->date().toString(QStringLiteral("yyyy-MM-dd")),
                                 m_category->currentText(),
                                 m_item->text().trimmed(),
                                 std::llround(m_amount->value() * 100.0),
                                 m_handler->text(),
                                 m_remark->text()};
    const QString refusal = check_financial_record(record);
    // On a refusal the dialog stays open with its input unchanged, and nothing is written or
    // logged.
    if (!refusal.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), refusal);
        return;
    }
    // This is taken before the write because the write replaces m_record_id, which would make
    // every save look like an edit.
    const bool editing = m_record_id.has_value();
    try {
        auto conn = open_db();
        m_record_id = save_financial_record(*conn, m_record_id, record);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("保存失败：") + error_text(e));
        return;
    }
    // The log entry is written only after the record is saved. It names the item, the category and
    // the amount in yuan formatted from cents.
    add_log(CURRENT_USER.get(), editing ? QStringLiteral("编辑") : QStringLiteral("新增"),
            (editing ? QStringLiteral("编辑财务记录：") : QStringLiteral("新增财务记录：")) +
                record.item_name + QStringLiteral("（") + record.category + QStringLiteral(" ") +
                plain_cents(record.amount_cents) + QStringLiteral("元）"));
    accept();
}
