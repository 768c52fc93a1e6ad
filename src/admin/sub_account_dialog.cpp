/*
 * Builds a modal form for adding a sub-account, chosen by an empty username, or for editing an
 * existing one. One checkbox is made per grantable_modules name and ticked when the name is in the
 * given list. on_save only checks the required fields and then accepts. The caller reads
 * username(), password() and checked_modules() after exec returns Accepted; the dialog stores
 * nothing itself.
 */
#include "admin/sub_account_dialog.h"

#include "admin/sub_accounts.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SubAccountDialog::SubAccountDialog(const QString& username, const QStringList& modules,
                                   QWidget* parent)
    : QDialog(parent), m_editing(!username.isEmpty()) {
    setObjectName(QStringLiteral("subAccountDialog"));
    setWindowTitle(m_editing ? QStringLiteral("编辑子账号 - ") + username
                             : QStringLiteral("新增子账号"));
    resize(520, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);

    auto* form = new QFormLayout;
    m_username = new QLineEdit(username, this);
    m_username->setObjectName(QStringLiteral("username_edit"));
    // When editing, the name is read-only and disabled because edit_sub_account targets the
    // account by id and takes no name.
    m_username->setReadOnly(m_editing);
    m_username->setEnabled(!m_editing);
    form->addRow(QStringLiteral("用户名："), m_username);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password_edit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("不修改请留空"));
    form->addRow(QStringLiteral("密码："), m_password);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("可访问功能模块（勾选的模块子账号可见）："), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* grid_host = new QWidget(scroll);
    auto* grid = new QGridLayout(grid_host);
    grid->setHorizontalSpacing(16);
    const QStringList names = grantable_modules();
    // Boxes are placed three to a row: box i goes to row i/3 and column i%3, so the fifth name
    // (i=4) lands at row 1, column 1.
    for (int i = 0; i < names.size(); ++i) {
        auto* box = new QCheckBox(names.at(i), grid_host);
        // A stored name that is not in the grantable list gets no box, so it drops out of
        // checked_modules when the dialog is saved.
        box->setChecked(modules.contains(names.at(i)));
        grid->addWidget(box, i / 3, i % 3);
        m_boxes << box;
    }
    scroll->setWidget(grid_host);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = page_button(QStringLiteral("取消"), QStringLiteral("btnDefault"), this);
    QPushButton* save = page_button(QStringLiteral("保存"), QStringLiteral("btnSuccess"), this);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SubAccountDialog::on_save);
}

QString SubAccountDialog::username() const {
    return m_username->text().trimmed();
}

QString SubAccountDialog::password() const {
    return m_password->text().trimmed();
}

QStringList SubAccountDialog::checked_modules() const {
    QStringList out;
    for (QCheckBox* box : m_boxes)
        if (box->isChecked()) out << box->text();
    return out;
}

void SubAccountDialog::on_save() {
    if (username().isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入用户名"));
        return;
    }
    // A password is required only when adding; a blank password while editing keeps the stored
    // one.
    if (!m_editing && password().isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入密码"));
        return;
    }
    accept();
}
