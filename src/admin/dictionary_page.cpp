/*
 * DictionaryPage shows load_dict_entries() in a four-column table, lets the custom text be typed
 * in place and the check box toggled, and writes the whole table back through save_dict_entries()
 * on "保存并生效". Adding and deleting go straight to the database through DictAddDialog and
 * delete_row. After either one, load_entries rebuilds every row from the database, so any edits
 * not yet saved are dropped. The table is the only state the page keeps: table_entries reads it
 * back by the Column indices, so those must stay in step with the header labels set in the
 * constructor.
 */
#include "admin/dictionary_page.h"

#include "core/current_user.h"
#include "ui/app_context.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Column indices of dictTable, in the order of the header labels; the constructor's resize modes
// and widths, and every item and cell-widget lookup, use them.
enum Column { ORIGINAL, CUSTOM, ENABLED, ACTION };
}

DictAddDialog::DictAddDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dictAddDialog"));
    setWindowTitle(QStringLiteral("添加自定义文字"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    original_edit = new QLineEdit(this);
    original_edit->setObjectName(QStringLiteral("original_edit"));
    original_edit->setPlaceholderText(QStringLiteral("如：居民信息"));
    // add_dict_entry checks the same limit again after trimming, so this limit only stops typing
    // past it.
    original_edit->setMaxLength(DICT_TEXT_MAX);
    custom_edit = new QLineEdit(this);
    custom_edit->setObjectName(QStringLiteral("custom_edit"));
    custom_edit->setPlaceholderText(QStringLiteral("如：村民信息"));
    custom_edit->setMaxLength(DICT_TEXT_MAX);
    form->addRow(QStringLiteral("原始文字："), original_edit);
    form->addRow(QStringLiteral("自定义文字："), custom_edit);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = page_button(QStringLiteral("确定"), QStringLiteral("btnSuccess"), this);
    QPushButton* cancel = page_button(QStringLiteral("取消"), QStringLiteral("btnDefault"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DictAddDialog::on_confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DictAddDialog::on_confirm() {
    // add_dict_entry trims both texts and refuses an empty original. On a refusal or a database
    // error the dialog stays open with the message so the input can be corrected; only success
    // closes it with Accepted.
    const UiResult result = add_dict_entry(original_edit->text(), custom_edit->text());
    if (!result.ok) {
        prompts().show(this, result.message);
        return;
    }
    accept();
}

DictionaryPage::DictionaryPage(QWidget* parent, AppContext* context)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("dictionaryPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page_header(
        QStringLiteral("字典管理"),
        QStringLiteral("自定义系统中的显示文字，如将「居民信息」改为「村民信息」"), this));

    auto* body = new QWidget(this);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(24, 16, 24, 20);
    body_layout->setSpacing(12);
    auto* row = new QHBoxLayout;
    QPushButton* add =
        page_button(QStringLiteral("＋ 添加自定义文字"), QStringLiteral("btnDefault"), body);
    QPushButton* save =
        page_button(QStringLiteral("保存并生效"), QStringLiteral("btnSuccess"), body);
    row->addWidget(add);
    row->addWidget(save);
    row->addStretch();
    body_layout->addLayout(row);

    QVBoxLayout* card_layout = nullptr;
    QFrame* card = card_frame(body, &card_layout);
    table = new QTableWidget(0, 4, card);
    table->setObjectName(QStringLiteral("dictTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("原始文字"), QStringLiteral("自定义文字"),
                                      QStringLiteral("启用"), QStringLiteral("操作")});
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(48);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Only CUSTOM becomes editable through these triggers: load_entries strips the editable flag
    // from ORIGINAL, and ENABLED and ACTION hold cell widgets rather than text items.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(ORIGINAL, QHeaderView::Stretch);
    header->setSectionResizeMode(CUSTOM, QHeaderView::Stretch);
    header->setSectionResizeMode(ENABLED, QHeaderView::Fixed);
    header->setSectionResizeMode(ACTION, QHeaderView::Fixed);
    table->setColumnWidth(ENABLED, 80);
    table->setColumnWidth(ACTION, 90);
    card_layout->addWidget(table);
    body_layout->addWidget(card, 1);
    layout->addWidget(body, 1);

    connect(add, &QPushButton::clicked, this, &DictionaryPage::add_clicked);
    connect(save, &QPushButton::clicked, this, &DictionaryPage::save_clicked);
    // Filled once here; refresh() calls load_entries again.
    load_entries();
}

QCheckBox* DictionaryPage::enabled_box(int row) const {
    QWidget* holder = table->cellWidget(row, ENABLED);
    // The check box sits inside a holder widget that centres it, so it is found as the holder's
    // child. A row without a holder gives nullptr, which table_entries reads as unchecked.
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

void DictionaryPage::load_entries() {
    const QList<DictEntry> entries = load_dict_entries();
    // Clearing to zero first removes the old items and cell widgets, so no row keeps a stale check
    // box or delete button.
    table->setRowCount(0);
    table->setRowCount(entries.size());
    for (int r = 0; r < entries.size(); ++r) {
        const DictEntry& entry = entries.at(r);
        auto* original = new QTableWidgetItem(entry.original);
        // The original text is the key of a dict_config row, so it stays read-only; if it were
        // edited, the row would be saved under a new key.
        original->setFlags(original->flags() & ~Qt::ItemIsEditable);
        table->setItem(r, ORIGINAL, original);
        table->setItem(r, CUSTOM, new QTableWidgetItem(entry.custom));

        auto* holder = new QWidget(table);
        auto* centre = new QHBoxLayout(holder);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->setAlignment(Qt::AlignCenter);
        auto* box = new QCheckBox(holder);
        box->setChecked(entry.enabled);
        centre->addWidget(box);
        table->setCellWidget(r, ENABLED, holder);

        auto* remove = new QPushButton(QStringLiteral("删除"), table);
        remove->setObjectName(QStringLiteral("dictDelete"));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFlat(true);
        remove->setStyleSheet(
            QStringLiteral("QPushButton { color: #f56c6c; border: none; background: transparent; }"
                           "QPushButton:hover { color: #dc2626; text-decoration: underline; }"));
        const QString text = entry.original;
        // The button captures the original text, not the row index, so it still names the right
        // entry after a reload. Deleting an unstored preset deletes nothing, and the preset
        // reappears on reload.
        connect(remove, &QPushButton::clicked, this, [this, text] { delete_row(text); });
        table->setCellWidget(r, ACTION, remove);
    }
}

void DictionaryPage::add_clicked() {
    DictAddDialog dialog(this);
    // A rejected dialog changes nothing. An accepted one has already written the entry, enabled,
    // so the table is rebuilt to show it.
    if (dialog.exec() == QDialog::Accepted) load_entries();
}

void DictionaryPage::delete_row(const QString& original) {
    if (!prompts().question(
            this, QStringLiteral("确认"),
            QStringLiteral("确定删除「") + original + QStringLiteral("」的字典配置吗？")))
        return;
    // The row leaves the database at once, without "保存并生效"; a preset text comes back after the
    // reload as an empty, unchecked row.
    const UiResult result = delete_dict_entry(original);
    if (!result.ok) {
        prompts().show(this, result.message);
        return;
    }
    load_entries();
}

QList<DictEntry> DictionaryPage::table_entries() const {
    QList<DictEntry> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        DictEntry entry;
        entry.original = table->item(r, ORIGINAL)->text();
        // Every loaded row gets a CUSTOM item; a missing one is read as an empty text.
        entry.custom = table->item(r, CUSTOM) ? table->item(r, CUSTOM)->text() : QString();
        const QCheckBox* box = enabled_box(r);
        entry.enabled = box && box->isChecked();
        rows << entry;
    }
    return rows;
}

void DictionaryPage::save_clicked() {
    const DictSaveResult saved = save_dict_entries(
        table_entries(), m_context ? m_context->session().user : CURRENT_USER.get());
    // Only on success is the table reloaded and the sidebar told to refresh. The message box is
    // shown in either case, carrying either the counts or the refusal.
    if (saved.result.ok) {
        load_entries();
        if (m_context) m_context->menu_changed();
    }
    prompts().show(this, saved.result.message);
}
