#pragma once
// The residents register: the newest 2000 residents (a keyword searches all of them), the
// ID-card mark on names, the resident detail, and households derived after every change.

#include "records/generic_table_page.h"

#include <QVariant>

class QPushButton;

class ResidentPage : public GenericTablePage {
    Q_OBJECT

public:
    // The first screen lists at most this many residents, newest first.
    static constexpr int LIST_LIMIT = 2000;

    ResidentPage(const QString& title, const QList<ModuleColumn>& columns,
                 const QString& table_name, QWidget* parent = nullptr,
                 AppContext* context = nullptr);

    QPushButton* sync_households_button = nullptr;

    // Labels listed but not shown in the table (they stay in the layout, the editor, the
    // detail and the export); custom columns are hidden as well.
    static bool is_hidden_label(const QString& label);

public slots:
    void load_data() override;
    void view_detail() override;
    // "🔄 同步居户档案": derives the household of every house number of the residents.
    void sync_households();
    // The main window's hook: opens the detail of that resident and relists; false when the
    // id names no resident (the window then searches for it).
    bool open_resident_detail(const QVariant& resident_id);

protected:
    void on_data_changed(const QString& action, const DataChange& change) override;

private:
    void hide_list_columns();
};
