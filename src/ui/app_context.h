#pragma once
// The one way a page reaches the application: the session, the master link, the navigator,
// the prompts and the dialogs of other areas. The page factory hands it to every page; a page
// built without one (a test, a picture for the docs) behaves as outside a window: no master,
// no supporters dialog, linked records read-only, and "同步" says there is no window.

#include "core/app_context.h"
#include "core/module_registry.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Prompts;
class QWidget;
class SyncControl;

class AppContext {
public:
    virtual ~AppContext() = default;

    virtual const Session& session() const = 0;
    virtual MasterServices& master() = 0;
    virtual Navigator& navigator() = 0;
    // The prompts service in use (the styled dialogs, or a test's script).
    Prompts& prompts() const;

    // The supporters dialog ("赡养抚养扶养人") on a JSON value; the new JSON when accepted.
    virtual std::optional<QString> edit_supporters(QWidget* parent,
                                                   const QString& supporters_json) = 0;
    // The detail of a record of `table` under the labels of `columns`, with its editor, modally.
    // `on_edited` runs after the record was edited through it.
    virtual void open_record_detail(const QString& table, const QList<ModuleColumn>& columns,
                                    qint64 record_id, const QString& title, QWidget* parent,
                                    const std::function<void()>& on_edited) = 0;
    // The window's sync server and master link (the sync page, the top bar); null outside a
    // window.
    virtual SyncControl* sync_control() { return nullptr; }

    // What the administrator's settings pages changed in the window around them; outside a
    // window nothing happens.
    // The enabled modules or the display dictionary: the sidebar is built again and the home
    // page refreshed.
    virtual void menu_changed() {}
    // The system name: the window title, the sidebar header and the home page.
    virtual void system_name_changed(const QString& name) { (void)name; }
    // The logo: the window icon and the sidebar logo are read again.
    virtual void logo_changed() {}
};

// Null-safe access for pages that may be built without a context.
inline MasterServices* master_of(AppContext* context) {
    return context ? &context->master() : nullptr;
}
