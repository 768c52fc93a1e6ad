/*
 * Builds a record editor from a module's column list. Each column becomes the supporters button, a
 * resident-link row, a choice combo or a line edit, tried in that order by label and column kind.
 * Widgets are kept in `inputs` (key, label, widget), and resident links are kept in `links`.
 * save() gathers them through collect_inputs() into save_editor_record and closes only when that
 * call succeeds. Resident data enters in three ways: the pick button fills inputs by label, link
 * rows store a resident's id and name, and name fields get a completer over residents loaded once
 * per dialog. ResidentSelectDialog lists the residents through a filterable model and hands back
 * the chosen row's fields.
 */
#include "records/generic_add_dialog.h"

#include "core/clock.h"
#include "core/column_kinds.h"
#include "core/id_number.h"
#include "core/logs.h"
#include "records/choice_combo.h"
#include "records/record_detail.h"
#include "records/supporters_text.h"
#include "ui/prompts.h"
#include "ui/app_context.h"

#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// What the number typed into an ID field tells: the birth date, gender and age, or why it
// cannot be right. Advice only: the record saves either way.
QLabel* make_id_number_hint(QLineEdit* edit, QWidget* parent) {
    auto* hint = new QLabel(parent);
    hint->setObjectName(QStringLiteral("idNumberHint"));
    // The lambda holds only the hint. It runs once for the starting text and again on every edit.
    const auto update = [hint](const QString& text) {
        // Blank input hides the hint completely rather than reporting an invalid number.
        if (text.trimmed().isEmpty()) {
            hint->clear();
            hint->setVisible(false);
            return;
        }
        const IdNumberCheck check = check_id_number(text);
        hint->setText(check.valid ? QStringLiteral("出生日期 %1 · %2 · %3岁")
                                        .arg(check.birth_text(), check.gender)
                                        .arg(check.age)
                                  : QStringLiteral("⚠️ %1（仍可保存）").arg(check.reason));
        hint->setStyleSheet(check.valid ? QStringLiteral("color: #2e7d32;")
                                        : QStringLiteral("color: #b45309;"));
        hint->setVisible(true);
    };
    update(edit->text());
    // The hint is the connection's context, so the connection ends when the hint is destroyed.
    QObject::connect(edit, &QLineEdit::textChanged, hint, update);
    return hint;
}
const QString SUPPORTERS = QStringLiteral("赡养抚养扶养人");
const QString NOT_CHOSEN = QStringLiteral("（未选择）");

const char* EDITOR_QSS = R"(
QLabel#editorHeading { font-size: 18px; font-weight: bold; color: #1e293b; }
QLabel#linkName { color: #334155; }
)";

// Which resident field fills an input of a given label ("📋 从居民信息中选择").
QString resident_field_for(const QString& label) {
    // The map is built once on the first call. Several labels from one group map to the same
    // resident field.
    static const QHash<QString, QString> fields = [] {
        QHash<QString, QString> map;
        const QList<QPair<QStringList, QString>> groups = {
            {{QStringLiteral("姓名"), QStringLiteral("户主姓名")}, QStringLiteral("name")},
            {{QStringLiteral("身份证号"), QStringLiteral("证件号码"), QStringLiteral("户主身份证"),
              QStringLiteral("学生身份证")},
             QStringLiteral("idcard")},
            {{QStringLiteral("性别")}, QStringLiteral("gender")},
            {{QStringLiteral("出生年月"), QStringLiteral("出生日期")},
             QStringLiteral("birth_date")},
            {{QStringLiteral("年龄")}, QStringLiteral("age")},
            {{QStringLiteral("联系电话"), QStringLiteral("手机号码"), QStringLiteral("联系方式"),
              QStringLiteral("户联系电话")},
             QStringLiteral("phone")},
            {{QStringLiteral("门牌号"), QStringLiteral("家庭住址"), QStringLiteral("现居住地"),
              QStringLiteral("户籍地址"), QStringLiteral("地址")},
             QStringLiteral("house_no")},
            {{QStringLiteral("与户主关系")}, QStringLiteral("relation")},
            {{QStringLiteral("家庭人数"), QStringLiteral("家庭人口数")},
             QStringLiteral("family_count")},
            {{QStringLiteral("网格员")}, QStringLiteral("grid_worker")},
        };
        for (const auto& [labels, field] : groups)
            for (const QString& label : labels) map.insert(label, field);
        return map;
    }();
    // A label not in the map gives an empty string, which apply_resident treats as no matching
    // field.
    return fields.value(label);
}

QString completion_entry(const QHash<QString, QString>& resident) {
    const QString idcard = resident.value(QStringLiteral("idcard"));
    const QString name = resident.value(QStringLiteral("name"));
    // The entry reads name（idcard）, or just the name when the ID is empty. Two residents with the
    // same name and ID give the same entry text.
    return idcard.isEmpty() ? name : name + QStringLiteral("（") + idcard + QStringLiteral("）");
}

std::optional<QHash<QString, QString>> pick_resident(QWidget* parent) {
    ResidentSelectDialog picker(parent);
    // A cancelled picker gives nullopt, and every caller then returns without changing anything.
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.get_selected_resident();
}
}  // namespace

// ---- GenericAddDialog ----

GenericAddDialog::GenericAddDialog(const QList<ModuleColumn>& columns_, const QString& table_name_,
                                   std::optional<qint64> edit_id_,
                                   const QHash<QString, QString>& edit_data, QWidget* parent,
                                   AppContext* context)
    : QDialog(parent),
      columns(columns_),
      table_name(table_name_),
      edit_id(edit_id_),
      m_edit_data(edit_data),
      m_context(context) {
    setObjectName(QStringLiteral("genericAddDialog"));
    // Edit mode depends only on whether an id was given; m_edit_data supplies the starting values.
    const bool editing = edit_id.has_value();
    setWindowTitle(editing ? QStringLiteral("编辑记录") : QStringLiteral("新增记录"));
    set_record_dialog_icon(this);
    setStyleSheet(QString::fromUtf8(EDITOR_QSS));
    resize(560, 620);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel((editing ? QStringLiteral("编辑") : QStringLiteral("新增")) +
                                   QStringLiteral(" - ") + table_name,
                               this);
    heading->setObjectName(QStringLiteral("editorHeading"));
    layout->addWidget(heading);

    QStringList labels;
    for (const ModuleColumn& column : columns) labels << column.label;
    // The pick button appears only outside the resident source table, and only when the form has a
    // name-like label.
    if (table_name != resident_source_table() &&
        (labels.contains(QStringLiteral("姓名")) || labels.contains(QStringLiteral("户主姓名")) ||
         labels.contains(QStringLiteral("户主")))) {
        auto* pick = new QPushButton(QStringLiteral("📋 从居民信息中选择"), this);
        pick->setObjectName(QStringLiteral("btnInfo"));
        connect(pick, &QPushButton::clicked, this, &GenericAddDialog::fill_from_resident);
        layout->addWidget(pick, 0, Qt::AlignLeft);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The group column gets no input in the loop. Its value comes from group_combo, which is added
    // after all other rows and collected as group_id.
    const QString group_column = edited_group_column(table_name);
    for (const ModuleColumn& column : columns) {
        if (!group_column.isEmpty() && column.column == group_column)
            continue;  // the group row chooses it
        // A key may appear twice in a stale layout; the first input serves it.
        if (std::any_of(inputs.cbegin(), inputs.cend(),
                        [&column](const Input& in) { return in.key == column.column; }))
            continue;
        // For a new record m_edit_data is empty, so each input starts blank.
        QWidget* widget = make_input(column, m_edit_data.value(column.column));
        inputs << Input{column.column, column.label, widget};
        form->addRow(column.label + QStringLiteral("："), widget);
        // The ID hint is attached only to line edits; an ID column offered as a choice combo gets
        // none.
        if (auto* edit = qobject_cast<QLineEdit*>(widget);
            edit && column_kind(table_name, column.column) == ColumnKind::IdNumber)
            form->addRow(QString(), make_id_number_hint(edit, body));
    }
    if (!group_column.isEmpty()) {
        group_combo = new QComboBox(body);
        group_combo->setObjectName(QStringLiteral("group_combo"));
        // The stored group is passed only when editing, so a new record starts with no group
        // preselected.
        fill_choice_combo(group_combo,
                          group_choice_entries(load_group_choices(),
                                               editing ? m_edit_data.value(group_column)
                                                       : QString()));
        form->addRow(QStringLiteral("所属组："), group_combo);
    }
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnPlain"));
    auto* save_btn = new QPushButton(QStringLiteral("保存"), this);
    save_btn->setObjectName(QStringLiteral("btnSuccess"));
    save_btn->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save_btn);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // save() leaves the dialog open on failure, so the typed values stay for another try.
    connect(save_btn, &QPushButton::clicked, this, &GenericAddDialog::save);
}

// The checks run in a fixed order: the supporters label wins over any kind, and a household
// reference wins over a choice list. Anything else becomes a line edit.
QWidget* GenericAddDialog::make_input(const ModuleColumn& column, const QString& initial) {
    const QString& label = column.label;
    if (label == SUPPORTERS) {
        // The supporters value is held as text in supporters_json. The button widget itself gives
        // collect_inputs nothing, so the value travels separately.
        supporters_json = initial;
        auto* button = new QPushButton(QStringLiteral("👥 管理赡养抚养扶养人"), this);
        button->setObjectName(QStringLiteral("btnPlain"));
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (!m_context) return;  // the dialog is the residents area's, offered by a window
            const std::optional<QString> chosen = m_context->edit_supporters(this, supporters_json);
            // A cancelled supporters editor keeps the previous value and the button text.
            if (!chosen) return;
            supporters_json = *chosen;
            button->setText(QStringLiteral("👥 ") + format_supporters_display(*chosen) +
                            QStringLiteral("（点击管理）"));
        });
        return button;
    }
    const ColumnKind kind = column_kind(table_name, column.column);
    if (kind == ColumnKind::HouseholdReference) {
        // The link row keeps a pointer to this entry, and its buttons write the chosen resident
        // into it.
        ResidentLink& link = links[column.column];
        // The id comes from the companion household-id column of the edited record, and the shown
        // name comes from this column's own value.
        link = {m_edit_data.value(household_id_column(table_name, column.column)), initial};
        return make_link_input(label, &link);
    }
    const QStringList choices = column_choices(table_name, column.column);
    if (!choices.isEmpty()) {
        auto* combo = new QComboBox(this);
        fill_choice_combo(combo, fixed_choice_entries(choices, initial, edit_id.has_value()));
        return combo;
    }
    auto* edit = new QLineEdit(initial, this);
    // The cursor goes to the start so that a long starting value shows its beginning.
    edit->setCursorPosition(0);
    if (kind == ColumnKind::ResidentName) {
        edit->setPlaceholderText(QStringLiteral("输入居民姓名搜索..."));
        attach_resident_completion(edit, label);
    } else {
        edit->setPlaceholderText(QStringLiteral("请输入") + label);
    }
    return edit;
}

QWidget* GenericAddDialog::make_link_input(const QString& label, ResidentLink* link) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // An empty name shows the "not chosen" placeholder instead of a blank label.
    auto* name = new QLabel(link->name.isEmpty() ? NOT_CHOSEN : link->name, box);
    name->setObjectName(QStringLiteral("linkName"));
    auto* choose =
        new QPushButton(label == QStringLiteral("关联户主") ? QStringLiteral("🔍 选择户主")
                                                            : QStringLiteral("🔍 选择"),
                        box);
    auto* clear = new QPushButton(QStringLiteral("清除"), box);
    clear->setObjectName(QStringLiteral("btnPlain"));
    row->addWidget(name, 1);
    row->addWidget(choose);
    row->addWidget(clear);
    // Choosing replaces both id and name; cancelling the picker leaves the link as it was.
    connect(choose, &QPushButton::clicked, this, [this, link, name] {
        const auto resident = pick_resident(this);
        if (!resident) return;
        link->id = resident->value(QStringLiteral("id"));
        link->name = resident->value(QStringLiteral("name"));
        name->setText(link->name.isEmpty() ? NOT_CHOSEN : link->name);
    });
    connect(clear, &QPushButton::clicked, this, [link, name] {
        *link = ResidentLink();
        name->setText(NOT_CHOSEN);
    });
    return box;
}

void GenericAddDialog::attach_resident_completion(QLineEdit* edit, const QString& label) {
    // Residents are loaded on the first name field only and then shared by every name field in the
    // dialog.
    if (!m_residents_loaded) {
        m_residents = load_resident_choices(now_local().date());
        m_residents_loaded = true;
    }
    QStringList entries;
    // The lookup is held by a shared pointer so that the activation lambda keeps it alive after
    // this function returns.
    auto by_entry = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < m_residents.size(); ++i) {
        const QString entry = completion_entry(m_residents.at(i));
        // Duplicate entry texts are listed once. For a duplicate, both m_completion_names and
        // by_entry end up pointing at the last resident read.
        if (!by_entry->contains(entry)) entries << entry;
        m_completion_names.insert(entry, m_residents.at(i).value(QStringLiteral("name")));
        by_entry->insert(entry, i);  // the resident read last wins
    }
    auto* completer = new QCompleter(new QStringListModel(entries, edit), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // MatchContains lets part of a name, or part of an ID inside the parentheses, find the entry.
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    edit->setCompleter(completer);
    connect(
        completer, qOverload<const QString&>(&QCompleter::activated), this,
        [this, label, by_entry](const QString& entry) {
            const auto it = by_entry->constFind(entry);
            // Typed text that matches no entry fills nothing.
            if (it == by_entry->constEnd()) return;
            const QHash<QString, QString>& resident = m_residents.at(it.value());
            if (label == QStringLiteral("户主")) {
                set_text_box(QStringLiteral("联系电话"), resident.value(QStringLiteral("phone")));
                set_text_box(QStringLiteral("门牌号"), resident.value(QStringLiteral("house_no")));
            } else {
                set_text_box(QStringLiteral("监护人电话"), resident.value(QStringLiteral("phone")));
            }
        });
}

// Inputs are found by label, not by key, and the first match wins. A missing label gives nullptr,
// which the qobject_cast callers turn into no action.
QWidget* GenericAddDialog::input(const QString& label) const {
    for (const Input& in : inputs)
        if (in.label == label) return in.widget;
    return nullptr;
}

QString GenericAddDialog::input_text(const QString& label) const {
    QWidget* widget = input(label);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    // Link rows and the supporters button have no text here, so this returns an empty string for
    // them.
    return QString();
}

void GenericAddDialog::set_text_box(const QString& label, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(input(label))) edit->setText(text);
}

EditorInputs GenericAddDialog::collect_inputs() const {
    EditorInputs collected;
    for (const Input& in : inputs) {
        if (auto* edit = qobject_cast<QLineEdit*>(in.widget)) {
            // Texts are keyed by column key, not label, and a line edit contributes its raw text.
            collected.texts.insert(in.key, edit->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(in.widget)) {
            // A combo contributes its item data rather than the shown text, and choice_keys marks
            // which keys came from combos.
            collected.texts.insert(in.key, combo->currentData().toString());
            collected.choice_keys.insert(in.key);
        }
    }
    // The starting values travel only in edit mode, so a new record has no initial values.
    if (edit_id) {
        collected.editing = true;
        collected.initial = m_edit_data;
    }
    collected.supporters_json = supporters_json;
    if (group_combo) collected.group_id = group_combo->currentData().toString();
    // Links are copied by value, so a later change in the dialog does not affect the collected
    // inputs.
    for (const auto& [column, link] : links) collected.links.insert(column, link);
    collected.completion_names = m_completion_names;
    return collected;
}

void GenericAddDialog::save() {
    const EditorSaveResult result =
        save_editor_record(table_name, columns, edit_id, collect_inputs(), master_of(m_context));
    if (!result.ok) {
        prompts().critical(this, QStringLiteral("保存失败"), result.message);
        return;
    }
    // After success, edit_id holds the saved record's id, whether the record was new or edited.
    edit_id = result.record_id;
    // A sync warning is shown, but the save still counts as done and the dialog closes.
    if (!result.sync_warning.isEmpty())
        prompts().warning(this, QStringLiteral("同步提示"), result.sync_warning);
    accept();
}

QStringList GenericAddDialog::apply_resident(const QHash<QString, QString>& resident) {
    QStringList filled;
    // Empty resident values are skipped, so filling never clears text that is already there. For
    // example, a 身份证号 input takes the resident's idcard only when it is not empty.
    for (const auto& [key, label, widget] : inputs) {
        const QString field = resident_field_for(label);
        if (field.isEmpty()) continue;
        const QString value = resident.value(field);
        if (value.isEmpty()) continue;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            const int at = combo->findText(value);
            // A combo changes only when the value is exactly one of its items; otherwise that
            // input is left out of the report.
            if (at < 0) continue;
            combo->setCurrentIndex(at);
        } else {
            // Link rows and the supporters button are not filled from the picked resident.
            continue;
        }
        // Each filled input is reported as label=value, and that text feeds both the log and the
        // message.
        filled << label + QStringLiteral("=") + value;
    }
    return filled;
}

void GenericAddDialog::fill_from_resident() {
    const auto resident = pick_resident(this);
    if (!resident) return;
    const QStringList filled = apply_resident(*resident);
    // Every pick is logged, including one that matches no field.
    debug_log(QStringLiteral("[居民联动] 表=%1, 选中居民=%2, 填充字段: %3")
                  .arg(table_name, resident->value(QStringLiteral("name")),
                       filled.isEmpty() ? QStringLiteral("无匹配字段")
                                        : filled.join(QStringLiteral(", "))));
    if (filled.isEmpty()) {
        prompts().information(
            this, QStringLiteral("提示"),
            QStringLiteral("当前表单没有可匹配的字段，未自动填充。\n可手动输入信息。"));
    } else {
        prompts().information(
            this, QStringLiteral("填充成功"),
            QStringLiteral("已从居民信息自动填充以下字段：\n\n") + filled.join(QLatin1Char('\n')));
    }
}

// ---- the resident picker ----

namespace {
// The headers and field names are matched by position: column i shows header i and field i.
// columnCount comes from the headers, so both lists must keep the same length.
const QStringList PICKER_HEADERS = {QStringLiteral("姓名"),     QStringLiteral("身份证号"),
                                    QStringLiteral("性别"),     QStringLiteral("年龄"),
                                    QStringLiteral("联系电话"), QStringLiteral("住址")};
const char* PICKER_FIELDS[] = {"name", "idcard", "gender", "age", "phone", "house_no"};
}  // namespace

ResidentChoiceModel::ResidentChoiceModel(QList<QHash<QString, QString>> residents, QObject* parent)
    : QAbstractTableModel(parent), m_residents(std::move(residents)) {
    // Runs the filter with empty text to build the starting row list.
    set_filter(QString());
}

int ResidentChoiceModel::rowCount(const QModelIndex& parent) const {
    // m_rows holds indices into m_residents for the rows that pass the current filter.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResidentChoiceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(PICKER_HEADERS.size());
}

QVariant ResidentChoiceModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indices and indices outside the current row count before m_rows is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_residents.at(m_rows.at(index.row()))
            .value(QString::fromLatin1(PICKER_FIELDS[index.column()]));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QVariant();
}

QVariant ResidentChoiceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < PICKER_HEADERS.size())
        return PICKER_HEADERS.at(section);
    return QVariant();
}

void ResidentChoiceModel::set_filter(const QString& text) {
    beginResetModel();
    // The whole row list is replaced, so the model resets and the view's current index is lost.
    m_rows = filter_resident_choices(m_residents, text);
    endResetModel();
}

const QHash<QString, QString>& ResidentChoiceModel::resident_at(int row) const {
    return m_residents.at(m_rows.at(row));
}

ResidentSelectDialog::ResidentSelectDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("residentSelectDialog"));
    setWindowTitle(QStringLiteral("选择居民"));
    set_record_dialog_icon(this);
    setStyleSheet(QString::fromUtf8(EDITOR_QSS));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    search_edit = new QLineEdit(this);
    search_edit->setObjectName(QStringLiteral("search_edit"));
    search_edit->setPlaceholderText(QStringLiteral("输入姓名或身份证号搜索..."));
    layout->addWidget(search_edit);
    // Residents are loaded once, when the dialog opens; a search only filters this list.
    model = new ResidentChoiceModel(load_resident_choices(now_local().date()), this);
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("table"));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnPlain"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Each keystroke filters again. Because that resets the model, a row must be selected again
    // after typing.
    connect(search_edit, &QLineEdit::textChanged, model, &ResidentChoiceModel::set_filter);
    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The double-clicked row becomes current first, so choose_current() takes that row.
        table->setCurrentIndex(index);
        choose_current();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ResidentSelectDialog::choose_current);
}

void ResidentSelectDialog::choose_current() {
    const QModelIndex current = table->currentIndex();
    // With no current row a warning is shown and the dialog stays open.
    if (!current.isValid()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择一位居民"));
        return;
    }
    // Keeps the chosen resident's fields in m_selected before the dialog closes.
    m_selected = model->resident_at(current.row());
    accept();
}
