/*
 * Shows every form in a table with one row of action buttons per form. _refresh rebuilds all rows
 * from db_get_forms and db_count_fields. It runs at construction, when the page is shown or
 * refreshed, on the 刷新 button, and after a designer dialog is accepted or a deletion succeeds.
 * Each action button carries its form's id and opens the fill, records or designer dialog modally,
 * or confirms and deletes the form.
 */
#include "forms/form_manager_page.h"

#include "core/current_user.h"
#include "core/logs.h"
#include "forms/form_data_list_dialog.h"
#include "forms/form_edit_dialog.h"
#include "forms/form_fill_dialog.h"
#include "forms/form_store.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The style name becomes the button's object name, so style sheets matching names such as
// "btnDanger" can apply to it.
QPushButton* small_button(const QString& text, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}  // namespace

CustomFormManagerPage::CustomFormManagerPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customFormManagerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* top = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("自定义表单管理"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    top->addWidget(heading);
    top->addStretch();
    auto* add = small_button(QStringLiteral("+ 新建表单"), QStringLiteral("btnSuccess"), this);
    connect(add, &QPushButton::clicked, this, &CustomFormManagerPage::new_form);
    top->addWidget(add);
    auto* reload = small_button(QStringLiteral("刷新"), QStringLiteral("btnInfo"), this);
    connect(reload, &QPushButton::clicked, this, &CustomFormManagerPage::_refresh);
    top->addWidget(reload);
    layout->addLayout(top);
    auto* hint = new QLabel(QStringLiteral("支持自建表单、灵活配置字段类型、填写与管理数据"), this);
    hint->setObjectName(QStringLiteral("hintText"));
    layout->addWidget(hint);

    const QStringList headers = {QStringLiteral("ID"),     QStringLiteral("表单名称"),
                                 QStringLiteral("描述"),   QStringLiteral("字段数"),
                                 QStringLiteral("创建时间"), QStringLiteral("操作")};
    m_table = list_table(headers, QStringLiteral("forms_table"), this);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(44);
    QHeaderView* header = m_table->horizontalHeader();
    // Columns default to interactive widths; name and description stretch, and the other columns
    // get the fixed widths set below, with 300 for the four action buttons.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(3, 70);
    m_table->setColumnWidth(4, 160);
    m_table->setColumnWidth(5, 300);
    layout->addWidget(m_table, 1);
    _refresh();
}

void CustomFormManagerPage::_refresh() {
    const QList<CustomForm> forms = db_get_forms();
    // A form without fields has no entry in the counts, and value() gives 0 for it.
    const QHash<qint64, int> counts = db_count_fields();
    // Existing rows are reused: setItem replaces their items, and setCellWidget replaces and
    // deletes the previous action widget.
    m_table->setRowCount(int(forms.size()));
    for (int r = 0; r < forms.size(); ++r) {
        const CustomForm& form = forms.at(r);
        const QStringList cells = {QString::number(form.id), form.form_name, form.description,
                                   QString::number(counts.value(form.id)), form.created_at};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // Name and description are left-aligned; id, count and time are centered.
            item->setTextAlignment(c == 1 || c == 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignCenter);
            m_table->setItem(r, c, item);
        }
        auto* actions = new QWidget(m_table);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
        // The id is copied so each button's lambda keeps its own value rather than referring to
        // the loop's form.
        const qint64 id = form.id;
        // The generic lambda takes a member-function pointer and binds it with the row's id. For
        // example, 删除 on the row of form 5 calls delete_form(5).
        const auto add = [&](const QString& text, const QString& style, auto slot) {
            auto* button = small_button(text, style, actions);
            connect(button, &QPushButton::clicked, this, [this, id, slot] { (this->*slot)(id); });
            row->addWidget(button);
        };
        add(QStringLiteral("填写"), QStringLiteral("btnSuccess"), &CustomFormManagerPage::fill_form);
        add(QStringLiteral("数据"), QStringLiteral("btnInfo"), &CustomFormManagerPage::show_records);
        add(QStringLiteral("修改"), QStringLiteral("btnWarning"), &CustomFormManagerPage::edit_form);
        add(QStringLiteral("删除"), QStringLiteral("btnDanger"), &CustomFormManagerPage::delete_form);
        m_table->setCellWidget(r, 5, actions);
    }
}

void CustomFormManagerPage::new_form() {
    FormEditDialog dialog(std::nullopt, this);
    // The table is reloaded only when the designer was accepted; a cancelled dialog leaves it as
    // it is.
    if (dialog.exec() == QDialog::Accepted) _refresh();
}

void CustomFormManagerPage::edit_form(qint64 form_id) {
    FormEditDialog dialog(form_id, this);
    if (dialog.exec() == QDialog::Accepted) _refresh();
}

void CustomFormManagerPage::delete_form(qint64 form_id) {
    const auto form = db_get_form(form_id);
    // If the form can no longer be read, the confirmation and the log use a generic name.
    const QString name = form ? form->form_name : QStringLiteral("该表单");
    if (!prompts().question(this, QStringLiteral("确认"),
                            QStringLiteral("确定删除表单「%1」吗？\n将同时删除所有字段和已提交数据，不可恢复！")
                                .arg(name)))
        return;
    // The table is reloaded only after a successful delete; a failure just shows a warning.
    if (db_delete_form(form_id)) {
        add_log(CURRENT_USER.get(), QStringLiteral("删除"), QStringLiteral("删除表单「%1」").arg(name),
                QStringLiteral("自定义表单"));
        prompts().information(this, QStringLiteral("成功"), QStringLiteral("删除成功"));
        _refresh();
    } else {
        prompts().warning(this, QStringLiteral("错误"), QStringLiteral("删除失败"));
    }
}

void CustomFormManagerPage::fill_form(qint64 form_id) {
    // A form without fields is not opened for filling. A failed read of the fields also returns an
    // empty list and so gives the same warning.
    if (db_get_fields(form_id).isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("该表单尚未配置任何字段，请先修改表单添加字段。"));
        return;
    }
    FormFillDialog dialog(form_id, std::nullopt, this);
    // The result is not used. The table shows field counts, not record counts, so a new record
    // leaves it unchanged.
    dialog.exec();
}

void CustomFormManagerPage::show_records(qint64 form_id) {
    FormDataListDialog dialog(form_id, this);
    dialog.exec();
}
