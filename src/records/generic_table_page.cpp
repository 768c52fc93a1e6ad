/*
 * Builds one register's page and runs its toolbar actions: the toolbar and table are created once,
 * each listing comes from list_register into RegisterTableModel, and the column fitter sizes the
 * columns afterwards. Each action that changes records (add, edit, delete) first relists with
 * load_data and then calls on_data_changed, so a subclass hook sees the new listing. Selection is
 * read from the selection model's ranges rather than index by index, which keeps counting and
 * deleting cheap on large listings. `columns` is the shared state: apply_layout and
 * open_header_settings replace it, and labels(), show_listing, the editor and the detail read it.
 */
#include "records/generic_table_page.h"

#include "core/column_kinds.h"
#include "core/current_user.h"
#include "records/column_layout.h"
#include "records/column_widths.h"
#include "records/generic_add_dialog.h"
#include "records/header_settings_dialog.h"
#include "records/record_detail.h"
#include "records/register_table_model.h"
#include "records/supporters_text.h"
#include "ui/prompts.h"
#include "ui/app_context.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Matched by label against the effective columns in on_double_clicked, so the column that opens
// the supporters dialog is found wherever the layout puts it.
const QString SUPPORTERS_LABEL = QStringLiteral("赡养抚养扶养人");
}  // namespace

GenericTablePage::GenericTablePage(const QString& title_, const QList<ModuleColumn>& columns_,
                                   const QString& table_name_, QWidget* parent, AppContext* context)
    : GenericTablePage(title_, columns_, table_name_, parent, context, NoInitialListing{}) {
    // Runs only after the delegated constructor has finished, so search_edit, table, model and the
    // fitter all exist when the first listing arrives.
    GenericTablePage::load_data();
}

GenericTablePage::GenericTablePage(const QString& title_, const QList<ModuleColumn>& columns_,
                                   const QString& table_name_, QWidget* parent, AppContext* context,
                                   NoInitialListing)
    : QWidget(parent),
      title(title_),
      table_name(table_name_),
      default_columns(columns_),
      columns(columns_),
      m_context(context) {
    setObjectName(QStringLiteral("genericTablePage"));
    // The user's stored layout replaces `columns` before any listing reads them.
    apply_layout();
    GenericTablePage::setup_ui();
}

QStringList GenericTablePage::labels() const {
    QStringList out;
    out.reserve(columns.size());
    for (const ModuleColumn& column : columns) out << column.label;
    return out;
}

// Linear scan over the effective columns; when two columns share a label, the first one's key is
// returned.
QString GenericTablePage::column_for(const QString& label) const {
    for (const ModuleColumn& column : columns)
        if (column.label == label) return column.column;
    return QString();
}

// Keys in effective column order, taking only those is_custom_key accepts.
QStringList GenericTablePage::custom_column_keys() const {
    QStringList keys;
    for (const ModuleColumn& column : columns)
        if (is_custom_key(column.column)) keys << column.column;
    return keys;
}

void GenericTablePage::apply_layout() {
    // The result replaces `columns`, and the call is given both the registry's defaults and the
    // current columns.
    columns = apply_column_layout(CURRENT_USER.get(), table_name, default_columns, columns);
}

QPushButton* GenericTablePage::make_button(const QString& text, const QString& object_name,
                                           const QString& style_name) {
    auto* button = new QPushButton(text, this);
    // The object name doubles as the style selector: an explicit name wins, otherwise the style
    // name is used, e.g. "新增" gets "btnSuccess" while "查询" keeps "search_btn".
    button->setObjectName(object_name.isEmpty() ? style_name : object_name);
    button->setCursor(Qt::PointingHandCursor);
    // Buttons go into the toolbar in the order of the make_button calls; header_button_position
    // relies on the "表头设置" text to find its slot.
    toolbar_layout->addWidget(button);
    return button;
}

void GenericTablePage::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    toolbar_layout = new FlowLayout();
    search_edit = new QLineEdit(this);
    search_edit->setObjectName(QStringLiteral("search_edit"));
    search_edit->setPlaceholderText(QStringLiteral("输入关键词搜索..."));
    search_edit->setMinimumWidth(220);
    toolbar_layout->addWidget(search_edit);
    // "查询" keeps the default solid blue.
    auto* search_btn = make_button(QStringLiteral("查询"), QStringLiteral("search_btn"), {});
    // The stretch keeps the search box and "查询" apart from the action buttons that follow.
    toolbar_layout->addStretch();
    auto* add_btn = make_button(QStringLiteral("新增"), {}, QStringLiteral("btnSuccess"));
    auto* edit_btn = make_button(QStringLiteral("编辑"), {}, QStringLiteral("btnPlain"));
    auto* view_btn = make_button(QStringLiteral("查看"), {}, QStringLiteral("btnInfo"));
    auto* template_btn = make_button(QStringLiteral("下载模板"), {}, QStringLiteral("btnPlain"));
    auto* import_btn = make_button(QStringLiteral("批量导入"), {}, QStringLiteral("btnPurple"));
    auto* export_btn = make_button(QStringLiteral("导出表格"), {}, QStringLiteral("btnWarning"));
    auto* delete_btn = make_button(QStringLiteral("批量删除"), {}, QStringLiteral("btnDanger"));
    // Starts at zero; update_selected_count rewrites it on every selection change and after every
    // listing.
    selected_count_label = new QLabel(QStringLiteral("已选0行"), this);
    selected_count_label->setObjectName(QStringLiteral("selectedCount"));
    toolbar_layout->addWidget(selected_count_label);
    auto* refresh_btn = make_button(QStringLiteral("刷新"), {}, QStringLiteral("btnPlain"));
    auto* sync_btn = make_button(QStringLiteral("同步"), {}, QStringLiteral("btnInfo"));
    auto* header_btn = make_button(QStringLiteral("表头设置"), {}, QStringLiteral("btnPlain"));
    layout->addLayout(toolbar_layout);

    connect(search_btn, &QPushButton::clicked, this, &GenericTablePage::load_data);
    connect(add_btn, &QPushButton::clicked, this, &GenericTablePage::add_record);
    connect(edit_btn, &QPushButton::clicked, this, &GenericTablePage::edit_record);
    connect(view_btn, &QPushButton::clicked, this, &GenericTablePage::view_detail);
    connect(template_btn, &QPushButton::clicked, this, &GenericTablePage::download_template);
    connect(import_btn, &QPushButton::clicked, this, &GenericTablePage::import_file);
    connect(export_btn, &QPushButton::clicked, this, &GenericTablePage::export_file);
    connect(delete_btn, &QPushButton::clicked, this, &GenericTablePage::del_record);
    connect(refresh_btn, &QPushButton::clicked, this, &GenericTablePage::load_data);
    connect(sync_btn, &QPushButton::clicked, this, &GenericTablePage::sync_from_master);
    connect(header_btn, &QPushButton::clicked, this, &GenericTablePage::open_header_settings);

    // The table gets the model before the fitter and the selection connection are set up, since
    // the view creates its selection model in setModel.
    model = new RegisterTableModel(this);
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("table"));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Fixed row heights: the view never measures 100 000 rows.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(36);
    // Widths come from the fitter; what does not fit scrolls sideways.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(table, 1);
    m_column_fitter = new TableColumnFitter(table);
    // selectionChanged fires for each change of the selection, so the counter is recomputed from
    // merged ranges rather than from cells.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GenericTablePage::update_selected_count);
    connect(table, &QTableView::doubleClicked, this, &GenericTablePage::on_double_clicked);

    // Shares the layout's stretch slot with the table; show_listing shows exactly one of the two,
    // depending on whether the listing has rows.
    empty_state = new QWidget(this);
    empty_state->setObjectName(QStringLiteral("empty_state"));
    auto* empty_layout = new QVBoxLayout(empty_state);
    empty_layout->addStretch();
    // Icon, main text and hint, each a centered label whose object name carries its style.
    for (const auto& [text, name] :
         {std::pair{QStringLiteral("📭"), QStringLiteral("emptyIcon")},
          std::pair{QStringLiteral("暂无数据"), QStringLiteral("emptyText")},
          std::pair{QStringLiteral("点击新增，添加第一条数据"), QStringLiteral("emptyHint")}}) {
        auto* label = new QLabel(text, empty_state);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        empty_layout->addWidget(label);
    }
    empty_layout->addStretch();
    empty_state->hide();
    layout->addWidget(empty_state, 1);
}

void GenericTablePage::load_data() {
    // An absent search box lists with an empty keyword.
    std::optional<RegisterListing> listing =
        list_register(table_name, columns, search_edit ? search_edit->text() : QString());
    if (!listing) return;  // printed with "加载失败:"; the table stays as it was
    show_listing(std::move(*listing));
}

void GenericTablePage::search(const QString& keyword) {
    // The box is set before listing, so the next "刷新" or "查询" lists with the same keyword.
    search_edit->setText(keyword);
    load_data();
}

void GenericTablePage::refresh() {
    load_data();
}

void GenericTablePage::show_listing(RegisterListing listing) {
    const int rows = listing.row_count();
    // Repaints stay off while the model takes the listing and the fitter resizes, so the view
    // redraws once at the end.
    table->setUpdatesEnabled(false);
    // Labels travel with the listing, so a header change made in open_header_settings reaches the
    // view together with its data.
    model->set_listing(labels(), std::move(listing));
    QList<bool> fixed_width;
    for (const ModuleColumn& column : columns)
        fixed_width << holds_fixed_width_values(table_name, column.column);
    m_column_fitter->fit(fixed_width);
    table->setUpdatesEnabled(true);
    table->setVisible(rows > 0);
    empty_state->setVisible(rows == 0);
    // The counter is recomputed against the newly loaded listing.
    update_selected_count();
    emit data_loaded(rows);
}

// Counts every layout item, including the search box, stretch and counter label; when "表头设置" is
// not found the position is the end, so an insert there appends.
int GenericTablePage::header_button_position() const {
    for (int i = 0; i < toolbar_layout->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(toolbar_layout->itemAt(i)->widget());
        if (button && button->text() == QStringLiteral("表头设置")) return i;
    }
    return toolbar_layout->count();
}

std::optional<qint64> GenericTablePage::_get_row_id(int row) const {
    // The model maps a view row to its record id.
    return model->row_id(row);
}

int GenericTablePage::selected_row_count() const {
    // Ranges of a whole-row selection; merging their row spans counts rows, not cells.
    QList<QPair<int, int>> spans;
    for (const QItemSelectionRange& range : table->selectionModel()->selection())
        if (range.isValid()) spans << qMakePair(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int covered_to = -1;
    // Worked example: ranges 0–4 and 3–7 sort in that order; the first adds 5 rows and covers up
    // to 4, the second starts at max(3, 5) = 5 and adds 3, giving 8 rather than 10.
    for (const auto& [top, bottom] : spans) {
        const int from = std::max(top, covered_to + 1);
        if (bottom >= from) count += bottom - from + 1;
        covered_to = std::max(covered_to, bottom);
    }
    return count;
}

// Uses the same merge as selected_row_count but lists the rows; overlapping parts of sorted ranges
// are skipped, so each row appears once and in ascending order.
QList<int> GenericTablePage::selected_rows() const {
    QList<QPair<int, int>> spans;
    for (const QItemSelectionRange& range : table->selectionModel()->selection())
        if (range.isValid()) spans << qMakePair(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    QList<int> rows;
    int covered_to = -1;
    for (const auto& [top, bottom] : spans) {
        for (int row = std::max(top, covered_to + 1); row <= bottom; ++row) rows << row;
        covered_to = std::max(covered_to, bottom);
    }
    return rows;
}

// A column count of zero gives last_column −1; any range narrower than left 0 to right last_column
// marks the selection as partial.
QList<int> GenericTablePage::fully_selected_rows() const {
    const int last_column = model->columnCount() - 1;
    bool partial = false;
    for (const QItemSelectionRange& range : table->selectionModel()->selection())
        if (range.isValid() && (range.left() > 0 || range.right() < last_column)) partial = true;
    // Whole-row ranges (the usual case, also after select-all): their rows, without a walk
    // over 100 000 indexes.
    if (!partial) return selected_rows();
    QList<int> rows;
    // selectedRows returns only rows whose every column is selected, in selection order, hence the
    // sort.
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void GenericTablePage::update_selected_count() {
    selected_count_label->setText(QStringLiteral("已选%1行").arg(selected_row_count()));
}

QHash<QString, QString> GenericTablePage::new_record_values() const {
    // An empty hash: the editor of a new record starts blank unless a subclass overrides this.
    return {};
}

void GenericTablePage::add_record() {
    // The dialog lives on the stack until the end of the method, so on_data_changed can read it
    // through change.dlg.
    GenericAddDialog dlg(columns, table_name, std::nullopt, new_record_values(), this, m_context);
    if (dlg.exec() != QDialog::Accepted) return;
    // Relisting comes before the hook, so the hook sees the added record in the model.
    load_data();
    DataChange change;
    change.dlg = &dlg;
    on_data_changed(QStringLiteral("add"), change);
    log_record_added(title);
}

std::optional<qint64> GenericTablePage::current_record_id(const QString& no_row_text) {
    // Uses the current index, not the selection, so the record chosen can differ from the
    // highlighted rows.
    const int row = table->currentIndex().isValid() ? table->currentIndex().row() : -1;
    if (row < 0) {
        prompts().warning(this, QStringLiteral("提示"), no_row_text);
        return std::nullopt;
    }
    const std::optional<qint64> id = _get_row_id(row);
    if (!id) prompts().warning(this, QStringLiteral("提示"), QStringLiteral("未找到该记录ID"));
    return id;
}

std::unique_ptr<GenericAddDialog> GenericTablePage::exec_editor_on_current(EditValues& values) {
    const std::optional<qint64> id = current_record_id();
    if (!id) return nullptr;
    // `values` is filled even when the method returns null after a read error, so the caller can
    // still inspect the status.
    values = load_edit_values(table_name, columns, *id);
    if (values.status == ReadStatus::NotFound) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("未找到该记录"));
        return nullptr;
    }
    if (values.status != ReadStatus::Ok) {
        prompts().critical(this, QStringLiteral("编辑失败"), values.message);
        return nullptr;
    }
    // Held in a unique_ptr so the accepted editor outlives exec for the caller; a rejected one is
    // destroyed here and null is returned.
    auto dlg = std::make_unique<GenericAddDialog>(columns, table_name, *id, values.edit_data, this,
                                                  m_context);
    if (dlg->exec() != QDialog::Accepted) return nullptr;
    return dlg;
}

void GenericTablePage::edit_record() {
    EditValues values;
    const std::unique_ptr<GenericAddDialog> dlg = exec_editor_on_current(values);
    if (!dlg) return;
    load_data();
    DataChange change;
    change.dlg = dlg.get();
    // The house number read before editing, so the hook can compare it with what the editor saved.
    change.old_house_no = values.old_house_no;
    on_data_changed(QStringLiteral("edit"), change);
    log_record_edited(title);
}

void GenericTablePage::del_record() {
    // Rows with only some cells selected are not deleted.
    const QList<int> rows = fully_selected_rows();
    if (rows.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("请先选中要删除的记录（可按住Ctrl或Shift多选）"));
        return;
    }
    if (!prompts().question(
            this, QStringLiteral("确认删除"),
            QStringLiteral("确定要删除选中的 %1 条记录吗？\n\n此操作不可恢复！").arg(rows.size())))
        return;
    QVector<qint64> ids;
    ids.reserve(rows.size());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)  // bottom up
        if (const auto id = _get_row_id(*it)) ids << *id;
    const DeleteResult result =
        delete_register_records(title, table_name, ids, master_of(m_context));
    if (!result.ok) {
        prompts().critical(this, QStringLiteral("删除失败"), result.message);
        return;
    }
    // Relisting and the hook run only after a successful delete; on failure the table keeps its
    // rows.
    load_data();
    DataChange change;
    change.deleted_house_nos = result.deleted_house_nos;
    on_data_changed(QStringLiteral("delete"), change);
    prompts().information(this, QStringLiteral("删除成功"), result.message);
}

// Base hook: does nothing.
void GenericTablePage::on_data_changed(const QString&, const DataChange&) {}

// Base hook: adds nothing to the detail dialog.
void GenericTablePage::build_extra_detail_content(const LabelValues&, QVBoxLayout*) {}

void GenericTablePage::on_double_clicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Makes the clicked row current, so view_detail and current_record_id act on it rather than on
    // an earlier row.
    table->setCurrentIndex(index);
    const int column = index.column();
    // The supporters dialog needs a column inside the effective list, a row with an id and a
    // context; if any is missing, the detail opens instead.
    if (column < columns.size() && columns.at(column).label == SUPPORTERS_LABEL &&
        _get_row_id(index.row()) && m_context) {
        open_supporters(index.row(), column);
        return;
    }
    view_detail();
}

void GenericTablePage::open_supporters(int row, int column) {
    const std::optional<qint64> id = _get_row_id(row);
    if (!id || !m_context) return;
    // Reads the stored text directly from the store rather than from the displayed cell.
    const QString current = read_supporters(table_name, *id);
    // A nullopt result (the dialog was cancelled) leaves the record and the cell untouched.
    const std::optional<QString> chosen = m_context->edit_supporters(this, current);
    if (!chosen) return;
    const OpResult saved = save_supporters(table_name, *id, *chosen);
    if (!saved.ok) {
        prompts().critical(this, QStringLiteral("保存失败"), saved.message);
        return;
    }
    // Only this cell is rewritten with the display form, so there is no relisting and scroll
    // position and selection stay.
    model->setData(model->index(row, column), format_supporters_display(*chosen));
    prompts().information(this, QStringLiteral("提示"), QStringLiteral("赡养抚养扶养人信息已保存"));
}

void GenericTablePage::view_detail() {
    const std::optional<qint64> id = current_record_id(QStringLiteral("请先选中一条记录"));
    if (!id) return;
    const DetailValues values = load_detail_values(table_name, columns, *id);
    if (values.status == ReadStatus::NotFound) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("未找到该记录"));
        return;
    }
    if (values.status != ReadStatus::Ok) {
        prompts().critical(this, QStringLiteral("查看失败"), values.message);
        return;
    }
    const qint64 record_id = *id;
    PageDetailDialog dialog(title, values.detail_data, this);
    // Captures the dialog by reference; it is valid only while exec below runs. shown_texts lets
    // the save compare the edited texts with what was displayed.
    dialog.on_save = [this, record_id, &dialog](const QStringList& texts) {
        const OpResult result =
            save_detail_values(table_name, columns, record_id, texts, dialog.shown_texts());
        // Relisting happens only after a successful save; the result goes back to the dialog
        // either way.
        if (result.ok) load_data();
        return result;
    };
    // Extra sections are added before exec, so they show from the start.
    build_extra_detail_content(values.detail_data, dialog.content_layout());
    dialog.exec();
}

void GenericTablePage::open_header_settings() {
    // The user is read once, so the same user is both loaded and saved.
    const QString user = CURRENT_USER.get();
    const QList<ColumnEntry> entries =
        load_header_entries(user, table_name, default_columns, columns);
    HeaderSettingsDialog dialog(entries, title, this, table_name);
    if (dialog.exec() != QDialog::Accepted) return;
    // A reset request comes back from the dialog; apply_header_settings decides the new columns
    // from it and the chosen entries.
    columns = apply_header_settings(user, table_name, default_columns, columns,
                                    dialog.reset_requested, dialog.get_result());
    load_data();  // the model takes the new labels with the listing
}

void GenericTablePage::sync_from_master() {
    // The checks run in order: window context, admin role, then master connection; only a
    // connected sub-account reaches the pull.
    if (!m_context) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("无法获取主窗口"));
        return;
    }
    if (m_context->session().is_admin()) {
        prompts().information(
            this, QStringLiteral("提示"),
            QStringLiteral("主账号无需同步\n子账号新增/修改的数据已实时提交到主账号"));
        return;
    }
    if (!m_context->master().master_connected()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("未连接主账号\n请先在「数据同步」页面连接主账号"));
        return;
    }
    const OpResult pulled = m_context->master().pull_table(table_name);
    if (!pulled.ok) {
        prompts().critical(this, QStringLiteral("同步失败"), pulled.message);
        return;
    }
    // Relisting happens only after a successful pull, before the success message.
    load_data();
    prompts().information(this, QStringLiteral("同步完成"), pulled.message);
}
