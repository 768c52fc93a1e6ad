#pragma once
// An application context for pages built in tests: an administrator's session, a master link
// the test may replace (offline otherwise), navigation requests recorded, and the dialogs of
// other areas answered by the test's functions (nothing happens while they are unset).

#include "ui/app_context.h"

#include <QStringList>

class TestContext : public AppContext, public MasterServices, public Navigator {
public:
    Session user{QStringLiteral("admin"), QStringLiteral("admin"), 1, {}};
    MasterServices* link = nullptr;  // the master the pages see; this offline one when null
    std::function<std::optional<QString>(QWidget*, const QString&)> supporters;
    std::function<void(const QString&, const QList<ModuleColumn>&, qint64, const QString&, QWidget*,
                       const std::function<void()>&)>
        record_detail;
    // "open|page|keyword", "resident|id", "record|module|id"; the window changes "menu",
    // "name|new name" and "logo"
    QStringList requests;

    const Session& session() const override { return user; }
    MasterServices& master() override { return link ? *link : *this; }
    Navigator& navigator() override { return *this; }
    std::optional<QString> edit_supporters(QWidget* parent, const QString& json) override {
        return supporters ? supporters(parent, json) : std::nullopt;
    }
    void open_record_detail(const QString& table, const QList<ModuleColumn>& columns,
                            qint64 record_id, const QString& title, QWidget* parent,
                            const std::function<void()>& on_edited) override {
        if (record_detail) record_detail(table, columns, record_id, title, parent, on_edited);
    }

    bool master_connected() const override { return false; }
    OpResult submit_data_to_master(const QString&, const FieldList&) override { return {}; }
    OpResult delete_data_from_master(const QString&, qint64) override { return {}; }
    OpResult pull_table(const QString&) override { return {}; }

    void menu_changed() override { requests << QStringLiteral("menu"); }
    void system_name_changed(const QString& name) override {
        requests << QStringLiteral("name|") + name;
    }
    void logo_changed() override { requests << QStringLiteral("logo"); }

    void open(const QString& page, const QString& keyword) override {
        requests << QStringLiteral("open|") + page + QLatin1Char('|') + keyword;
    }
    void open_resident(const QVariant& id) override {
        requests << QStringLiteral("resident|") + id.toString();
    }
    void open_record(const QString& module, qint64 id) override {
        requests << QStringLiteral("record|") + module + QLatin1Char('|') + QString::number(id);
    }
};
