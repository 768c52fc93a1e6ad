#pragma once
// The page of one register: toolbar, keyword box, the record table (a model over the listing's
// column buffers) and the empty-state panel. Most registers use it as it is; the residents and
// households pages derive from it and use the change and detail hooks.

#include "core/module_registry.h"
#include "records/record_store.h"
#include "records/register_listing.h"
#include "ui/flow_layout.h"
#include "ui/page.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class GenericAddDialog;
class TableColumnFitter;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class QVBoxLayout;
class RegisterTableModel;

// What a change hook receives, by action: "add" -> dlg; "edit" -> old_house_no and dlg;
// "delete" -> deleted_house_nos (resident only);
// "import" -> imported_ids (the records an import added).
struct DataChange {
    GenericAddDialog* dlg = nullptr;
    QString old_house_no;
    QStringList deleted_house_nos;
    QVector<qint64> imported_ids;
};

class GenericTablePage : public QWidget, public Page {
    Q_OBJECT

public:
    // `context` is the application's (null outside a window: see ui/app_context.h).
    GenericTablePage(const QString& title, const QList<ModuleColumn>& columns,
                     const QString& table_name, QWidget* parent = nullptr,
                     AppContext* context = nullptr);

    QString title;
    QString table_name;
    QList<ModuleColumn> default_columns;  // the registry's, unchanged
    QList<ModuleColumn> columns;          // effective (label, key) after the user's layout

    QStringList labels() const;
    // The key of a label; empty when the label has none.
    QString column_for(const QString& label) const;
    QStringList custom_column_keys() const;
    AppContext* context() const { return m_context; }

    // Page: a keyword from outside lists like the search box; refresh lists again.
    void search(const QString& keyword) override;
    void refresh() override;

    // Open to subclasses for extra buttons; wraps into more rows when the page is narrow.
    FlowLayout* toolbar_layout = nullptr;
    QLineEdit* search_edit = nullptr;
    QTableView* table = nullptr;
    RegisterTableModel* model = nullptr;
    QWidget* empty_state = nullptr;
    QLabel* selected_count_label = nullptr;

    // The id of a view row (negative or unknown rows give none).
    std::optional<qint64> _get_row_id(int row) const;
    // The record id of the current row, or nullopt after warning that no row is chosen
    // (`no_row_text`) or that the row has no id.
    std::optional<qint64> current_record_id(
        const QString& no_row_text = QStringLiteral("请先选中一行"));
    // Opens the editor on the current row's record, after the warnings and errors of editing;
    // the accepted editor, or null. `values` receives what was read for it.
    std::unique_ptr<GenericAddDialog> exec_editor_on_current(EditValues& values);
    // Rows that have at least one selected cell, ascending.
    QList<int> selected_rows() const;
    // Rows whose every cell is selected, ascending: what a delete takes.
    QList<int> fully_selected_rows() const;
    // How many distinct rows have a selected cell (the counter), without walking cells.
    int selected_row_count() const;
    // The table's double-click: the supporters of the record on the "赡养抚养扶养人" column (in a
    // window, whose context offers that dialog), else the detail of the row.
    void on_double_clicked(const QModelIndex& index);

public slots:
    // Subclasses may replace any of these (the residents page shows its own detail); the
    // constructor always lists with this class's load_data.
    virtual void load_data();
    virtual void add_record();
    virtual void edit_record();
    virtual void del_record();
    virtual void view_detail();
    virtual void open_header_settings();
    // Spreadsheet export ("导出表格"), template ("下载模板") and import ("批量导入"): the file
    // is asked for here, the work is the transfer core's, behind a progress dialog.
    virtual void export_file();
    virtual void download_template();
    virtual void import_file();
    // "同步": checks window, role and connection; a connected sub-account then pulls this table
    // through the master link and is told the outcome.
    virtual void sync_from_master();

signals:
    // After every listing; tests and subclasses read the model then.
    void data_loaded(int rows);

protected:
    // For subclasses whose first listing is their own: builds the page without listing; the
    // subclass constructor calls its load_data.
    struct NoInitialListing {};
    GenericTablePage(const QString& title, const QList<ModuleColumn>& columns,
                     const QString& table_name, QWidget* parent, AppContext* context,
                     NoInitialListing);

    // Shows a listing: model, empty-state panel, counter, data_loaded.
    void show_listing(RegisterListing listing);
    // The toolbar position just before "表头设置" (extra buttons of subclasses go there).
    int header_button_position() const;
    // Called once by the constructor; subclasses add their buttons to toolbar_layout after it.
    virtual void setup_ui();
    // Called after a change made on this page; does nothing here.
    virtual void on_data_changed(const QString& action, const DataChange& change);
    // What the editor of a new record starts with (column key -> text); nothing here.
    virtual QHash<QString, QString> new_record_values() const;
    // Extra sections of the detail dialog below the field rows; does nothing here.
    virtual void build_extra_detail_content(const LabelValues& detail_data, QVBoxLayout* layout);
    // Applies the stored layout of the logged-in user over the page's columns.
    void apply_layout();
    void open_supporters(int row, int column);
    void update_selected_count();

private:
    AppContext* m_context = nullptr;
    TableColumnFitter* m_column_fitter = nullptr;
    QPushButton* make_button(const QString& text, const QString& object_name,
                             const QString& style_name);
};
