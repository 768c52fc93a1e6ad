/*
 * Builds the sync page as a scrolling column of cards (secret and token, host server with QR code,
 * whole-database copy, master link for sub-accounts, start-up settings) and draws the state of a
 * SyncControl that it borrows from the AppContext or owns itself. Server and master state are
 * redrawn by show_server_state and show_master_state, which run on the control's and MasterLink's
 * signals, on refresh and after each button action. The database copy runs on its own QThread:
 * progress reaches the GUI thread through queued calls, and the result is read in the thread's
 * finished handler. Settings toggles that fail to apply are put back without firing again.
 */
#include "sync/sync_page.h"

#include "core/config_store.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "core/paths.h"
#include "platform/background_running.h"
#include "platform/firewall.h"
#include "sync/database_download.h"
#include "sync/sync_control.h"
#include "sync/sync_page_logic.h"
#include "sync/sync_protocol.h"
#include "ui/app_context.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace {
// Default port for the host and client fields, and the fallback for the stored master port; when
// the server starts on another port, toggle_sync_server writes that port back into the host field.
const QString DEFAULT_PORT = QStringLiteral("8888");

// Changing only the object name does not re-evaluate style-sheet selectors that match on it;
// unpolish followed by polish makes Qt reapply the style, so the button colour follows the running
// or connected state.
void set_style_name(QPushButton* button, const QString& style) {
    button->setObjectName(style);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// Every field gets an object name so that style sheets and lookups by name can find it; an empty
// placeholder shows nothing.
QLineEdit* line_edit(const QString& text, const QString& placeholder, const QString& name,
                     QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    return edit;
}

// A card with its title on top.
QFrame* card_frame(QWidget* parent, const QString& title, QVBoxLayout** layout) {
    // The leading :: calls the global two-argument card_frame, not this overload, which would call
    // itself. The global version fills *layout, which the title line then uses; an empty title
    // adds no heading, as for the instructions card.
    QFrame* frame = ::card_frame(parent, layout);
    if (!title.isEmpty())
        (*layout)->addWidget(text_label(title, QStringLiteral("sectionTitle"), frame));
    return frame;
}

// The new row is owned by LAYOUT once added, so callers never delete it.
QHBoxLayout* row_of(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    layout->addLayout(row);
    return row;
}

// Maps the tone names used by set_status to a text colour. Any other name, including the empty
// QString that idle states pass, falls through to the last colour.
QString tone_color(const QString& tone) {
    if (tone == QLatin1String("good")) return QStringLiteral("#16a34a");
    if (tone == QLatin1String("warn")) return QStringLiteral("#d97706");
    if (tone == QLatin1String("bad")) return QStringLiteral("#dc2626");
    return QStringLiteral("#64748b");
}

// Turns MasterLink::Tone into the names tone_color knows; an enumerator not listed gives an empty
// name and therefore the neutral colour.
QString tone_of(MasterLink::Tone tone) {
    switch (tone) {
        case MasterLink::Tone::Good:
            return QStringLiteral("good");
        case MasterLink::Tone::Warning:
            return QStringLiteral("warn");
        case MasterLink::Tone::Bad:
            return QStringLiteral("bad");
        default:
            return QString();
    }
}

// Read afresh on every call rather than kept in a member, so the panel, QR code and copy button
// each show whatever get_sync_secret returns at that moment.
QString current_secret() {
    return get_sync_secret();
}
}  // namespace

SyncPage::SyncPage(QWidget* parent, AppContext* context)
    : QWidget(parent), m_context(context), m_control(context ? context->sync_control() : nullptr) {
    setObjectName(QStringLiteral("syncPage"));
    // With no context, or a context without a control, the page makes its own SyncControl for the
    // current user and owns it through m_own_control; from here on m_control is never null, and
    // the rest of the page uses only m_control.
    if (!m_control) {
        m_own_control = std::make_unique<SyncControl>(CURRENT_USER.get());
        m_control = m_own_control.get();
    }
    // A page built without a context counts as admin, so it gets no master card.
    m_is_admin = !context || context->session().is_admin();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("pageHeader"));
    header->setStyleSheet(QStringLiteral("#pageHeader { background: white; }"));
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(24, 16, 24, 16);
    header_layout->addWidget(text_label(QStringLiteral("局域网数据同步"), QStringLiteral("pageTitle"), header));
    header_layout->addWidget(text_label(QStringLiteral("同一局域网内多台电脑之间同步数据库"),
                                        QStringLiteral("hintText"), header));
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column_widget = new QWidget(scroll);
    auto* column = new QVBoxLayout(column_widget);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);

    QVBoxLayout* layout = nullptr;
    QFrame* instructions = card_frame(column_widget, QString(), &layout);
    layout->addWidget(text_label(
        QStringLiteral("使用方法：\n1. 在数据完整的电脑上选择【主机模式】，点击【启动服务】\n"
                       "2. 在需要同步的电脑上选择【客户端模式】，输入主机IP和端口\n"
                       "3. 点击【开始同步】，将自动下载主机数据库并覆盖本地数据\n"
                       "4. 同步完成后需重启程序生效。两台电脑必须在同一局域网内。"),
        QStringLiteral("hintText"), instructions));
    column->addWidget(instructions);
    column->addWidget(build_secret_card());
    column->addWidget(build_host_card());
    column->addWidget(build_client_card());
    // Only non-admins get the master card. For admins m_master_button and m_master_status stay
    // null, which is why show_master_state and the status_changed handler test them before use.
    if (!m_is_admin) column->addWidget(build_master_card());
    column->addWidget(build_settings_card());
    column->addStretch();
    scroll->setWidget(column_widget);
    outer->addWidget(scroll);

    // Each connection uses this page as its context object, so Qt drops it when the page is
    // destroyed and the handlers never run on a deleted page.
    connect(m_control, &SyncControl::server_changed, this, [this] { show_server_state(); });
    connect(&m_control->link(), &MasterLink::status_changed, this,
            [this](const QString& text, MasterLink::Tone tone) {
                if (m_master_status) set_status(m_master_status, text, tone_of(tone));
            });
    connect(&m_control->link(), &MasterLink::connection_changed, this,
            [this] { show_master_state(); });
    // The first draw has to wait until every card exists, because show_server_state writes to the
    // host card's widgets and the QR label.
    show_server_state();
    show_master_state();
}

SyncPage::~SyncPage() = default;

QWidget* SyncPage::build_secret_card() {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card_frame(this, QStringLiteral("同步密钥配置"), &layout);
    layout->addWidget(text_label(QStringLiteral("手机端和其他电脑客户端需填入相同的同步密钥才能连接。"),
                                 QStringLiteral("hintText"), frame));
    QHBoxLayout* row = row_of(layout);
    // The secret field is editable but takes effect only through _save_sync_secret; the token
    // field beside it is read-only and is refreshed from the saved key.
    m_secret = line_edit(current_secret(), QStringLiteral("请输入同步密钥"),
                         QStringLiteral("secretEdit"), frame);
    row->addWidget(m_secret, 1);
    auto* copy = page_button(QStringLiteral("复制密钥"), QStringLiteral("copySecretButton"), frame);
    auto* save = page_button(QStringLiteral("保存密钥"), QStringLiteral("saveSecretButton"), frame);
    row->addWidget(copy);
    row->addWidget(save);
    connect(copy, &QPushButton::clicked, this, &SyncPage::_copy_sync_secret);
    connect(save, &QPushButton::clicked, this, &SyncPage::_save_sync_secret);
    QHBoxLayout* token_row = row_of(layout);
    token_row->addWidget(new QLabel(QStringLiteral("当前Token（自动生成）："), frame));
    m_token = line_edit(get_sync_token(), QString(), QStringLiteral("tokenEdit"), frame);
    m_token->setReadOnly(true);
    token_row->addWidget(m_token, 1);
    auto* copy_token =
        page_button(QStringLiteral("复制Token"), QStringLiteral("copyTokenButton"), frame);
    token_row->addWidget(copy_token);
    connect(copy_token, &QPushButton::clicked, this, &SyncPage::_copy_sync_token);
    return frame;
}

QWidget* SyncPage::build_host_card() {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card_frame(this, QStringLiteral("主机模式（提供数据）"), &layout);
    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    layout->addLayout(body);
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    body->addLayout(left, 1);

    auto* ip = text_label(QStringLiteral("本机IP：") + get_all_local_ips().join(QStringLiteral("、")),
                          QStringLiteral("hostIpLabel"), frame);
    left->addWidget(ip);
    auto* port_row = new QHBoxLayout;
    port_row->addWidget(new QLabel(QStringLiteral("端口号："), frame));
    m_host_port = line_edit(DEFAULT_PORT, QString(), QStringLiteral("hostPortEdit"), frame);
    m_host_port->setMaximumWidth(120);
    port_row->addWidget(m_host_port);
    port_row->addStretch();
    left->addLayout(port_row);
    m_allow_external = new QCheckBox(
        QStringLiteral("允许外部设备访问（开启后局域网其他设备可连接，关闭后仅本机可访问）"), frame);
    m_allow_external->setObjectName(QStringLiteral("allowExternalCheck"));
    // A missing setting counts as checked; only the exact stored text "0" leaves the box
    // unchecked, so a value such as "false" still reads as allowed.
    m_allow_external->setChecked(
        get_sys_config(QStringLiteral("sync_allow_external")).value_or(QStringLiteral("1")) !=
        QStringLiteral("0"));
    left->addWidget(m_allow_external);
    auto* buttons = new QHBoxLayout;
    m_server_button = page_button(QStringLiteral("启动服务"), QStringLiteral("serverButton"), frame);
    auto* diagnose = page_button(QStringLiteral("诊断网络"), QStringLiteral("diagnoseButton"), frame);
    buttons->addWidget(m_server_button);
    buttons->addWidget(diagnose);
    buttons->addStretch();
    left->addLayout(buttons);
    connect(m_server_button, &QPushButton::clicked, this, &SyncPage::toggle_sync_server);
    connect(diagnose, &QPushButton::clicked, this, &SyncPage::_diagnose_network);
    // Left empty here; show_server_state fills it with the local IPs, port and secret.
    m_panel = text_label(QString(), QStringLiteral("connectionPanel"), frame);
    m_panel->setStyleSheet(
        QStringLiteral("#connectionPanel { background: #f1f5f9; border-radius: 6px; padding: 10px; "
                       "color: #334155; }"));
    m_panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(m_panel);
    // This exact starting text is compared in show_server_state to tell a server that has never
    // run from one that was stopped.
    m_server_status = text_label(QStringLiteral("服务未启动"), QStringLiteral("serverStatus"), frame);
    left->addWidget(m_server_status);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    body->addLayout(right);
    auto* qr_head = new QHBoxLayout;
    qr_head->addWidget(text_label(QStringLiteral("扫码连接"), QStringLiteral("sectionTitle"), frame));
    auto* refresh = page_button(QStringLiteral("刷新二维码"), QStringLiteral("refreshQrButton"), frame);
    qr_head->addWidget(refresh);
    right->addLayout(qr_head);
    connect(refresh, &QPushButton::clicked, this, &SyncPage::_refresh_sync_qrcode);
    m_qr = new QLabel(frame);
    m_qr->setObjectName(QStringLiteral("qrLabel"));
    m_qr->setFixedSize(160, 160);
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setStyleSheet(QStringLiteral("#qrLabel { border: 1px dashed #cbd5e1; background: white; }"));
    right->addWidget(m_qr, 0, Qt::AlignHCenter);
    m_qr_text = text_label(QStringLiteral("连接地址：--"), QStringLiteral("qrAddressLabel"), frame);
    m_qr_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(m_qr_text);
    right->addWidget(text_label(QStringLiteral("手机扫码连接同步服务器\n（需与本机在同一局域网）"),
                                QStringLiteral("hintText"), frame));
    right->addStretch();
    return frame;
}

QWidget* SyncPage::build_client_card() {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card_frame(this, QStringLiteral("客户端模式（接收数据）"), &layout);
    QHBoxLayout* row = row_of(layout);
    row->addWidget(new QLabel(QStringLiteral("主机IP："), frame));
    m_client_ip = line_edit(QString(), QStringLiteral("例如：192.168.1.100"), QStringLiteral("clientIpEdit"), frame);
    row->addWidget(m_client_ip, 1);
    row->addWidget(new QLabel(QStringLiteral("端口号："), frame));
    m_client_port = line_edit(DEFAULT_PORT, QString(), QStringLiteral("clientPortEdit"), frame);
    m_client_port->setMaximumWidth(100);
    row->addWidget(m_client_port);
    m_client_button = page_button(QStringLiteral("开始同步"), QStringLiteral("clientSyncButton"), frame);
    row->addWidget(m_client_button);
    connect(m_client_button, &QPushButton::clicked, this, &SyncPage::do_client_sync);
    m_client_status = text_label(QStringLiteral("等待同步"), QStringLiteral("clientStatus"), frame);
    layout->addWidget(m_client_status);
    return frame;
}

QWidget* SyncPage::build_master_card() {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card_frame(this, QStringLiteral("子账号实时同步（连接主账号）"), &layout);
    layout->addWidget(text_label(
        QStringLiteral("连接主账号后，将自动同步主账号数据，本地新增数据即时上传主账号。疑似重复数据需主账号审核。"),
        QStringLiteral("hintText"), frame));
    QHBoxLayout* row = row_of(layout);
    row->addWidget(new QLabel(QStringLiteral("主账号IP："), frame));
    // The master address and port come from stored config, so a sub-account reopens the page with
    // its last master filled in.
    m_master_ip = line_edit(get_sys_config(QStringLiteral("master_ip")).value_or(QString()),
                            QStringLiteral("如 192.168.1.100"), QStringLiteral("masterIpEdit"), frame);
    row->addWidget(m_master_ip, 1);
    row->addWidget(new QLabel(QStringLiteral("主账号端口："), frame));
    m_master_port = line_edit(get_sys_config(QStringLiteral("master_port")).value_or(DEFAULT_PORT),
                              QString(), QStringLiteral("masterPortEdit"), frame);
    m_master_port->setMaximumWidth(100);
    row->addWidget(m_master_port);
    m_master_button = page_button(QStringLiteral("连接主账号"), QStringLiteral("masterConnectButton"), frame);
    auto* now = page_button(QStringLiteral("立即同步"), QStringLiteral("manualSyncButton"), frame);
    row->addWidget(m_master_button);
    row->addWidget(now);
    connect(m_master_button, &QPushButton::clicked, this, &SyncPage::toggle_master_connection);
    connect(now, &QPushButton::clicked, this, &SyncPage::manual_sync_from_master);
    m_master_status = text_label(QStringLiteral("未连接"), QStringLiteral("masterStatus"), frame);
    layout->addWidget(m_master_status);
    return frame;
}

QWidget* SyncPage::build_settings_card() {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card_frame(this, QStringLiteral("系统设置"), &layout);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    layout->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("开机自启动："), frame), 0, 0);
    auto* autostart = new QCheckBox(QStringLiteral("开机时自动启动禾邻通"), frame);
    autostart->setObjectName(QStringLiteral("autostartCheck"));
    autostart->setChecked(start_with_system_enabled());
    grid->addWidget(autostart, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("后台静默运行："), frame), 1, 0);
    auto* silent = new QCheckBox(QStringLiteral("关闭窗口时最小化到托盘，后台继续运行"), frame);
    silent->setObjectName(QStringLiteral("silentCheck"));
    silent->setChecked(silent_mode_enabled());
    grid->addWidget(silent, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(text_label(
        QStringLiteral("提示：开启后台静默运行后，关闭主窗口程序不会退出，会在系统托盘继续运行；右键托盘图标可退出程序。"),
        QStringLiteral("hintText"), frame));
    // On failure the message is shown and the box is set back. The QSignalBlocker keeps that reset
    // from emitting toggled again, which would otherwise call set_start_with_system with the old
    // value.
    connect(autostart, &QCheckBox::toggled, this, [this, autostart](bool on) {
        const OpResult done = set_start_with_system(on, CURRENT_USER.get());
        if (done.ok) return;
        prompts().information(this, QStringLiteral("提示"), done.message);
        const QSignalBlocker block(autostart);
        autostart->setChecked(!on);
    });
    // Same undo pattern as the autostart box, but reported as a warning.
    connect(silent, &QCheckBox::toggled, this, [this, silent](bool on) {
        const OpResult done = set_silent_mode(on, CURRENT_USER.get());
        if (done.ok) return;
        prompts().warning(this, QStringLiteral("提示"), done.message);
        const QSignalBlocker block(silent);
        silent->setChecked(!on);
    });
    return frame;
}

// The colour goes into the label's own style sheet, replacing any earlier colour on that label.
void SyncPage::set_status(QLabel* label, const QString& text, const QString& tone) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(tone_color(tone)));
}

// Called when the page is shown again. It overwrites any unsaved edit in the secret field with the
// stored key.
void SyncPage::refresh() {
    m_secret->setText(current_secret());
    m_token->setText(get_sync_token());
    show_server_state();
    show_master_state();
}

// The port line reads the live port only while the server runs; otherwise it shows the default
// with a note that a free port is picked at start.
void SyncPage::show_server_state() {
    const bool running = m_control->server_running();
    const QString secret = current_secret();
    const QStringList ips = get_all_local_ips();
    m_server_button->setText(running ? QStringLiteral("停止服务") : QStringLiteral("启动服务"));
    set_style_name(m_server_button, running ? QStringLiteral("btnDanger") : QStringLiteral("btnSuccess"));
    const QString port = running ? QString::number(m_control->server().port())
                                 : QStringLiteral("8888（启动时自动检测可用端口）");
    m_panel->setText(QStringLiteral("📡 局域网IP：%1\n🔌 端口：%2\n🔑 同步密钥：%3\n"
                                    "💡 手机端/客户端请使用上述IP和端口连接，并填入相同的同步密钥")
                         .arg(ips.isEmpty() ? QStringLiteral("未知") : ips.join(QStringLiteral("、")),
                              port, secret));
    if (running) {
        const QString host = m_control->server().host();
        set_status(m_server_status,
                   QStringLiteral("✅ 服务运行中 | 绑定%1%2 | 端口%3")
                       .arg(host,
                            host == QStringLiteral("127.0.0.1") ? QStringLiteral("（仅本机）")
                                                                 : QStringLiteral("（外部可访问）"))
                       .arg(m_control->server().port()),
                   QStringLiteral("good"));
    } else {
        // The label says "服务未启动" until the first stop. After that, including when a server_changed
        // signal replaces the running text, it says "服务已停止".
        set_status(m_server_status,
                   m_server_status->text() == QStringLiteral("服务未启动") ? QStringLiteral("服务未启动")
                                                                         : QStringLiteral("服务已停止"),
                   QString());
    }
    // The QR code is rebuilt on every state change, so it is cleared as soon as the server stops.
    _refresh_sync_qrcode();
}

void SyncPage::show_master_state() {
    // Admin pages have no master card, so there is nothing to update.
    if (!m_master_button) return;
    const bool connected = m_control->link().connected();
    m_master_button->setText(connected ? QStringLiteral("断开连接") : QStringLiteral("连接主账号"));
    set_style_name(m_master_button, connected ? QStringLiteral("btnDanger") : QStringLiteral("btnSuccess"));
}

void SyncPage::_copy_sync_secret() {
    QApplication::clipboard()->setText(current_secret());
    prompts().information(this, QStringLiteral("提示"), QStringLiteral("同步密钥已复制到剪贴板"));
}

void SyncPage::_copy_sync_token() {
    QApplication::clipboard()->setText(get_sync_token());
    prompts().information(this, QStringLiteral("提示"), QStringLiteral("Token已复制到剪贴板"));
}

void SyncPage::_save_sync_secret() {
    // The key is trimmed before it is checked, so "  abc " becomes "abc", and at 3 characters it
    // is rejected by the length rule below.
    const QString key = m_secret->text().trimmed();
    if (key.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("同步密钥不能为空"));
        return;
    }
    if (key.size() < 4) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("同步密钥至少4个字符"));
        return;
    }
    // Nothing on the page changes unless the write succeeds, so a failed save leaves the old token
    // and panel in place.
    if (!set_config(QStringLiteral("sync_secret"), key)) {
        prompts().critical(this, QStringLiteral("失败"), QStringLiteral("保存失败：无法写入数据库"));
        return;
    }
    // The cached value is dropped so that later reads through current_secret return the new key
    // and not the old one.
    invalidate_config_cache(QStringLiteral("sync_secret"));
    m_secret->setText(key);
    // The token is computed from the saved key here rather than read back from config.
    m_token->setText(sync_token_for(key));
    // The panel and QR code both embed the secret, so they are redrawn with the new key.
    show_server_state();
    prompts().information(this, QStringLiteral("提示"),
                          QStringLiteral("同步密钥已保存为：%1\n\n请确保手机端和其他客户端使用相同的密钥。")
                              .arg(key));
}

void SyncPage::_refresh_sync_qrcode() {
    // With no server running the label shows a hint instead of a code, and the address line goes
    // back to "--".
    if (!m_control->server_running()) {
        m_qr->setPixmap(QPixmap());
        m_qr->setText(QStringLiteral("请先启动\n同步服务器"));
        m_qr->setStyleSheet(QStringLiteral("#qrLabel { border: 1px dashed #cbd5e1; background: white; color: #94a3b8; }"));
        m_qr_text->setText(QStringLiteral("连接地址：--"));
        return;
    }
    // The code carries a single address from get_local_ip, while the panel lists every local IP.
    const QString ip = get_local_ip();
    const QString port = QString::number(m_control->server().port());
    const QString secret = current_secret();
    const QImage image = sync_qr_image(sync_connection_code(ip, port, secret));
    // When encoding fails, the error text shows in the QR label and the address line keeps its
    // previous text.
    if (image.isNull()) {
        m_qr->setPixmap(QPixmap());
        m_qr->setText(QStringLiteral("二维码生成\n失败"));
        m_qr->setStyleSheet(QStringLiteral("#qrLabel { border: 1px dashed #cbd5e1; background: white; color: #dc2626; }"));
        return;
    }
    m_qr->setText(QString());
    // Scaled to 150 pixels inside the fixed 160-pixel label, keeping the aspect ratio, so the code
    // fits with a margin.
    m_qr->setPixmap(QPixmap::fromImage(image.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_qr_text->setText(QStringLiteral("IP地址：%1\n端口：%2\n同步密钥：%3\n（手机APP扫码自动填充，或手动输入以上信息）")
                           .arg(ip, port, secret));
}

void SyncPage::_diagnose_network() {
    DiagnosisInputs in;
    in.local_ips = get_all_local_ips();
    in.port_text = m_host_port->text();
    const bool running = m_control->server_running();
    const int own_port = running ? m_control->server().port() : 0;
    // The running server's own port counts as available without a probe, because this server holds
    // it. Example: running on 8888 with "8888" in the field gives true. When stopped, own_port is
    // 0, so every real port is checked with check_port_available.
    in.port_available = [own_port](int port) { return port == own_port || check_port_available(port); };
    in.firewall_managed = firewall_rule_needed();
    in.firewall_open = [](int port) -> std::optional<bool> { return firewall_rule_exists(port); };
    in.server_flag = running;
    // Both server flags come from the single server_running() value read above.
    in.server_thread_alive = running;
    const QString secret = current_secret();
    // An empty secret is left unset rather than passed as an empty string.
    if (!secret.isEmpty()) in.secret = secret;
    const QString report = diagnosis_report(diagnose_network(in));

    // A modal dialog on the stack: exec blocks until Close, and the dialog deletes its child
    // widgets when it goes out of scope.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("diagnosisDialog"));
    dialog.setWindowTitle(QStringLiteral("网络诊断结果"));
    dialog.setMinimumSize(520, 420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(report, &dialog);
    text->setObjectName(QStringLiteral("diagnosisText"));
    text->setReadOnly(true);
    layout->addWidget(text);
    auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog.exec();
}

void SyncPage::toggle_sync_server() {
    // When stopping, the status is set to "服务已停止" before the redraw, which keeps that text.
    if (m_control->server_running()) {
        m_control->stop_server();
        set_status(m_server_status, QStringLiteral("服务已停止"), QString());
        show_server_state();
        return;
    }
    const SyncLaunch launch =
        m_control->start_server(m_host_port->text(), m_allow_external->isChecked());
    // A failure titled "提示" is shown as a warning; every other title is shown as critical.
    if (!launch.ok) {
        if (launch.error_title == QStringLiteral("提示"))
            prompts().warning(this, launch.error_title, launch.error_message);
        else
            prompts().critical(this, launch.error_title, launch.error_message);
        return;
    }
    // A non-empty switch message means the server took a different port. That port goes into the
    // host field so that the field, the panel and the next start agree.
    if (!launch.switch_message.isEmpty()) {
        prompts().information(this, QStringLiteral("端口切换"), launch.switch_message);
        m_host_port->setText(QString::number(launch.port));
    }
    show_server_state();
}

void SyncPage::do_client_sync() {
    const QString ip = m_client_ip->text().trimmed();
    if (ip.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入主机IP"));
        return;
    }
    bool numeric = false;
    // The port must parse as an integer after trimming: " 8888 " passes, "88a" does not.
    const int port = m_client_port->text().trimmed().toInt(&numeric);
    if (!numeric) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("端口号必须是数字"));
        return;
    }
    if (!prompts().question(
            this, QStringLiteral("确认同步"),
            QStringLiteral("即将从 %1:%2 下载数据库并覆盖本地数据\n\n注意：\n1. 本地现有数据将被覆盖\n"
                           "2. 同步前会自动备份当前数据库\n3. 同步完成后需重启程序生效\n\n是否继续？")
                .arg(ip)
                .arg(port)))
        return;
    // The button stays disabled until the worker finishes, so a second copy cannot start while one
    // is running.
    m_client_button->setEnabled(false);
    set_status(m_client_status, QStringLiteral("正在连接主机..."), QStringLiteral("warn"));
    // Token and database name are read on the GUI thread and captured by value, so the worker does
    // not read config itself.
    const QString token = get_sync_token();
    const QString live = DB_NAME();
    // The result is shared by the worker lambda and the finished handler. The worker writes it,
    // and finished is emitted only after the worker function returns, so the handler reads a
    // complete result.
    auto result = std::make_shared<DatabaseDownload>();
    // The progress callback runs on the worker thread; each message is queued to the label's
    // thread, and the QPointer check skips the update if the label was destroyed in between.
    QPointer<QLabel> status = m_client_status;
    QThread* thread = QThread::create([=] {
        *result = download_master_database(ip, port, token, live, [status](const QString& text) {
            QMetaObject::invokeMethod(
                status.data(), [status, text] { if (status) status->setText(text); },
                Qt::QueuedConnection);
        });
    });
    // With this page as context, the handler runs on the GUI thread; deleteLater frees the QThread
    // once control returns to the event loop.
    connect(thread, &QThread::finished, this, [this, thread, result, ip, port] {
        thread->deleteLater();
        m_client_button->setEnabled(true);
        if (result->ok) {
            set_status(m_client_status,
                       QStringLiteral("同步成功！已下载 %1 字节，请重启程序生效").arg(result->bytes),
                       QStringLiteral("good"));
            prompts().information(
                this, QStringLiteral("同步成功"),
                QStringLiteral("数据库同步成功！\n\n已从 %1:%2 下载数据\n文件大小：%3 字节\n旧数据库已备份\n\n"
                               "请关闭并重新启动程序以加载新数据。")
                    .arg(ip)
                    .arg(port)
                    .arg(result->bytes));
            return;
        }
        set_status(m_client_status, QStringLiteral("同步失败：") + result->error, QStringLiteral("bad"));
        prompts().critical(
            this, QStringLiteral("同步失败"),
            QStringLiteral("无法连接到主机 %1:%2\n\n错误：%3\n\n请检查：\n1. 主机是否已启动同步服务\n"
                           "2. IP地址和端口是否正确\n3. 两台电脑是否在同一局域网\n4. 防火墙是否阻止了连接")
                .arg(ip)
                .arg(port)
                .arg(result->error));
    });
    // The thread starts only after the finished handler is connected, so its end cannot be missed.
    thread->start();
}

void SyncPage::toggle_master_connection() {
    MasterLink& link = m_control->link();
    // Disconnecting needs no input; the field checks below apply only when connecting.
    if (link.connected()) {
        link.disconnect_master();
        set_status(m_master_status, QStringLiteral("已断开"), QString());
        show_master_state();
        return;
    }
    const QString ip = m_master_ip->text().trimmed();
    if (ip.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入主账号IP"));
        return;
    }
    bool numeric = false;
    const int port = m_master_port->text().trimmed().toInt(&numeric);
    if (!numeric) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("端口号必须是数字"));
        return;
    }
    // On success or failure the button is redrawn; the status text comes from the link's
    // status_changed signal, not from this method.
    const OpResult connected = link.connect_to(ip, port, false);
    if (!connected.ok)
        prompts().critical(this, QStringLiteral("连接失败"),
                           QStringLiteral("无法连接主账号 %1:%2\n错误：%3").arg(ip).arg(port).arg(connected.message));
    show_master_state();
}

void SyncPage::manual_sync_from_master() {
    // Without a connection nothing is sent, and only a prompt is shown.
    if (!m_control->link().connected()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先连接主账号"));
        return;
    }
    // The control runs the sync and returns its outcome, whose message is shown as success or
    // failure.
    const OpResult done = m_control->manual_sync_from_master();
    if (done.ok)
        prompts().information(this, QStringLiteral("成功"), done.message);
    else
        prompts().critical(this, QStringLiteral("失败"), done.message);
}
