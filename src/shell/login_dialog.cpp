/*
 * Builds the login window and its helpers: a label styled as a link, a modal viewer for the two
 * agreement texts, and a dialog that sets the first administrator password. LoginDialog fills its
 * fields from LoginDialogData and the remembered login, and its exec runs FirstAdminDialog first
 * when the data says no account exists yet. The master-address fields are built lazily by
 * ensure_remote_fields, either when the remote box is ticked or when do_login runs, so every later
 * read of m_ip, m_port and m_key comes after that call. do_login passes the fields to
 * attempt_login and, on success, copies the outcome into the public result fields before
 * accepting.
 */
#include "shell/login_dialog.h"

#include "accounts/login_service.h"
#include "core/logo.h"
#include "core/version.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Plain text shown read-only by show_agreement_dialog when the user-agreement link is clicked; its
// line breaks are kept because the text box gets it through setPlainText.
const QString USER_AGREEMENT_TEXT = QStringLiteral(
    "禾邻通用户协议\n\n"
    "1. 本软件供村（社区）委员会办公使用，用于登记和管理本村居民及各类业务台账。\n"
    "2. 所有数据保存在本机数据库文件中，请妥善保管电脑和账号密码，定期备份数据。\n"
    "3. 使用者应依法依规采集、使用居民信息，不得将数据用于与工作无关的用途。\n"
    "4. 子账号的修改需经主账号审核，主账号对本村数据的准确性负责。\n"
    "5. 因电脑故障、误操作或未备份造成的数据损失，请通过备份文件恢复。\n"
    "6. 继续使用本软件即表示您同意本协议。");

// Shown the same way when the privacy-policy link is clicked.
const QString PRIVACY_POLICY_TEXT = QStringLiteral(
    "禾邻通隐私政策\n\n"
    "1. 本软件不收集、不上传任何居民信息，数据只保存在您的电脑上。\n"
    "2. 局域网同步只在本办公室的电脑之间传输数据，不经过互联网。\n"
    "3. 检查更新时只下载版本说明，不发送本机数据。\n"
    "4. 记住的登录密码经过加密后保存在当前系统用户的受保护存储中。\n"
    "5. 操作日志只记录在本机，用于追溯数据变更。\n"
    "6. 如有疑问，请联系软件提供方。");

// The pointer cursor and the inline sheet give the link look; the login dialog later appends a
// font size to this sheet rather than replacing it.
ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("color: #1e9fff; text-decoration: underline; background: transparent;"));
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // Only a left press emits clicked; the event still goes on to QLabel, so its own press
    // handling is kept.
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(event);
}

void show_agreement_dialog(const QString& title, const QString& text, QWidget* parent) {
    // A stack-local dialog: exec blocks until it closes, and the text box, button and layouts it
    // owns are destroyed when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("agreementDialog"));
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.resize(560, 500);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QTextEdit(&dialog);
    box->setObjectName(QStringLiteral("agreementText"));
    box->setReadOnly(true);
    box->setPlainText(text);
    layout->addWidget(box);
    auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
    // The button closes the dialog by accepting it; the result of exec is not used.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    dialog.exec();
}

namespace {
// The window icon from a logo already scaled to WINDOW_ICON_SIZE; none for a null image.
QIcon icon_from(const QImage& image) {
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Creates a line edit owned by parent with the given object name and placeholder; password masks
// the typed text.
QLineEdit* make_edit(QWidget* parent, const QString& name, const QString& placeholder,
                     bool password = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
}
}  // namespace

FirstAdminDialog::FirstAdminDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("firstAdminDialog"));
    setWindowTitle(QStringLiteral("创建管理员账号"));
    // The icon comes from the global logo path, or the built-in logo when that cannot be read,
    // fitted to WINDOW_ICON_SIZE; icon_from leaves the icon empty if no image results.
    setWindowIcon(
        icon_from(fit_logo(read_logo_image_or_builtin(get_global_logo_path()), WINDOW_ICON_SIZE)));
    setModal(true);
    setFixedSize(380, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 22);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("首次使用：创建管理员账号"), this);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* hint =
        new QLabel(QStringLiteral("请为管理员账号 admin 设置登录密码，并牢记此密码。"), this);
    hint->setObjectName(QStringLiteral("hintText"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    auto* form = new QFormLayout;
    form->setSpacing(10);
    // The account name is fixed: the field is read-only and takes no focus, so Tab moves only
    // between the two password fields.
    auto* account = new QLineEdit(QStringLiteral("admin"), this);
    account->setObjectName(QStringLiteral("admin_name_edit"));
    account->setReadOnly(true);
    account->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("账  号："), account);
    m_password =
        make_edit(this, QStringLiteral("admin_pwd_edit"), QStringLiteral("请输入密码"), true);
    m_confirm = make_edit(this, QStringLiteral("admin_pwd_confirm_edit"),
                          QStringLiteral("再次输入密码"), true);
    form->addRow(QStringLiteral("密  码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_confirm);
    layout->addLayout(form);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnDefault"));
    auto* create = new QPushButton(QStringLiteral("创建账号"), this);
    create->setObjectName(QStringLiteral("create_admin_btn"));
    // The default button, so Return in either password field starts the creation.
    create->setDefault(true);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(create);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create, &QPushButton::clicked, this, &FirstAdminDialog::on_create);
}

// create_first_admin checks the two entries and creates the account; an empty message means
// success. On failure the message is shown and the dialog stays open for another try, so only a
// created account ends it with Accepted.
void FirstAdminDialog::on_create() {
    const UiMessage failure = create_first_admin(m_password->text(), m_confirm->text());
    if (!failure.empty()) {
        prompts().show(this, failure);
        return;
    }
    accept();
}

// Delegates to the data constructor with what read_login_dialog_data returns at construction time.
LoginDialog::LoginDialog(QWidget* parent) : LoginDialog(read_login_dialog_data(), parent) {}

LoginDialog::LoginDialog(const LoginDialogData& data, QWidget* parent)
    : QDialog(parent), m_needs_first_admin(data.needs_first_admin) {
    setObjectName(QStringLiteral("loginDialog"));
    // The window title stays empty; the logo and the title label inside the dialog carry the name.
    setWindowTitle(QString());
    setModal(true);
    setWindowIcon(icon_from(data.window_icon));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 16, 32, 12);
    layout->setSpacing(6);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("loginLogo"));
    logo->setAlignment(Qt::AlignCenter);
    // A null logo leaves the label empty, and the fixed height keeps the layout the same with or
    // without one.
    if (!data.logo.isNull()) logo->setPixmap(QPixmap::fromImage(data.logo));
    logo->setFixedHeight(58);
    layout->addWidget(logo);

    // An empty system name falls back to the default name.
    auto* title =
        new QLabel(data.sys_name.isEmpty() ? QStringLiteral("禾邻通") : data.sys_name, this);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(title);

    // The version line joins SYS_VERSION with a fixed credit text.
    auto* version = new QLabel(QStringLiteral("V") + SYS_VERSION + QStringLiteral("  |  ") +
                                   QStringLiteral("砾舟软件开发工作室"),
                               this);
    version->setObjectName(QStringLiteral("hintText"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    auto* form = new QFormLayout;
    form->setSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_user = make_edit(this, QStringLiteral("user_edit"), QStringLiteral("请输入用户名"));
    m_password = make_edit(this, QStringLiteral("pwd_edit"), QStringLiteral("请输入密码"), true);
    form->addRow(QStringLiteral("用户名："), m_user);
    form->addRow(QStringLiteral("密  码："), m_password);
    layout->addLayout(form);

    m_remember = new QCheckBox(QStringLiteral("记住账号密码"), this);
    m_remember->setObjectName(QStringLiteral("remember_check"));
    layout->addWidget(m_remember);
    m_remote = new QCheckBox(QStringLiteral("局域网同步登录（子账号远程登录）"), this);
    m_remote->setObjectName(QStringLiteral("remote_check"));
    layout->addWidget(m_remote);

    // Holds the master-address fields; its layout stays empty until ensure_remote_fields fills it,
    // and afterwards only its visibility changes.
    m_remote_group = new QWidget(this);
    m_remote_group->setObjectName(QStringLiteral("remote_group"));
    auto* remote_layout = new QVBoxLayout(m_remote_group);
    remote_layout->setContentsMargins(0, 0, 0, 0);
    remote_layout->setSpacing(6);
    layout->addWidget(m_remote_group);

    layout->addStretch();
    m_login = new QPushButton(QStringLiteral("登 录"), this);
    m_login->setObjectName(QStringLiteral("login_btn"));
    m_login->setDefault(true);
    m_login->setMinimumHeight(38);
    layout->addWidget(m_login);

    auto* agreement = new QHBoxLayout;
    agreement->setSpacing(0);
    agreement->addStretch();
    auto* agree_text = new QLabel(QStringLiteral("登录即表示您已阅读并同意"), this);
    agree_text->setObjectName(QStringLiteral("hintText"));
    auto* user_link = new ClickableLabel(QStringLiteral("《用户协议》"), this);
    user_link->setObjectName(QStringLiteral("user_agreement_link"));
    auto* and_text = new QLabel(QStringLiteral("和"), this);
    and_text->setObjectName(QStringLiteral("hintText"));
    auto* privacy_link = new ClickableLabel(QStringLiteral("《隐私政策》"), this);
    privacy_link->setObjectName(QStringLiteral("privacy_link"));
    // Each label is cast to QLabel* so the braced list has one element type. The font size is
    // appended to any existing sheet, which keeps the link colour and underline of the two
    // ClickableLabels.
    for (QLabel* label : {static_cast<QLabel*>(agree_text), static_cast<QLabel*>(user_link),
                          static_cast<QLabel*>(and_text), static_cast<QLabel*>(privacy_link)}) {
        label->setStyleSheet(label->styleSheet() + QStringLiteral("font-size: 12px;"));
        agreement->addWidget(label);
    }
    agreement->addStretch();
    layout->addLayout(agreement);

    connect(m_login, &QPushButton::clicked, this, &LoginDialog::do_login);
    // Return in the password field logs in the same way as the button.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::do_login);
    // Ticking the remote box builds and shows the master fields; unticking only hides them and
    // keeps what was typed.
    connect(m_remote, &QCheckBox::toggled, this, &LoginDialog::set_remote_visible);
    connect(user_link, &ClickableLabel::clicked, this, [this] {
        show_agreement_dialog(QStringLiteral("用户协议"), USER_AGREEMENT_TEXT, this);
    });
    connect(privacy_link, &ClickableLabel::clicked, this, [this] {
        show_agreement_dialog(QStringLiteral("隐私政策"), PRIVACY_POLICY_TEXT, this);
    });

    // Starts in the compact local layout. The toggled connection is already made, so if
    // fill_from_stored ticks the remote box, the fields are built and shown through
    // set_remote_visible.
    set_remote_visible(false);
    fill_from_stored(data);
}

// Runs once: m_ip is set only here, so a non-null m_ip means the fields exist. The starting values
// come from m_stored_master, so it must be assigned before the first call. The port shows 8888
// when none is stored; a stored 9000 shows 9000.
void LoginDialog::ensure_remote_fields() {
    if (m_ip) return;
    auto* remote_layout = static_cast<QVBoxLayout*>(m_remote_group->layout());
    auto* line = new QFrame(m_remote_group);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e2e8f0;"));
    remote_layout->addWidget(line);
    auto* remote_hint = new QLabel(
        QStringLiteral("💡 同步密钥需与主账号「数据同步」页面配置的密钥一致"), m_remote_group);
    remote_hint->setObjectName(QStringLiteral("hintText"));
    remote_hint->setWordWrap(true);
    remote_layout->addWidget(remote_hint);
    auto* remote_form = new QFormLayout;
    remote_form->setSpacing(8);
    remote_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ip = make_edit(m_remote_group, QStringLiteral("ip_edit"),
                     QStringLiteral("主账号IP，如 192.168.1.100"));
    m_port = make_edit(m_remote_group, QStringLiteral("port_edit"), QStringLiteral("端口"));
    m_port->setText(m_stored_master.port.isEmpty() ? QStringLiteral("8888") : m_stored_master.port);
    m_key = make_edit(m_remote_group, QStringLiteral("key_edit"), QStringLiteral("同步密钥"), true);
    m_ip->setText(m_stored_master.ip);
    m_key->setText(m_stored_master.sync_key);
    remote_form->addRow(QStringLiteral("主账号IP："), m_ip);
    remote_form->addRow(QStringLiteral("端口："), m_port);
    remote_form->addRow(QStringLiteral("同步密钥："), m_key);
    remote_layout->addLayout(remote_form);
}

void LoginDialog::set_remote_visible(bool visible) {
    if (visible) ensure_remote_fields();
    m_remote_group->setVisible(visible);
    // Fixed at 380 x 500 with the remote fields and 380 x 340 without, so the user cannot resize
    // the dialog.
    setFixedSize(380, visible ? 500 : 340);
}

void LoginDialog::fill_from_stored(const LoginDialogData& data) {
    // A remembered login fills the user name and ticks the box; the password field is filled only
    // when a password was stored with it.
    const RememberedLogin remembered = load_remembered_login();
    if (remembered.remember) {
        m_user->setText(remembered.username);
        m_remember->setChecked(true);
        if (remembered.password) m_password->setText(*remembered.password);
    }
    // Must be set before setChecked: ticking the box emits toggled, which builds the remote fields
    // from m_stored_master. A stored master IP turns remote login on at start.
    m_stored_master = data.master;
    if (!m_stored_master.ip.isEmpty()) m_remote->setChecked(true);
}

int LoginDialog::exec() {
    // The first-admin dialog runs before this one is shown. Closing it without an account returns
    // Rejected and this dialog never opens; on success the user name is preset to admin and the
    // cursor goes to the empty password field. Clearing the flag lets a second exec go straight to
    // login.
    if (m_needs_first_admin) {
        FirstAdminDialog first(this);
        if (first.exec() != QDialog::Accepted) return QDialog::Rejected;
        m_needs_first_admin = false;
        m_user->setText(QStringLiteral("admin"));
        m_password->clear();
        m_password->setFocus();
    }
    return QDialog::exec();
}

void LoginDialog::do_login() {
    try {
        // Built here even for a local login, so reading m_ip, m_port and m_key below never meets a
        // null pointer; remote tells attempt_login which kind of login this is.
        ensure_remote_fields();
        LoginInput input;
        input.username = m_user->text();
        input.password = m_password->text();
        input.remote = m_remote->isChecked();
        input.master_ip = m_ip->text();
        input.master_port = m_port->text();
        input.sync_key = m_key->text();
        // The button is disabled while attempt_login runs and enabled again after it returns, or
        // in the catch block if it throws.
        m_login->setEnabled(false);
        const LoginOutcome outcome = attempt_login(input);
        m_login->setEnabled(true);
        if (!outcome.ok) {
            // A failed login shows the outcome's message and leaves the dialog open with the
            // entries as typed.
            prompts().show(this, outcome.message);
            return;
        }
        // The results are copied into the public fields before accept, so a caller reading them
        // after exec returns Accepted sees this login.
        username = outcome.username;
        user_role = outcome.role;
        user_enabled_modules = outcome.enabled_modules;
        user_id = outcome.user_id;
        // Called on every successful login with the box's state and the password as typed.
        save_remembered_login(m_remember->isChecked(), username, m_password->text());
        accept();
    } catch (const std::exception& e) {
        m_login->setEnabled(true);
        prompts().critical(this, QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}
