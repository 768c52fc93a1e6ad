/*
 * Builds the widgets for changing the logged-in account's own name and password, and hands the
 * typed values to change_own_account. ChangeAccountPage shows the current name on a card and opens
 * a modal ChangePasswordDialog on demand. The dialog runs the check and shows its message. Only on
 * success does it record the resulting name and close as accepted. The page then reads that name
 * from the dialog's public current_user, updates its label and emits account_changed, so the name
 * the page holds follows every successful change.
 */
#include "accounts/change_account.h"

#include "accounts/login_service.h"
#include "ui/prompts.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Makes a masked line edit. The three password fields differ only in object name and placeholder.
QLineEdit* password_edit(QWidget* parent, const QString& name, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
}  // namespace

// current_user starts as the logged-in name and is replaced only in on_confirm after a successful
// change, so a cancelled dialog leaves it unchanged.
ChangePasswordDialog::ChangePasswordDialog(const QString& user, QWidget* parent)
    : QDialog(parent), current_user(user) {
    setObjectName(QStringLiteral("changePasswordDialog"));
    setWindowTitle(QStringLiteral("修改账号密码"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("修改账号密码"), this);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    auto* hint = new QLabel(QStringLiteral("账号和密码可分别修改，不修改的项留空即可"), this);
    hint->setObjectName(QStringLiteral("hintText"));
    layout->addWidget(hint);

    auto* form = new QFormLayout;
    form->setSpacing(10);
    // Shown for reference only: it is read-only and skipped by focus. on_confirm sends
    // current_user, never this field's text.
    auto* current = new QLineEdit(user, this);
    current->setObjectName(QStringLiteral("current_user_edit"));
    current->setReadOnly(true);
    current->setFocusPolicy(Qt::NoFocus);
    m_new_user = new QLineEdit(this);
    m_new_user->setObjectName(QStringLiteral("new_user_edit"));
    m_new_user->setPlaceholderText(QStringLiteral("留空则不修改账号"));
    m_old_password = password_edit(this, QStringLiteral("old_pwd_edit"),
                                   QStringLiteral("请输入原密码（验证身份）"));
    m_new_password =
        password_edit(this, QStringLiteral("new_pwd_edit"), QStringLiteral("留空则不修改密码"));
    m_confirm =
        password_edit(this, QStringLiteral("confirm_pwd_edit"), QStringLiteral("确认新密码"));
    form->addRow(QStringLiteral("当前账号："), current);
    form->addRow(QStringLiteral("新账号："), m_new_user);
    form->addRow(QStringLiteral("原密码："), m_old_password);
    form->addRow(QStringLiteral("新密码："), m_new_password);
    form->addRow(QStringLiteral("确认新密码："), m_confirm);
    layout->addLayout(form);

    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnDefault"));
    auto* confirm = new QPushButton(QStringLiteral("确认修改"), this);
    confirm->setObjectName(QStringLiteral("confirm_btn"));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &ChangePasswordDialog::on_confirm);
}

// All validation happens in change_own_account. Its message is shown whether the change worked or
// not. Only on success does the dialog adopt new_username, which is the old name when only the
// password changed, and close as accepted.
void ChangePasswordDialog::on_confirm() {
    const ChangeAccountOutcome outcome =
        change_own_account(current_user, m_new_user->text(), m_old_password->text(),
                           m_new_password->text(), m_confirm->text());
    prompts().show(this, outcome.message);
    if (outcome.ok) {
        current_user = outcome.new_username;
        accept();
    }
}

ChangeAccountPage::ChangeAccountPage(const QString& user, QWidget* parent)
    : QWidget(parent), m_user(user) {
    setObjectName(QStringLiteral("changeAccountPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("修改账号密码"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(title);
    auto* sub = new QLabel(QStringLiteral("修改当前登录账号和密码"), this);
    sub->setObjectName(QStringLiteral("hintText"));
    layout->addWidget(sub);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QHBoxLayout(card);
    card_layout->setContentsMargins(20, 16, 20, 16);
    m_label = new QLabel(card);
    m_label->setObjectName(QStringLiteral("current_account_label"));
    card_layout->addWidget(m_label);
    card_layout->addStretch();
    auto* button = new QPushButton(QStringLiteral("修改账号密码"), card);
    button->setObjectName(QStringLiteral("change_account_btn"));
    card_layout->addWidget(button);
    layout->addWidget(card);
    layout->addStretch();
    connect(button, &QPushButton::clicked, this, &ChangeAccountPage::open_dialog);
    // Fills m_label. set_current_user is also the public slot that keeps the label in step when
    // the name is changed elsewhere.
    set_current_user(user);
}

void ChangeAccountPage::set_current_user(const QString& name) {
    m_user = name;
    m_label->setText(QStringLiteral("当前账号：") + name);
}

// The dialog runs modally on the stack, so its current_user can still be read after exec returns.
// account_changed is emitted on every accepted dialog, also when only the password changed and the
// name stays the same.
void ChangeAccountPage::open_dialog() {
    ChangePasswordDialog dialog(m_user, this);
    if (dialog.exec() == QDialog::Accepted) {
        set_current_user(dialog.current_user);
        emit account_changed(dialog.current_user);
    }
}
