/*
 * Implements the window's application context by passing each request on to MainWin. Settings
 * changes go to the window's menu, name and icon. Navigation goes through switch_to_page_by_name,
 * with a follow-up step run after a delay. Master-PC operations go through a SyncControl that
 * sync_control() creates on its first call. Each of them first checks master_connected(), which
 * stays false until that control exists and its link reports a connection, so a call made before
 * any sync is set up fails with the not-connected message instead of creating the link.
 */
#include "shell/window_context.h"

#include "core/console.h"
#include "core/module_registry.h"
#include "records/record_detail.h"
#include "residents/resident_detail_dialog.h"
#include "residents/resident_page.h"
#include "residents/supporters_dialog.h"
#include "shell/main_win.h"
#include "shell/page_host.h"
#include "sync/sync_control.h"
#include "ui/page.h"

#include <QTimer>

namespace {
// How long navigation waits before searching or opening in the page it has just shown.
constexpr int SETTLE_MS = 300;
// The failure text returned by submit, delete and pull when there is no connection to the master.
const QString NOT_CONNECTED = QStringLiteral("未连接主账号");
}  // namespace

WindowContext::WindowContext(MainWin& window) : m_window(window) {}

WindowContext::~WindowContext() = default;

const Session& WindowContext::session() const {
    return m_window.session;
}

std::optional<QString> WindowContext::edit_supporters(QWidget* parent,
                                                      const QString& supporters_json) {
    SupportersManagerDialog dialog(supporters_json, parent);
    // The dialog's resident links go through open_resident, so a click switches the window to the
    // residents page. The dialog is the sender, so the connection ends with it.
    QObject::connect(&dialog, &SupportersManagerDialog::open_resident_detail, &m_window,
                     [this](qint64 id) { open_resident(QVariant(id)); });
    // A cancelled or closed dialog yields nullopt, so the caller keeps its old supporters JSON.
    // Only an accepted dialog returns the edited text.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.get_supporters_json();
}

void WindowContext::open_record_detail(const QString& table, const QList<ModuleColumn>& columns,
                                       qint64 record_id, const QString& title, QWidget* parent,
                                       const std::function<void()>& on_edited) {
    helintong::_show_generic_record_detail(table, columns, record_id, title, parent, on_edited, this);
}

SyncControl* WindowContext::sync_control() {
    // Built once for the session's user. Later calls return the same control, so the data_pulled
    // connection below is made only once.
    if (!m_sync) {
        m_sync = std::make_unique<SyncControl>(m_window.session.user);
        // A pull that changed rows reloads the register page on show.
        QObject::connect(&m_sync->link(), &MasterLink::data_pulled, &m_window, [this] {
            // A page is refreshed only when it is currently shown and is one of the stack's module
            // pages. Any shown widget that is not a Page is skipped by the dynamic_cast.
            QWidget* shown = m_window.stack ? m_window.stack->currentWidget() : nullptr;
            if (!shown || !m_window.stack->module_pages.values().contains(shown)) return;
            if (auto* page = dynamic_cast<Page*>(shown)) page->refresh();
        });
    }
    return m_sync.get();
}

void WindowContext::menu_changed() {
    m_window.rebuild_menu();
    m_window.refresh_home_page();
}

void WindowContext::system_name_changed(const QString& name) {
    m_window.apply_system_name(name);
}

void WindowContext::logo_changed() {
    m_window.apply_window_icon();
}

bool WindowContext::master_connected() const {
    // Never creates the sync control: before it exists, the answer is false.
    return m_sync && m_sync->link().connected();
}

OpResult WindowContext::submit_data_to_master(const QString& table, const FieldList& data) {
    if (!master_connected()) return {false, NOT_CONNECTED};
    return m_sync->link().submit(table, data);
}

OpResult WindowContext::delete_data_from_master(const QString& table, qint64 record_id) {
    if (!master_connected()) return {false, NOT_CONNECTED};
    return m_sync->link().request_delete(table, record_id);
}

OpResult WindowContext::pull_table(const QString& table) {
    if (!master_connected()) return {false, NOT_CONNECTED};
    // The module name defaults to the table name. The first registry entry whose table matches
    // replaces it with that entry's name, and the table is pulled under that name.
    QString module = table;
    for (const ModuleEntry& entry : MODULES)
        if (entry.table == table) {
            module = entry.name;
            break;
        }
    return m_sync->link().pull_page_table(table, module);
}

void WindowContext::keep_unsent(const QString& table, const QVector<qint64>& record_ids) {
    // Only a sub-account PC has a master to send them to.
    if (m_window.session.is_admin()) return;
    // Goes through sync_control(), so this call may create the link. The master operations above,
    // by contrast, require an existing connection.
    sync_control()->link().keep_for_later(table, record_ids);
}

void WindowContext::auto_connect_master() {
    // The administrator has no master to connect to. A sub-account whose stored endpoint has an
    // empty IP attempts nothing.
    if (m_window.session.is_admin()) return;
    const MasterEndpoint stored = stored_master_endpoint(m_window.session.user);
    if (stored.ip.isEmpty()) return;
    sync_control()->link().connect_to(stored.ip, stored.port, true);
}

void WindowContext::open(const QString& page, const QString& keyword) {
    try {
        // switch_to_page_by_name may throw. The error is printed to the console and not passed on
        // to the caller.
        m_window.switch_to_page_by_name(page);
        // The search waits SETTLE_MS so that it runs in the page just shown. The keyword is
        // captured by value because the timer outlives this call, and using the window as the
        // timer's context drops the timer if the window is destroyed first.
        if (!keyword.isEmpty())
            QTimer::singleShot(SETTLE_MS, &m_window,
                               [this, keyword] { m_window._search_in_current_page(keyword); });
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[知禾跳转] 失败: ") + QString::fromUtf8(e.what()));
    }
}

void WindowContext::open_resident(const QVariant& resident_id) {
    try {
        m_window.switch_to_page_by_name(QStringLiteral("居民信息"));
        // resident_id is captured by value for the same reason: the lambda runs after
        // open_resident has returned.
        QTimer::singleShot(SETTLE_MS, &m_window, [this, resident_id] {
            QWidget* page = m_window.stack->module_pages.value(QStringLiteral("居民信息"));
            bool opened = false;
            bool numeric = false;
            // numeric records whether the id converts to a number. For example "123" gives 123
            // with numeric true, while a name gives numeric false.
            const qint64 id = resident_id.toLongLong(&numeric);
            if (auto* residents = qobject_cast<ResidentPage*>(page)) {
                // The residents page looks up the id itself, and its return value decides whether
                // the fallback search runs.
                opened = residents->open_resident_detail(resident_id);
            } else if (numeric && id > 0) {
                // Without the residents page the detail opens over the window.
                show_resident_detail(id, &m_window, this);
                opened = true;
            }
            // Anything not opened falls back to a search for the id's text, for example a name, or
            // an id of 0 when the residents page is absent.
            if (!opened) m_window._search_in_current_page(resident_id.toString());
        });
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[打开居民详情] 失败: ") + QString::fromUtf8(e.what()));
    }
}

void WindowContext::open_record(const QString& module_name, qint64 record_id) {
    const ModuleEntry* module = find_module(module_name);
    // An unknown module name is ignored silently.
    if (!module) return;
    // The detail opens over the main window with no edit callback.
    helintong::_show_generic_record_detail(module->table, module->columns, record_id, module->name, &m_window,
                                {}, this);
}
