#pragma once
// The application context of one main window: its session, its link to the master PC (not
// connected until the sync client reports a connection), navigation through the window, and
// the dialogs of the residents and records areas that other areas open.

#include "ui/app_context.h"

#include <memory>

class MainWin;

class WindowContext : public AppContext, public MasterServices, public Navigator {
public:
    explicit WindowContext(MainWin& window);
    ~WindowContext() override;

    const Session& session() const override;
    MasterServices& master() override { return *this; }
    Navigator& navigator() override { return *this; }
    std::optional<QString> edit_supporters(QWidget* parent,
                                           const QString& supporters_json) override;
    void open_record_detail(const QString& table, const QList<ModuleColumn>& columns,
                            qint64 record_id, const QString& title, QWidget* parent,
                            const std::function<void()>& on_edited) override;

    // The master link, through the window's sync control (built on first use).
    SyncControl* sync_control() override;

    // The window's parts that the settings pages change.
    void menu_changed() override;
    void system_name_changed(const QString& name) override;
    void logo_changed() override;

    bool master_connected() const override;
    OpResult submit_data_to_master(const QString& table, const FieldList& data) override;
    OpResult delete_data_from_master(const QString& table, qint64 record_id) override;
    OpResult pull_table(const QString& table) override;
    void keep_unsent(const QString& table, const QVector<qint64>& record_ids) override;
    // A sub-account connects to its stored master a moment after the window opened.
    void auto_connect_master();

    // Navigation: the assistant's jump and open-resident requests, dashboard shortcuts, the
    // supporters dialog's resident links.
    void open(const QString& page, const QString& keyword = QString()) override;
    void open_resident(const QVariant& resident_id) override;
    void open_record(const QString& module, qint64 record_id) override;

private:
    MainWin& m_window;
    std::unique_ptr<SyncControl> m_sync;
};
