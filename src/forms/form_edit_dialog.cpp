/*
 * Builds the form designer: name and description edits, a field table with 修改/删除 buttons on each
 * row, and 保存/取消. With a form id, the stored form and its fields are loaded at construction;
 * without one, it starts empty. Adding, editing and removing fields only change the in-memory
 * m_fields list and redraw the table through show_fields. Nothing reaches the store until save,
 * which updates or creates the form, replaces its whole field list, logs the change and accepts
 * the dialog.
 */
#include "forms/form_edit_dialog.h"

#include "core/current_user.h"
#include "core/logs.h"
#include "forms/form_field_dialog.h"
#include "forms/form_values.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

FormEditDialog::FormEditDialog(std::optional<qint64> form_id, QWidget* parent)
    : QDialog(parent), m_form_id(form_id) {
    const QString title = form_id ? QStringLiteral("修改表单") : QStringLiteral("新建表单");
    setWindowTitle(title);
    resize(760, 620);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);

    auto* basics = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* basics_form = new QFormLayout(basics);
    m_name = new QLineEdit(basics);
    m_name->setObjectName(QStringLiteral("form_name"));
    m_name->setPlaceholderText(QStringLiteral("请输入表单名称"));
    basics_form->addRow(QStringLiteral("表单名称："), m_name);
    m_description = new QLineEdit(basics);
    m_description->setObjectName(QStringLiteral("form_description"));
    m_description->setPlaceholderText(QStringLiteral("请输入表单描述（可选）"));
    basics_form->addRow(QStringLiteral("表单描述："), m_description);
    layout->addWidget(basics);

    auto* fields_box = new QGroupBox(QStringLiteral("字段管理"), this);
    auto* fields_layout = new QVBoxLayout(fields_box);
    auto* add_row = new QHBoxLayout();
    auto* add = new QPushButton(QStringLiteral("+ 添加字段"), fields_box);
    add->setObjectName(QStringLiteral("btnSuccess"));
    connect(add, &QPushButton::clicked, this, &FormEditDialog::add_field);
    add_row->addWidget(add);
    add_row->addStretch();
    fields_layout->addLayout(add_row);
    const QStringList headers = {QStringLiteral("字段名称"), QStringLiteral("类型"),
                                 QStringLiteral("必填"), QStringLiteral("排序"),
                                 QStringLiteral("操作")};
    m_table = list_table(headers, QStringLiteral("fields_table"), fields_box);
    m_table->verticalHeader()->setDefaultSectionSize(42);
    // Only the name column stretches; the other four keep fixed widths, the last wide enough for
    // the two action buttons.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setColumnWidth(1, 100);
    m_table->setColumnWidth(2, 60);
    m_table->setColumnWidth(3, 60);
    m_table->setColumnWidth(4, 160);
    fields_layout->addWidget(m_table);
    layout->addWidget(fields_box, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* save_button = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save_button->setObjectName(QStringLiteral("btnSuccess"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // accepted goes to save rather than accept, so the dialog closes only after a successful
    // write.
    connect(buttons, &QDialogButtonBox::accepted, this, &FormEditDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (m_form_id) {
        // When the store finds no form for the id, name and description stay empty while its
        // fields are still read.
        if (const auto form = db_get_form(*m_form_id)) {
            m_name->setText(form->form_name);
            m_description->setText(form->description);
        }
        m_fields = db_get_fields(*m_form_id);
    }
    show_fields();
}

void FormEditDialog::show_fields() {
    // Every row is rebuilt from m_fields: setItem and setCellWidget replace what a row held, and
    // shrinking the row count drops surplus rows.
    m_table->setRowCount(int(m_fields.size()));
    for (int r = 0; r < m_fields.size(); ++r) {
        const FormField& field = m_fields.at(r);
        const QStringList cells = {field.field_name, field_type_name(field.field_type),
                                   field.is_required ? QStringLiteral("是") : QStringLiteral("否"),
                                   QString::number(field.sort_order)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            m_table->setItem(r, c, item);
        }
        auto* actions = new QWidget(m_table);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(4, 2, 4, 2);
        auto* edit = new QPushButton(QStringLiteral("修改"), actions);
        edit->setObjectName(QStringLiteral("btnWarning"));
        // Each lambda captures its row index. This stays correct because add, edit and remove all
        // rebuild the whole table after changing m_fields.
        connect(edit, &QPushButton::clicked, this, [this, r] { edit_field(r); });
        auto* remove = new QPushButton(QStringLiteral("删除"), actions);
        remove->setObjectName(QStringLiteral("btnDanger"));
        connect(remove, &QPushButton::clicked, this, [this, r] { remove_field(r); });
        row->addWidget(edit);
        row->addWidget(remove);
        m_table->setCellWidget(r, 4, actions);
    }
}

std::optional<FormField> FormEditDialog::ask_field(const std::optional<FormField>& current) {
    CustomFormFieldEditDialog dialog(current, this);
    // A cancelled dialog returns nothing silently; only an accepted dialog with an empty trimmed
    // name warns.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const FormField field = dialog.get_field_info();
    if (field.field_name.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("字段名称不能为空"));
        return std::nullopt;
    }
    return field;
}

void FormEditDialog::add_field() {
    if (const auto field = ask_field(std::nullopt)) {
        m_fields << *field;
        show_fields();
    }
}

void FormEditDialog::edit_field(int row) {
    // Rows outside the working list are ignored.
    if (row < 0 || row >= m_fields.size()) return;
    if (const auto field = ask_field(m_fields.at(row))) {
        // The edited field replaces the old one in place, so its position in the list is kept.
        m_fields[row] = *field;
        show_fields();
    }
}

void FormEditDialog::remove_field(int row) {
    if (row < 0 || row >= m_fields.size()) return;
    if (!prompts().question(this, QStringLiteral("确认"), QStringLiteral("确定删除该字段吗？")))
        return;
    m_fields.removeAt(row);
    show_fields();
}

void FormEditDialog::save() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("表单名称不能为空"));
        return;
    }
    const QString description = m_description->text().trimmed();
    bool saved = false;
    const bool editing = m_form_id.has_value();
    // When editing, name and description are written first; the && skips the field write when that
    // update fails.
    if (m_form_id) {
        saved = db_update_form(*m_form_id, name, description) &&
                db_replace_fields(*m_form_id, m_fields);
    } else if (const auto id = db_add_form(name, description, CURRENT_USER.get())) {
        // The new id is stored before the fields are written. If db_replace_fields then fails, a
        // second 保存 updates the created form instead of adding another.
        m_form_id = id;
        saved = db_replace_fields(*id, m_fields);
    }
    // A failed write is told, and the dialog stays open with the user's work.
    if (!saved) {
        prompts().warning(this, QStringLiteral("保存失败"), QStringLiteral("表单保存失败，请重试"));
        return;
    }
    // editing was taken before the write, so a form created here is logged as 新增 although
    // m_form_id now holds a value. For example, name 客户 with 3 fields logs 新建表单「客户」，3 个字段.
    add_log(CURRENT_USER.get(), editing ? QStringLiteral("编辑") : QStringLiteral("新增"),
            QStringLiteral("%1表单「%2」，%3 个字段")
                .arg(editing ? QStringLiteral("修改") : QStringLiteral("新建"), name)
                .arg(m_fields.size()),
            QStringLiteral("自定义表单"));
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("表单保存成功"));
    accept();
}
