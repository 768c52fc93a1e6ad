/*
 * A dialog that lists one custom form's records in a model-backed table and lets the user search,
 * add, view, edit, delete, import and export them. load_data fetches every record of the form,
 * filters them by the current keyword with record_matches and hands the result to FormDataModel;
 * each action that changes data reloads afterwards. The columns are the ID at 0, one per field at
 * 1 to n, a time column at n+1 and the painted actions column at n+2, which fit_columns sizes
 * again whenever the viewport is resized. Row actions address records by model row, so each
 * handler checks the row against the model's current row count first.
 */
#include "forms/form_data_list_dialog.h"

#include "core/current_user.h"
#include "core/logs.h"
#include "forms/form_data_model.h"
#include "forms/form_fill_dialog.h"
#include "forms/form_record_view.h"
#include "forms/form_transfer.h"
#include "forms/form_values.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The actions column: "查看", "编辑", "删除" painted as buttons, so that tens of thousands of
// rows need no widgets; a click reports the row and the button's index.
class RecordActionsDelegate : public QStyledItemDelegate {
public:
    // on_click receives the model row and the button index: 0 view, 1 edit, 2 delete.
    RecordActionsDelegate(std::function<void(int, int)> on_click, QObject* parent)
        : QStyledItemDelegate(parent), m_on_click(std::move(on_click)) {}

    // Three buttons 52 pixels wide with 6-pixel gaps span 168 pixels, centred in the cell; the
    // height is 26 at most and 6 less than the cell otherwise. Example: a cell 180 wide and 40
    // high at x 0 gives left (180−168)/2 = 6, buttons at x 6, 64 and 122, each 26 high from y 7.
    static QRect button_rect(const QRect& cell, int i) {
        const int width = 52, gap = 6, height = std::min(26, cell.height() - 6);
        const int left = cell.left() + (cell.width() - (3 * width + 2 * gap)) / 2;
        return QRect(left + i * (width + gap), cell.top() + (cell.height() - height) / 2, width, height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base paint draws the cell's background and selection first, so the buttons sit on
        // top of it.
        QStyledItemDelegate::paint(painter, option, index);
        static const QString texts[] = {QStringLiteral("查看"), QStringLiteral("编辑"),
                                        QStringLiteral("删除")};
        static const QColor colours[] = {QColor("#409eff"), QColor("#e6a23c"), QColor("#f56c6c")};
        // save and restore keep the pen, brush and antialiasing set here from carrying over to the
        // painting of other cells.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 3; ++i) {
            const QRect rect = button_rect(option.rect, i);
            painter->setPen(Qt::NoPen);
            painter->setBrush(colours[i]);
            painter->drawRoundedRect(rect, 4, 4);
            painter->setPen(Qt::white);
            painter->drawText(rect, Qt::AlignCenter, texts[i]);
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only a button release triggers an action; returning false leaves presses, moves and
        // other events to the view's usual handling.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (int i = 0; i < 3; ++i)
            if (button_rect(option.rect, i).contains(at)) {
                m_on_click(index.row(), i);
                return true;
            }
        return false;
    }

private:
    std::function<void(int, int)> m_on_click;
};

// Creates a button styled through its object name.
QPushButton* tool_button(const QString& text, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(style);
    return button;
}
}  // namespace

FormDataListDialog::FormDataListDialog(qint64 form_id, QWidget* parent)
    : QDialog(parent), m_form_id(form_id), m_fields(db_get_fields(form_id)) {
    const auto form = db_get_form(form_id);
    // A form that cannot be found still opens under a generic name.
    m_form_name = form ? form->form_name : QStringLiteral("自定义表单");
    setWindowTitle(QStringLiteral("数据管理 - ") + m_form_name);
    resize(1100, 700);
    auto* layout = new QVBoxLayout(this);

    auto* search_row = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("data_search"));
    m_search->setPlaceholderText(QStringLiteral("搜索数据内容..."));
    search_row->addWidget(m_search, 1);
    auto* search = tool_button(QStringLiteral("搜索"), QStringLiteral("btnInfo"), this);
    auto* reset = tool_button(QStringLiteral("重置"), QStringLiteral("btnDefault"), this);
    search_row->addWidget(search);
    search_row->addWidget(reset);
    layout->addLayout(search_row);
    // Searching trims the keyword and reloads; an empty keyword shows every record.
    const auto apply = [this] {
        m_keyword = m_search->text().trimmed();
        load_data();
    };
    connect(m_search, &QLineEdit::returnPressed, this, apply);
    connect(search, &QPushButton::clicked, this, apply);
    // Reset clears both the box and the stored keyword, so later reloads no longer filter.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_search->clear();
        m_keyword.clear();
        load_data();
    });

    auto* tools = new QHBoxLayout();
    auto* add = tool_button(QStringLiteral("+ 新增数据"), QStringLiteral("btnSuccess"), this);
    auto* import = tool_button(QStringLiteral("📥 导入"), QStringLiteral("btnPurple"), this);
    auto* export_button = tool_button(QStringLiteral("📤 导出"), QStringLiteral("btnOrange"), this);
    auto* reload = tool_button(QStringLiteral("🔄 刷新"), QStringLiteral("btnInfo"), this);
    connect(add, &QPushButton::clicked, this, &FormDataListDialog::add_record);
    connect(import, &QPushButton::clicked, this, &FormDataListDialog::_import_data);
    connect(export_button, &QPushButton::clicked, this, &FormDataListDialog::_export_data);
    connect(reload, &QPushButton::clicked, this, &FormDataListDialog::load_data);
    for (QPushButton* button : {add, import, export_button, reload}) tools->addWidget(button);
    tools->addStretch();
    layout->addLayout(tools);

    m_model = new FormDataModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("data_table"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setDefaultSectionSize(140);
    // The actions column sits after the ID, the n field columns and the time column, at index n+2.
    m_table->setItemDelegateForColumn(
        int(m_fields.size()) + 2,
        new RecordActionsDelegate(
            [this](int row, int action) {
                // Later: the dialog may reload the model under the delegate's event.
                QMetaObject::invokeMethod(this, [this, row, action] {
                    // The row was taken at click time; each handler rechecks it against the
                    // model's current row count.
                    if (action == 0) view_record(row);
                    if (action == 1) edit_record(row);
                    if (action == 2) delete_record(row);
                }, Qt::QueuedConnection);
            },
            m_table));
    // A double-click opens the read-only view, the same as the first painted button.
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { view_record(index.row()); });
    // The filter receives the viewport's resize events, which eventFilter turns into fit_columns
    // calls.
    m_table->viewport()->installEventFilter(this);
    layout->addWidget(m_table, 1);
    auto* hint = new QLabel(QStringLiteral("💡 双击表格行可查看详情"), this);
    hint->setObjectName(QStringLiteral("hintText"));
    layout->addWidget(hint);
    load_data();
    // Widths are first set here; every later viewport resize sets them again through eventFilter.
    fit_columns();
}

bool FormDataListDialog::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to the base filter, so the viewport handles its resize as usual.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) fit_columns();
    return QDialog::eventFilter(watched, event);
}

void FormDataListDialog::fit_columns() {
    const int n = int(m_fields.size());
    // The actions column holds its three buttons (168 pixels) with a little room on each side.
    constexpr int id_width = 60, time_width = 150, actions_width = 180, least_field = 80;
    m_table->setColumnWidth(0, id_width);
    m_table->setColumnWidth(n + 1, time_width);
    m_table->setColumnWidth(n + 2, actions_width);
    // With no fields only the ID, time and actions columns exist, and returning here also avoids
    // dividing by zero below.
    if (n == 0) return;
    // The width left after the three fixed columns is shared evenly among the fields but never
    // below 80 pixels each; e.g. a 1000-pixel viewport with 4 fields gives (1000−60−150−180)/4 =
    // 152.
    const int room = m_table->viewport()->width() - id_width - time_width - actions_width;
    const int width = std::max(least_field, room / n);
    for (int c = 1; c <= n; ++c) m_table->setColumnWidth(c, width);
}

void FormDataListDialog::load_data() {
    // Every record of the form is fetched and the keyword is applied in memory to each record's
    // parsed data.
    QList<FormRecord> records = db_get_form_data_list(m_form_id);
    if (!m_keyword.isEmpty()) {
        QList<FormRecord> kept;
        for (FormRecord& record : records)
            if (record_matches(record, FormValues::parse(record.data_json), m_keyword))
                kept << std::move(record);
        records = std::move(kept);
    }
    // The trace records the count and the first three records' data, each cut to 200 characters.
    QStringList trace{QStringLiteral("[FormData] 加载 %1 条数据").arg(records.size())};
    for (int i = 0; i < std::min<qsizetype>(3, records.size()); ++i)
        trace << QStringLiteral("[FormData] #%1: %2").arg(records.at(i).id).arg(records.at(i).data_json.left(200));
    debug_log_lines(trace);
    // The fields and the filtered records are handed over together; the table's rows are these
    // records in this order.
    m_model->set_records(m_fields, std::move(records));
}

void FormDataListDialog::view_record(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    // The view dialog is modal and the list is not reloaded after it, since viewing changes
    // nothing.
    FormRecordViewDialog dialog(m_form_name, m_fields, m_model->record(row), this);
    dialog.exec();
}

void FormDataListDialog::add_record() {
    FormFillDialog dialog(m_form_id, std::nullopt, this);
    // nullopt asks the fill dialog for a new record; the list reloads only when the dialog was
    // accepted.
    if (dialog.exec() == QDialog::Accepted) load_data();
}

void FormDataListDialog::edit_record(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    FormFillDialog dialog(m_form_id, m_model->record(row).id, this);
    if (dialog.exec() == QDialog::Accepted) load_data();
}

void FormDataListDialog::delete_record(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    if (!prompts().question(this, QStringLiteral("确认删除"), QStringLiteral("确定删除该条数据吗？")))
        return;
    // The record's id is read from the model before any reload, while row still points at the
    // record the user chose.
    if (!db_delete_form_data(m_model->record(row).id)) {
        prompts().warning(this, QStringLiteral("错误"), QStringLiteral("删除失败"));
        return;
    }
    // The log reads the id from the model again, which still matches because the reload comes only
    // after it.
    add_log(CURRENT_USER.get(), QStringLiteral("删除"),
            QStringLiteral("删除自定义表单「%1」的数据 ID=%2").arg(m_form_name).arg(m_model->record(row).id),
            QStringLiteral("自定义表单"));
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("删除成功"));
    load_data();
}

void FormDataListDialog::_export_data() {
    // Export takes every record of the form, regardless of the current search keyword.
    const QList<FormRecord> records = db_get_form_data_list(m_form_id);
    if (records.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("当前没有数据可导出"));
        return;
    }
    const QString path = prompts().save_file_name(
        this, QStringLiteral("导出数据"), default_export_name(m_form_name, QStringLiteral(".xlsx")),
        QStringLiteral("Excel文件 (*.xlsx);;CSV文件 (*.csv);;所有文件 (*.*)"));
    // An empty path ends the export without a message.
    if (path.isEmpty()) return;
    QString error;
    // On failure error holds the reason, shown after the prompt's prefix.
    if (!export_form_data(m_fields, records, path, &error)) {
        prompts().warning(this, QStringLiteral("错误"), QStringLiteral("导出失败：") + error);
        return;
    }
    add_log(CURRENT_USER.get(), QStringLiteral("导出"),
            QStringLiteral("导出自定义表单「%1」数据 %2 条").arg(m_form_name).arg(records.size()),
            QStringLiteral("自定义表单"));
    prompts().information(this, QStringLiteral("成功"),
                          QStringLiteral("导出成功！共导出 %1 条数据\n文件：%2").arg(records.size()).arg(path));
}

void FormDataListDialog::_import_data() {
    const QString path = prompts().open_file_name(
        this, QStringLiteral("导入数据"), QString(),
        QStringLiteral("Excel/CSV文件 (*.xlsx *.csv);;Excel文件 (*.xlsx);;CSV文件 (*.csv);;所有文件 (*.*)"));
    if (path.isEmpty()) return;
    QString error;
    // nullopt with a reason when the file cannot be read; otherwise a plan with the file's rows
    // and the header names that do and do not match the form's fields.
    const auto plan = read_form_import(m_fields, path, &error);
    if (!plan) {
        prompts().warning(this, QStringLiteral("错误"), QStringLiteral("读取文件失败：") + error);
        return;
    }
    // A file without data rows stops before any header check.
    if (plan->rows.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("文件为空"));
        return;
    }
    // With no matching header at all the import is refused and the form's field names are listed
    // for comparison.
    if (plan->matched.isEmpty()) {
        QStringList names;
        for (const FormField& field : m_fields) names << field.field_name;
        prompts().warning(this, QStringLiteral("错误"),
                          QStringLiteral("文件表头与表单字段不匹配，无法导入\n\n表单字段：") +
                              names.join(QStringLiteral("、")));
        return;
    }
    // Unmatched headers only need confirmation; their columns are ignored and the import goes on
    // with the matched ones.
    if (!plan->unmatched.isEmpty() &&
        !prompts().question(this, QStringLiteral("字段不匹配"),
                            QStringLiteral("以下字段在表单中不存在，将被忽略：\n%1\n\n匹配到的字段：%2\n\n是否继续导入？")
                                .arg(plan->unmatched.join(QStringLiteral(", ")),
                                     plan->matched.join(QStringLiteral(", ")))))
        return;
    // The import runs for the current user; the list reloads before the result is shown, whether
    // or not any row succeeded.
    const FormImportResult result = import_form_rows(m_form_id, m_fields, *plan, CURRENT_USER.get());
    load_data();
    // A log line is written only when at least one row was imported.
    if (result.succeeded > 0)
        add_log(CURRENT_USER.get(), QStringLiteral("导入"),
                QStringLiteral("导入自定义表单「%1」数据 %2 条").arg(m_form_name).arg(result.succeeded),
                QStringLiteral("自定义表单"));
    QString text = QStringLiteral("导入完成！\n成功：%1 条\n失败：%2 条").arg(result.succeeded).arg(result.failed);
    // The hint about causes is added only when some rows failed.
    if (result.failed > 0) text += QStringLiteral("\n\n失败原因可能是：数据格式不正确、必填字段为空等");
    prompts().information(this, QStringLiteral("导入结果"), text);
}
