/*
 * Builds a scrolling page of cards: the system name, version and developer; buttons for the two
 * legal texts and the update check; the mobile app's download address; and one block per version
 * history entry. Legal texts open in a modal read-only dialog. The update check runs the fetch on
 * a detached thread and polls an atomic flag from a window-thread timer every 50 ms. Once the
 * fetch is done or the time limit passes, it emits update_check_finished with the fetched document
 * or an empty one. _show_update_result then judges that document against SYS_VERSION and offers
 * the download.
 */
#include "utilities/about_page.h"

#include "core/config_store.h"
#include "core/database.h"
#include "core/sqlite_db.h"
#include "core/version.h"
#include "platform/open_with_desktop.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"
#include "utilities/version_history.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <thread>

namespace {
const QString USER_AGREEMENT = QStringLiteral(
    "禾邻通用户协议\n\n"
    "1. 本软件供村（社区）委员会办公使用，数据全部保存在本机数据库中。\n"
    "2. 使用者应妥善保管管理员账号和密码，子账号权限由管理员分配。\n"
    "3. 使用者应依法收集、使用居民信息，不得将数据用于办公以外的用途。\n"
    "4. 请定期备份数据库；因设备故障、误操作等造成的数据损失，请通过备份恢复。\n"
    "5. 局域网同步仅在本单位内部网络中使用，请勿将同步端口暴露到互联网。");
const QString PRIVACY_POLICY = QStringLiteral(
    "禾邻通隐私政策\n\n"
    "1. 本软件不会将您的任何数据上传到开发单位或第三方服务器。\n"
    "2. 居民信息、台账数据、操作日志均保存在本机的数据文件夹中。\n"
    "3. 局域网同步只在您开启同步服务后，在本单位电脑和手机之间传输数据。\n"
    "4. 检查更新时只向更新服务器请求版本信息文件，请求中只包含软件版本号。\n"
    "5. 知禾助手完全离线运行，提问内容不会离开本机。");

// Colours an item's tag badge; any tag other than the three known ones gets grey.
QString badge_colour(const QString& tag) {
    if (tag == QStringLiteral("新增")) return QStringLiteral("#409eff");
    if (tag == QStringLiteral("优化")) return QStringLiteral("#67c23a");
    if (tag == QStringLiteral("修复")) return QStringLiteral("#e6a23c");
    return QStringLiteral("#909399");
}

// One version block: a header row with the version and its date, the description, then one
// badge-and-text row per item.
QFrame* history_block(const VersionEntry& entry, const QString& date, QWidget* parent) {
    auto* block = new QFrame(parent);
    // The object name scopes the style sheet to this frame. QLabel is itself a QFrame, so a plain
    // QFrame selector would also give every label inside a border and background.
    block->setObjectName(QStringLiteral("versionBlock"));
    block->setStyleSheet(
        QStringLiteral("QFrame#versionBlock { border: none; border-left: 3px solid #409eff; "
                       "background: #f8fafc; border-radius: 4px; }"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* version =
        text_label(QStringLiteral("V") + entry.version, QStringLiteral("sectionTitle"), block);
    version->setWordWrap(false);
    head->addWidget(version);
    head->addWidget(text_label(date, QStringLiteral("hintText"), block));
    head->addStretch();
    layout->addLayout(head);
    layout->addWidget(new QLabel(entry.description, block));
    for (const VersionItem& item : entry.items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* badge = new QLabel(item.tag, block);
        badge->setObjectName(QStringLiteral("versionTag"));
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; "
                                            "border-radius: 3px; padding: 1px 6px; "
                                            "font-size: 12px; }")
                                 .arg(badge_colour(item.tag)));
        row->addWidget(badge);
        auto* text = new QLabel(item.text, block);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    return block;
}

// A stored name that is missing, empty or only spaces falls back to the built-in default name.
QString system_name() {
    const QString name =
        get_config(QStringLiteral("sys_name"), QStringLiteral("禾邻通")).value_or(QString());
    return name.trimmed().isEmpty() ? QStringLiteral("禾邻通") : name;
}

// What the worker thread hands back; read by the window thread once `done` is set.
struct UpdateFetch {
    // The worker writes document before storing done with release order, and the poll loads done
    // with acquire order, so the document is complete whenever done reads true.
    std::atomic_bool done{false};
    UpdateDocument document;
};
}  // namespace

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    // Registers the type with Qt's meta-type system so update_check_finished can carry it,
    // including through queued connections.
    qRegisterMetaType<UpdateDocument>();
    setObjectName(QStringLiteral("aboutPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    scroll->setWidget(content);

    auto* title_bar = new QFrame(content);
    title_bar->setObjectName(QStringLiteral("aboutTitleBar"));
    title_bar->setStyleSheet(
        QStringLiteral("QFrame#aboutTitleBar { background: white; border-radius: 8px; }"));
    auto* title_layout = new QVBoxLayout(title_bar);
    title_layout->setContentsMargins(24, 14, 24, 14);
    title_layout->addWidget(
        text_label(QStringLiteral("关于软件"), QStringLiteral("pageTitle"), title_bar));
    title_layout->addWidget(
        text_label(QStringLiteral("软件信息与开发单位"), QStringLiteral("hintText"), title_bar));
    layout->addWidget(title_bar);

    QVBoxLayout* info_layout = nullptr;
    layout->addWidget(card_frame(content, &info_layout));
    // card_frame hands back the card's layout; the widget that layout is set on is the card, used
    // as parent for the labels.
    QWidget* info = info_layout->parentWidget();
    for (const QString& line :
         {QStringLiteral("软件名称：") + system_name(), QStringLiteral("软件版本：V") + SYS_VERSION,
          QStringLiteral("开发单位：") + DEVELOPER})
        info_layout->addWidget(new QLabel(line, info));
    info_layout->addWidget(text_label(
        QStringLiteral("专为社区/村委会基层工作设计，支持离线办公、数据本地存储、Excel/CSV批量"
                       "导入导出、重复数据自动去重。"),
        QStringLiteral("hintText"), info));

    auto* agreement =
        page_button(QStringLiteral("查看用户协议"), QStringLiteral("btnDefault"), content);
    auto* privacy =
        page_button(QStringLiteral("查看隐私政策"), QStringLiteral("btnDefault"), content);
    check_button = page_button(QStringLiteral("检查更新"), QStringLiteral("btnInfo"), content);
    check_button->setObjectName(QStringLiteral("btnCheckUpdate"));
    layout->addWidget(card(content, QString(), QString(), {agreement, privacy, check_button}));
    connect(agreement, &QPushButton::clicked, this,
            [this] { show_legal_text(QStringLiteral("用户协议"), USER_AGREEMENT); });
    connect(privacy, &QPushButton::clicked, this,
            [this] { show_legal_text(QStringLiteral("隐私政策"), PRIVACY_POLICY); });
    connect(check_button, &QPushButton::clicked, this, &AboutPage::check_for_update);
    connect(this, &AboutPage::update_check_finished, this, &AboutPage::_show_update_result);

    auto* copy = page_button(QStringLiteral("复制下载地址"), QStringLiteral("btnDefault"), content);
    auto* download = page_button(QStringLiteral("下载APP"), QStringLiteral("btnSuccess"), content);
    const QString url = app_download_url();
    layout->addWidget(card(content, QStringLiteral("移动端下载"),
                           QStringLiteral("App版本：V") + APP_VERSION +
                               QStringLiteral("\n下载地址：") +
                               (url.isEmpty() ? QStringLiteral("未设置") : url),
                           {copy, download}));
    connect(copy, &QPushButton::clicked, this, &AboutPage::copy_download_url);
    connect(download, &QPushButton::clicked, this, &AboutPage::open_download_url);

    QVBoxLayout* history_layout = nullptr;
    layout->addWidget(card_frame(content, &history_layout));
    QWidget* history = history_layout->parentWidget();
    history_layout->addWidget(
        text_label(QStringLiteral("更新日志"), QStringLiteral("sectionTitle"), history));
    // The connection only decides where dates come from, so a failed open is not reported to the
    // user.
    std::unique_ptr<SqliteConnection> conn;
    try {
        conn = open_db();
    } catch (const DbError&) {
        // Without the database the dates come from the release table or the default.
    }
    for (const VersionEntry& entry : version_history_newest_first()) {
        // With the database, each date comes from version_display_date. Without it, the date comes
        // from the release table, or a fixed default when the table has no date for that version.
        const QString date = conn ? version_display_date(*conn, entry.version)
                                  : (version_release_date(entry.version).isEmpty()
                                         ? QStringLiteral("2026-08-01")
                                         : version_release_date(entry.version));
        history_layout->addWidget(history_block(entry, date, history));
    }
    layout->addStretch();
}

void AboutPage::show_legal_text(const QString& title, const QString& text) {
    // The dialog lives on the stack and exec blocks until it closes, so the view and button
    // parented to it go with it when this method returns.
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.resize(520, 420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(text, &dialog);
    view->setReadOnly(true);
    layout->addWidget(view);
    auto* close = page_button(QStringLiteral("关闭"), QStringLiteral("btnInfo"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    dialog.exec();
}

void AboutPage::copy_download_url() {
    const QString url = app_download_url();
    // An empty address is refused before the clipboard is touched.
    if (url.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("未设置下载地址"));
        return;
    }
    QGuiApplication::clipboard()->setText(url);
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("下载地址已复制到剪贴板"));
}

void AboutPage::open_download_url() {
    const QString url = app_download_url();
    if (url.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("未设置下载地址"));
        return;
    }
    // When the desktop cannot open the address, it is shown instead so it can be copied into a
    // browser by hand.
    if (!open_with_desktop(url))
        prompts().warning(this, QStringLiteral("下载地址"),
                          QStringLiteral("请复制以下地址到浏览器下载：\n") + url);
}

void AboutPage::check_for_update() {
    // m_poll is non-null from the start of a check until its result is emitted, so a second click
    // during a check does nothing.
    if (m_poll) return;  // a check is running
    check_button->setEnabled(false);
    check_button->setText(QStringLiteral("检查中..."));
    // repaint paints the disabled button and its new text at once, before control goes back to the
    // event loop.
    check_button->repaint();

    // Shared ownership keeps the result alive for whichever side ends last: the detached thread
    // may still be writing after the page has stopped waiting or been destroyed.
    auto fetch = std::make_shared<UpdateFetch>();
    std::thread([fetch, url = update_document_url()] {
        fetch->document = fetch_update_document(url);
        fetch->done.store(true, std::memory_order_release);
    }).detach();

    // The worker touches no widget; the window thread looks for its answer and gives up at
    // the limit, so a server that trickles its answer cannot hold the button.
    m_poll = new QTimer(this);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(m_poll, &QTimer::timeout, this, [this, fetch, clock] {
        const bool done = fetch->done.load(std::memory_order_acquire);
        // Each 50 ms tick returns early until the worker is done or the limit plus 500 ms has
        // passed. At that deadline an empty UpdateDocument is emitted, and any later result from
        // the worker is never read.
        if (!done && clock->elapsed() < UPDATE_CHECK_TIMEOUT_MS + 500) return;
        // deleteLater is used rather than delete because this lambda runs inside the timer's own
        // timeout signal. Clearing m_poll before emitting lets the next check start.
        m_poll->deleteLater();
        m_poll = nullptr;
        emit update_check_finished(done ? fetch->document : UpdateDocument());
    });
    m_poll->start(50);
}

void AboutPage::_show_update_result(const UpdateDocument& document) {
    // The button is restored first, so it is usable again whatever the verdict is.
    check_button->setEnabled(true);
    check_button->setText(QStringLiteral("检查更新"));
    const UpdateVerdict verdict = judge_update(document, SYS_VERSION);
    if (!verdict.newer) {
        prompts().show(this, verdict.message);
        return;
    }
    // Declining the question, or a verdict without a download address, ends the check without
    // opening anything.
    if (!prompts().question(this, QStringLiteral("发现新版本"), verdict.question)) return;
    if (verdict.download_url.isEmpty()) return;
    if (!open_with_desktop(verdict.download_url))
        prompts().warning(this, QStringLiteral("下载地址"),
                          QStringLiteral("请复制以下地址到浏览器下载：\n") + verdict.download_url);
}
