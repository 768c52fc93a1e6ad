/*
 * Collects one value per template placeholder and issues the certificate. The constructor builds a
 * line edit for each template field in order and keeps the pairs in m_inputs. search_resident
 * fills those edits from a resident found in the database. generate reads them back in the same
 * order and calls issue_certificate with the current user; on success it closes the dialog and
 * opens the file.
 */
#include "certificates/cert_issue_dialog.h"

#include "certificates/cert_issue.h"
#include "certificates/cert_values.h"
#include "core/clock.h"
#include "core/current_user.h"
#include "core/database.h"
#include "platform/open_with_desktop.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

CertIssueDialog::CertIssueDialog(const CertTemplate& tmpl, QWidget* parent)
    : QDialog(parent), m_template(tmpl) {
    setObjectName(QStringLiteral("certIssueDialog"));
    setWindowTitle(QStringLiteral("开具证明 - ") + tmpl.template_name);
    resize(520, 560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_label(QStringLiteral("开具证明 - ") + tmpl.template_name,
                                 QStringLiteral("sectionTitle"), this));

    auto* search_row = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("resident_search"));
    m_search->setPlaceholderText(QStringLiteral("输入居民姓名搜索，自动填充信息"));
    // Pressing Enter in the search box and clicking the button both run the same search.
    connect(m_search, &QLineEdit::returnPressed, this, &CertIssueDialog::search_resident);
    search_row->addWidget(m_search, 1);
    QPushButton* search = page_button(QStringLiteral("搜索居民"), QStringLiteral("btnInfo"), this);
    // Auto-default is off on every button, so Enter in the search box runs only the search and
    // does not also press a dialog button.
    search->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, &CertIssueDialog::search_resident);
    search_row->addWidget(search);
    layout->addLayout(search_row);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* form_widget = new QWidget(scroll);
    auto* form = new QFormLayout(form_widget);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fields keep the template's order, which is also the order values are passed on and stored.
    // The object name "var_" plus the field lets an edit be found by name.
    for (const QString& variable : tmpl.fields) {
        auto* edit = new QLineEdit(form_widget);
        edit->setObjectName(QStringLiteral("var_") + variable);
        form->addRow(variable + QStringLiteral("："), edit);
        m_inputs << qMakePair(variable, edit);
    }
    scroll->setWidget(form_widget);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* make = buttons->addButton(QStringLiteral("生成证明"), QDialogButtonBox::AcceptRole);
    make->setObjectName(QStringLiteral("btnSuccess"));
    make->setAutoDefault(false);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CertIssueDialog::generate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// A linear search by field name that returns the first matching edit, or nullptr for a name the
// template does not have.
QLineEdit* CertIssueDialog::input(const QString& variable) const {
    for (const auto& [name, edit] : m_inputs)
        if (name == variable) return edit;
    return nullptr;
}

void CertIssueDialog::search_resident() {
    const QString text = m_search->text().trimmed();
    // Empty or blank text warns without querying the database.
    if (text.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入居民姓名"));
        return;
    }
    QList<CertResident> found;
    try {
        auto conn = open_db();
        found = find_cert_residents(*conn, text);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("搜索失败"),
                           QStringLiteral("搜索居民失败：") + QString::fromUtf8(e.what()));
        return;
    }
    if (found.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("未找到匹配的居民"));
        return;
    }
    // A single match is used directly. Several matches open a picker listing "name - ID number",
    // and cancelling it leaves the form untouched.
    CertResident resident = found.first();
    if (found.size() > 1) {
        QStringList items;
        for (const CertResident& r : found) items << r.name + QStringLiteral(" - ") + r.idcard;
        const auto chosen = prompts().get_item(this, QStringLiteral("选择居民"),
                                               QStringLiteral("找到多个居民，请选择："), items);
        if (!chosen) return;
        // The chosen text is mapped back by its position in items, which was built in the same
        // order as found.
        resident = found.at(int(items.indexOf(*chosen)));
    }
    const QDate today = now_local().date();
    // Only non-empty values overwrite an edit, so fields the resident has no value for keep
    // whatever the clerk typed.
    for (const auto& [variable, edit] : m_inputs) {
        const QString value = resident_value_for(variable, resident, today);
        if (!value.isEmpty()) edit->setText(value);
    }
    prompts().information(this, QStringLiteral("成功"),
                          QStringLiteral("已填充居民 %1 的信息").arg(resident.name));
}

void CertIssueDialog::generate() {
    CertValues values;
    // Texts are taken untrimmed, and empty ones are kept, so their placeholders are replaced with
    // empty text.
    for (const auto& [variable, edit] : m_inputs) values << qMakePair(variable, edit->text());
    const CertIssueResult result = issue_certificate(m_template, values, CURRENT_USER.get());
    // A failure leaves the dialog open with its inputs intact, so the clerk can correct them and
    // try again.
    if (!result.failure.empty()) {
        prompts().show(this, result.failure);
        return;
    }
    // A warning means the file was made but not recorded. It is shown, and the issue still counts
    // as success.
    if (!result.warning.empty()) prompts().show(this, result.warning);
    m_output_path = result.output_path;
    // The dialog is closed before the file is opened, so the fallback message is parented to the
    // parent widget rather than this dialog.
    accept();
    if (!open_with_desktop(m_output_path))
        prompts().information(parentWidget(), QStringLiteral("生成成功"),
                              QStringLiteral("证明已生成：\n") + m_output_path);
}
