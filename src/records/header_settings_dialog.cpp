/*
 * Lets the user edit a copy of a register page's column entries, one table row per entry, and
 * return them through get_result. Each row has a visibility checkbox, an editable label, the
 * read-only key, a system or custom badge, and move and remove marks. m_entries holds the state.
 * rebuild() redraws every row from it. Each slot first calls collect_state() to read the widgets
 * back, so labels typed and boxes ticked survive a move, removal or addition. Saving refuses a
 * repeated visible label. A reset request accepts at once with reset_requested set.
 */
#include "records/header_settings_dialog.h"

#include "records/record_detail.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Cell indices shared by rebuild and collect_state: a widget placed under one index is read back
// from the same one, so the two must agree.
enum Column { VisibleCol, LabelCol, KeyCol, KindCol, ActionCol };

// Rules are matched by object name: the heading, the two badge kinds chosen per row in rebuild,
// and the move and remove marks, with a disabled arrow greyed out.
const char* HEADER_QSS = R"(
QLabel#headerHeading { font-size: 18px; font-weight: bold; color: #1e293b; }
QLabel#badgeCustom { background: #ede9fe; color: #6d28d9; border-radius: 4px; padding: 2px 8px; }
QLabel#badgeSystem { background: #e0f2fe; color: #0369a1; border-radius: 4px; padding: 2px 8px; }
QPushButton#moveMark, QPushButton#removeMark {
    background: transparent; color: #2563eb; min-height: 24px; padding: 0 4px; font-size: 14px;
}
QPushButton#removeMark { color: #dc2626; }
QPushButton#moveMark:disabled { color: #cbd5e1; background: transparent; }
)";

// Puts a widget in a margin-free box so it sits centred in its cell. collect_state finds the
// checkbox and badge again through findChild on this box, since the box, not the inner widget, is
// the cell widget.
QWidget* centred(QWidget* inner, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(inner, 0, Qt::AlignCenter);
    return box;
}
}  // namespace

// The entries are copied, so nothing reaches the caller before get_result. table_name is used only
// when a custom column is added. rebuild runs last because it needs the table to exist.
HeaderSettingsDialog::HeaderSettingsDialog(const QList<ColumnEntry>& config_list,
                                           const QString& module_title, QWidget* parent,
                                           const QString& table_name)
    : QDialog(parent), m_entries(config_list), m_table_name(table_name) {
    setObjectName(QStringLiteral("headerSettingsDialog"));
    setWindowTitle(QStringLiteral("表头设置 - ") + module_title);
    set_record_dialog_icon(this);
    setStyleSheet(QString::fromUtf8(HEADER_QSS));
    resize(760, 600);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("表头设置 - ") + module_title, this);
    heading->setObjectName(QStringLiteral("headerHeading"));
    layout->addWidget(heading);
    auto* hint = new QLabel(QStringLiteral("提示：可修改列显示名称、显示/隐藏列、使用▲▼调整列顺序、"
                                           "新增自定义列、删除列（删除后可通过恢复默认找回）。"),
                            this);
    hint->setObjectName(QStringLiteral("hintText"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("table"));
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("显示"), QStringLiteral("列名(可修改)"),
                                      QStringLiteral("数据库字段"), QStringLiteral("类型"),
                                      QStringLiteral("操作")});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(42);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView* header = table->horizontalHeader();
    // Every section stretches first; the checkbox, kind and action sections are then fixed to the
    // widths set below, so the label and key sections share what remains.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(VisibleCol, QHeaderView::Fixed);
    header->setSectionResizeMode(KindCol, QHeaderView::Fixed);
    header->setSectionResizeMode(ActionCol, QHeaderView::Fixed);
    table->setColumnWidth(VisibleCol, 60);
    table->setColumnWidth(KindCol, 90);
    table->setColumnWidth(ActionCol, 130);
    layout->addWidget(table, 1);

    auto* add_row = new QHBoxLayout();
    add_row->addWidget(new QLabel(QStringLiteral("新增自定义列"), this));
    new_column_edit = new QLineEdit(this);
    new_column_edit->setObjectName(QStringLiteral("new_column_edit"));
    new_column_edit->setPlaceholderText(QStringLiteral("输入新列名称，如：备注2、家庭住址等"));
    add_row->addWidget(new_column_edit, 1);
    auto* add_btn = new QPushButton(QStringLiteral("添加列"), this);
    add_btn->setObjectName(QStringLiteral("btnSuccess"));
    add_row->addWidget(add_btn);
    layout->addLayout(add_row);

    auto* buttons = new QHBoxLayout();
    auto* reset_btn = new QPushButton(QStringLiteral("恢复默认"), this);
    reset_btn->setObjectName(QStringLiteral("btnWarning"));
    buttons->addWidget(reset_btn);
    buttons->addStretch();
    auto* cancel_btn = new QPushButton(QStringLiteral("取消"), this);
    cancel_btn->setObjectName(QStringLiteral("btnPlain"));
    auto* save_btn = new QPushButton(QStringLiteral("保存设置"), this);
    buttons->addWidget(cancel_btn);
    buttons->addWidget(save_btn);
    layout->addLayout(buttons);

    connect(add_btn, &QPushButton::clicked, this, &HeaderSettingsDialog::add_column);
    connect(reset_btn, &QPushButton::clicked, this, &HeaderSettingsDialog::request_reset);
    // Cancel rejects without collecting, so labels typed in the table are not read into the
    // entries.
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_btn, &QPushButton::clicked, this, &HeaderSettingsDialog::save);
    rebuild();
}

void HeaderSettingsDialog::rebuild() {
    // Dropping to zero rows first removes every row, and the widgets set into its cells, before
    // the new rows are filled, so no widget of the old layout survives the rebuild.
    table->setRowCount(0);
    table->setRowCount(int(m_entries.size()));
    // With three entries, last is 2: row 0 gets a disabled ▲ and row 2 a disabled ▼.
    const int last = int(m_entries.size()) - 1;
    for (int row = 0; row <= last; ++row) {
        const ColumnEntry& entry = m_entries.at(row);
        auto* check = new QCheckBox(table);
        check->setChecked(entry.visible);
        table->setCellWidget(row, VisibleCol, centred(check, table));

        // An empty display name shows the key instead; collect_state reads this text back, so
        // saving an untouched row stores the key as its label.
        auto* label = new QLineEdit(
            entry.display_name.isEmpty() ? entry.column_key : entry.display_name, table);
        table->setCellWidget(row, LabelCol, label);

        auto* key = new QTableWidgetItem(entry.column_key);
        // Only enabled, so the key cannot be edited or selected; collect_state takes the entry's
        // key from this item's text.
        key->setFlags(Qt::ItemIsEnabled);
        key->setForeground(QColor(0x94, 0xa3, 0xb8));
        key->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, KeyCol, key);

        // collect_state turns this text back into is_custom by comparing it with the same literal,
        // so the two must stay equal.
        auto* badge =
            new QLabel(entry.is_custom ? QStringLiteral("自定义") : QStringLiteral("系统"), table);
        badge->setObjectName(entry.is_custom ? QStringLiteral("badgeCustom")
                                             : QStringLiteral("badgeSystem"));
        table->setCellWidget(row, KindCol, centred(badge, table));

        auto* actions = new QWidget(table);
        auto* marks = new QHBoxLayout(actions);
        marks->setContentsMargins(0, 0, 0, 0);
        marks->setSpacing(2);
        auto* up = new QPushButton(QStringLiteral("▲"), actions);
        up->setObjectName(QStringLiteral("moveMark"));
        up->setEnabled(row > 0);
        auto* down = new QPushButton(QStringLiteral("▼"), actions);
        down->setObjectName(QStringLiteral("moveMark"));
        down->setEnabled(row < last);
        auto* remove = new QPushButton(QStringLiteral("×"), actions);
        remove->setObjectName(QStringLiteral("removeMark"));
        for (QPushButton* mark : {up, down, remove}) {
            mark->setCursor(Qt::PointingHandCursor);
            marks->addWidget(mark);
        }
        // Queued: the marks belong to the rows the slot rebuilds.
        connect(
            up, &QPushButton::clicked, this, [this, row] { move_up(row); }, Qt::QueuedConnection);
        connect(
            down, &QPushButton::clicked, this, [this, row] { move_down(row); },
            Qt::QueuedConnection);
        // Each lambda keeps the row index from build time. Every slot ends in rebuild, which wires
        // the new marks with the new indexes.
        connect(
            remove, &QPushButton::clicked, this, [this, row] { remove_row(row); },
            Qt::QueuedConnection);
        table->setCellWidget(row, ActionCol, actions);
    }
}

void HeaderSettingsDialog::collect_state() {
    QList<ColumnEntry> collected;
    // Stops at the shorter of the row count and the entry count. Entries are built fresh, so a
    // ColumnEntry field not read from the row takes its default value.
    for (int row = 0; row < table->rowCount() && row < m_entries.size(); ++row) {
        ColumnEntry entry;
        // A row without a key item yields an empty key.
        entry.column_key = table->item(row, KeyCol) ? table->item(row, KeyCol)->text() : QString();
        if (auto* label = qobject_cast<QLineEdit*>(table->cellWidget(row, LabelCol)))
            entry.display_name = label->text().trimmed();
        // The checkbox and badge are found inside the centred() box, hence findChild rather than a
        // direct cast.
        if (QWidget* box = table->cellWidget(row, VisibleCol))
            if (auto* check = box->findChild<QCheckBox*>()) entry.visible = check->isChecked();
        if (QWidget* box = table->cellWidget(row, KindCol))
            if (auto* badge = box->findChild<QLabel*>())
                entry.is_custom = badge->text() == QStringLiteral("自定义");
        entry.order_index = row;
        collected << entry;
    }
    m_entries = collected;
}

// Collects before the swap so edits typed before the click are kept. The bounds check runs after
// collecting: row 0 or an index past the end changes nothing. With [A, B, C], move_up(2) gives [A,
// C, B].
void HeaderSettingsDialog::move_up(int row) {
    collect_state();
    if (row <= 0 || row >= m_entries.size()) return;
    m_entries.swapItemsAt(row, row - 1);
    rebuild();
}

void HeaderSettingsDialog::move_down(int row) {
    collect_state();
    // The row below must exist: with three entries, move_down(2) returns without a change.
    if (row < 0 || row + 1 >= m_entries.size()) return;
    m_entries.swapItemsAt(row, row + 1);
    rebuild();
}

// The prompt names the row as the table shows it, with the key standing in for an empty label.
// Declining keeps the collected state without a rebuild.
void HeaderSettingsDialog::remove_row(int row) {
    collect_state();
    if (row < 0 || row >= m_entries.size()) return;
    const ColumnEntry& entry = m_entries.at(row);
    const QString label = entry.display_name.isEmpty() ? entry.column_key : entry.display_name;
    if (!prompts().question(this, QStringLiteral("删除列"),
                            QStringLiteral("确定删除列「") + label +
                                QStringLiteral("」？\n删除后可通过「恢复默认」找回系统列。")))
        return;
    m_entries.removeAt(row);
    rebuild();
}

void HeaderSettingsDialog::add_column() {
    // The name is trimmed, so one made only of blanks gets the empty-name warning.
    const QString name = new_column_edit->text().trimmed();
    if (name.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入新列名称"));
        return;
    }
    collect_state();
    QStringList keys;
    for (const ColumnEntry& entry : m_entries) keys << entry.column_key;
    // Only visible entries block a name, by label or by key; a hidden column named the same does
    // not. With a visible column labelled "备注2", adding "备注2" warns and adds nothing.
    for (const ColumnEntry& entry : m_entries) {
        if (entry.visible && (entry.display_name == name || entry.column_key == name)) {
            prompts().warning(this, QStringLiteral("提示"),
                              QStringLiteral("已有名为「%1」的列，请换一个名称").arg(name));
            return;
        }
    }
    ColumnEntry entry;
    // keys holds every entry's key, hidden ones included, so the new key is made to avoid them
    // all.
    entry.column_key = new_custom_column_key(m_table_name, keys);
    entry.display_name = name;
    entry.visible = true;
    entry.is_custom = true;
    // Appended at the end: with four entries the new one gets order_index 4 and shows as the last
    // row.
    entry.order_index = int(m_entries.size());
    m_entries << entry;
    // The edit is cleared only after a successful add, so a refused name stays in place to be
    // corrected.
    new_column_edit->clear();
    rebuild();
}

// Accepts without collect_state, so m_entries keeps what the last edit collected; reset_requested
// is what tells a reset apart from a save.
void HeaderSettingsDialog::request_reset() {
    if (!prompts().question(
            this, QStringLiteral("恢复默认"),
            QStringLiteral("确定恢复为系统默认表头？\n将清除所有自定义设置（包括自定义列）。")))
        return;
    reset_requested = true;
    accept();
}

void HeaderSettingsDialog::save() {
    collect_state();
    // An empty result means no visible label repeats; otherwise the dialog stays open on the
    // repeated label.
    const QString repeated = duplicate_visible_label(m_entries);
    if (!repeated.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("列名「%1」重复，请修改后再保存").arg(repeated));
        return;
    }
    accept();
}
