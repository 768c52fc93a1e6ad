/*
 * Runs the dialog that edits a welfare record's supporter list. The constructor parses the list
 * once from the stored JSON text, edits happen in memory in m_supporters, and get_supporters_json
 * writes it back as JSON. A search by name fills m_hits and a results table; clicking a row copies
 * that hit into m_selected and shows the selection line, whose add button appends the person with
 * the chosen relation. People can also be typed in through ManualSupporterDialog. After every
 * change to m_supporters, refresh_list rebuilds the whole list table; double-clicking a listed
 * person looks them up by ID card and emits open_resident_detail.
 */
#include "residents/supporters_dialog.h"

#include "core/database.h"
#include "core/logo.h"
#include "residents/record_tables.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The list tables of this dialog share make_list_table's setup and stretch every column across the
// width.
QTableWidget* make_table(QWidget* parent, const QString& name, const QStringList& headers) {
    QTableWidget* table = make_list_table(parent, name, headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

// The picker for a search hit and the manual dialog offer the same relation choices, taken from
// SUPPORTER_RELATIONS.
QComboBox* relation_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems(SUPPORTER_RELATIONS());
    return combo;
}
}  // namespace

// The list starts from whatever parse_supporters makes of the stored text; nothing is read from
// the database until a search runs.
SupportersManagerDialog::SupportersManagerDialog(const QString& supporters_json, QWidget* parent)
    : QDialog(parent), m_supporters(parse_supporters(supporters_json)) {
    setObjectName(QStringLiteral("supportersDialog"));
    setWindowTitle(QStringLiteral("赡养抚养扶养人管理"));
    if (const QString logo = get_global_logo_path(); !logo.isEmpty()) setWindowIcon(QIcon(logo));
    resize(720, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* heading = new QLabel(QStringLiteral("赡养抚养扶养人列表"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);

    auto* search_card = new QFrame(this);
    search_card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QVBoxLayout(search_card);
    auto* search_row = new QHBoxLayout();
    search_row->addWidget(new QLabel(QStringLiteral("🔍 搜索居民："), search_card));
    m_search_edit = new QLineEdit(search_card);
    m_search_edit->setObjectName(QStringLiteral("search_edit"));
    m_search_edit->setPlaceholderText(QStringLiteral("输入居民姓名搜索（支持模糊搜索）..."));
    connect(m_search_edit, &QLineEdit::returnPressed, this, &SupportersManagerDialog::search);
    search_row->addWidget(m_search_edit, 1);
    auto* search_button = new QPushButton(QStringLiteral("搜索"), search_card);
    search_button->setObjectName(QStringLiteral("btnInfo"));
    // These buttons are not auto-default, so Return in the search field runs only the search and
    // does not also press a button of the dialog such as 确定.
    search_button->setAutoDefault(false);
    connect(search_button, &QPushButton::clicked, this, &SupportersManagerDialog::search);
    search_row->addWidget(search_button);
    auto* manual_button = new QPushButton(QStringLiteral("✏️ 手动输入"), search_card);
    manual_button->setObjectName(QStringLiteral("btnWarning"));
    manual_button->setAutoDefault(false);
    connect(manual_button, &QPushButton::clicked, this, &SupportersManagerDialog::manual_input);
    search_row->addWidget(manual_button);
    card_layout->addLayout(search_row);

    m_results = make_table(search_card, QStringLiteral("results_table"),
                           {QStringLiteral("姓名"), QStringLiteral("身份证号"),
                            QStringLiteral("性别"), QStringLiteral("门牌号")});
    m_results->setMaximumHeight(180);
    // The results table and the selection line stay hidden until a search finds someone.
    m_results->hide();
    // A single click picks a hit; the row index maps straight into m_hits because search fills the
    // table in the same order.
    connect(m_results, &QTableWidget::cellClicked, this,
            [this](int row, int) { select_result(row); });
    card_layout->addWidget(m_results);

    m_selection_line = new QWidget(search_card);
    m_selection_line->setObjectName(QStringLiteral("selection_line"));
    auto* selection = new QHBoxLayout(m_selection_line);
    selection->setContentsMargins(0, 0, 0, 0);
    m_selection_label = new QLabel(m_selection_line);
    m_selection_label->setStyleSheet(QStringLiteral("color: #15803d; font-weight: bold;"));
    selection->addWidget(m_selection_label);
    selection->addStretch();
    selection->addWidget(new QLabel(QStringLiteral("关系："), m_selection_line));
    m_relation = relation_combo(m_selection_line);
    selection->addWidget(m_relation);
    auto* add_button = new QPushButton(QStringLiteral("➕ 添加到列表"), m_selection_line);
    add_button->setObjectName(QStringLiteral("btnSuccess"));
    add_button->setAutoDefault(false);
    connect(add_button, &QPushButton::clicked, this, &SupportersManagerDialog::add_selected);
    selection->addWidget(add_button);
    m_selection_line->hide();
    card_layout->addWidget(m_selection_line);
    layout->addWidget(search_card);

    layout->addWidget(
        new QLabel(QStringLiteral("已添加的赡养抚养扶养人（双击查看居民详情）："), this));
    m_list = make_table(this, QStringLiteral("list_table"),
                        {QStringLiteral("姓名"), QStringLiteral("身份证号"),
                         QStringLiteral("与本人关系"), QStringLiteral("操作")});
    connect(m_list, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { open_entry(row); });
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnDefault"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Fills the list table from the parsed entries before the dialog is first shown.
    refresh_list();
}

// Serialises the in-memory list, so the result reflects every add and delete made so far, whatever
// way the dialog was closed.
QString SupportersManagerDialog::get_supporters_json() const {
    return supporters_json(m_supporters);
}

void SupportersManagerDialog::refresh_list() {
    // Setting the row count to the list's size drops the surplus row after a delete; every
    // remaining row gets fresh items and a fresh delete button, and setCellWidget deletes the
    // button it replaces.
    m_list->setRowCount(int(m_supporters.size()));
    for (int row = 0; row < m_supporters.size(); ++row) {
        const Supporter& supporter = m_supporters.at(row);
        m_list->setItem(row, 0, new QTableWidgetItem(supporter.name));
        m_list->setItem(row, 1, new QTableWidgetItem(supporter.idcard));
        m_list->setItem(row, 2, new QTableWidgetItem(supporter.relation));
        auto* remove = new QPushButton(QStringLiteral("删除"), m_list);
        remove->setObjectName(QStringLiteral("btnDanger"));
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, remove] {
            // The row of the button now, not when it was made.
            for (int r = 0; r < m_list->rowCount(); ++r)
                if (m_list->cellWidget(r, 3) == remove) return delete_entry(r);
        });
        m_list->setCellWidget(row, 3, remove);
    }
}

// Clearing the pick together with hiding it means add_selected cannot add a person who is no
// longer shown.
void SupportersManagerDialog::hide_results() {
    m_results->hide();
    m_selection_line->hide();
    m_selected.reset();
}

void SupportersManagerDialog::search() {
    const QString keyword = m_search_edit->text().trimmed();
    // A blank or all-space keyword never reaches the database.
    if (keyword.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("请输入搜索关键词"));
        return;
    }
    try {
        auto conn = open_db();
        // At most 20 residents come back; on a failure m_hits and the results table keep the
        // previous search.
        m_hits = search_residents_by_name(*conn, keyword, 20);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("搜索失败：") + QString::fromUtf8(e.what()));
        return;
    }
    // With no hit the old results and any pick are cleared, and the prompt points the user to
    // manual input.
    if (m_hits.isEmpty()) {
        hide_results();
        prompts().information(this, QStringLiteral("提示"),
                              QStringLiteral("未找到包含\"") + keyword +
                                  QStringLiteral("\"的居民，可点击\"手动输入\"添加"));
        return;
    }
    m_results->setRowCount(int(m_hits.size()));
    for (int row = 0; row < m_hits.size(); ++row) {
        const ResidentHit& hit = m_hits.at(row);
        const QStringList cells{hit.name, hit.idcard, hit.gender, hit.house_no};
        for (int c = 0; c < cells.size(); ++c)
            m_results->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    m_results->show();
    // A new result list invalidates the earlier pick, so the user must choose again, except in the
    // single-hit case below.
    m_selection_line->hide();
    m_selected.reset();
    // With exactly one hit it is selected at once; for example, a search that matches one resident
    // shows the selection line straight away.
    if (m_hits.size() == 1) {
        m_results->selectRow(0);
        select_result(0);
    }
}

void SupportersManagerDialog::select_result(int row) {
    // Guards against clicks on rows that no longer match m_hits.
    if (row < 0 || row >= m_hits.size()) return;
    m_selected = m_hits.at(row);
    m_selection_label->setText(
        QStringLiteral("✅ 已选：") + m_selected->name + QStringLiteral("（") +
        (m_selected->idcard.isEmpty() ? QStringLiteral("无身份证号") : m_selected->idcard) +
        QStringLiteral("）"));
    m_selection_line->show();
}

void SupportersManagerDialog::add_selected() {
    if (!m_selected) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先搜索并选择一个居民"));
        return;
    }
    // The relation is read from the combo now, not when the hit was picked.
    const Supporter supporter{m_selected->name, m_selected->idcard, m_relation->currentText()};
    // add_supporter may refuse the entry, and the prompt reports this as the person already being
    // listed; the search state is kept so another relation or person can be chosen.
    if (!add_supporter(m_supporters, supporter)) {
        prompts().warning(this, QStringLiteral("提示"),
                          supporter.name + QStringLiteral(" 已在赡养抚养扶养人列表中"));
        return;
    }
    // After a successful add the search is reset: the list is rebuilt, the results and pick are
    // hidden, and the keyword is cleared.
    refresh_list();
    hide_results();
    m_search_edit->clear();
    prompts().information(this, QStringLiteral("提示"),
                          QStringLiteral("已添加 ") + supporter.name + QStringLiteral("（") +
                              supporter.relation + QStringLiteral("）"));
}

void SupportersManagerDialog::manual_input() {
    ManualSupporterDialog dialog(this);
    // Nothing changes when the small dialog is cancelled; otherwise its confirm has already
    // required a non-empty name.
    if (dialog.exec() != QDialog::Accepted) return;
    m_supporters << dialog.supporter();  // typed entries are not checked for duplicates
    refresh_list();
}

void SupportersManagerDialog::delete_entry(int row) {
    // The row comes from the delete button's current position, so this range check only guards
    // stale calls.
    if (row < 0 || row >= m_supporters.size()) return;
    if (!prompts().question(
            this, QStringLiteral("确认删除"),
            QStringLiteral("确定要删除 ") + m_supporters.at(row).name + QStringLiteral(" 吗？")))
        return;
    // The entry is removed only after the user confirms; the table is then rebuilt so the
    // remaining buttons line up with their rows.
    m_supporters.removeAt(row);
    refresh_list();
}

void SupportersManagerDialog::open_entry(int row) {
    if (row < 0 || row >= m_supporters.size()) return;
    const Supporter supporter = m_supporters.at(row);
    // Only the ID card identifies the resident, so an entry with a name alone cannot be followed.
    if (supporter.idcard.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"),
                              supporter.name + QStringLiteral(" 没有身份证号，无法跳转到居民详情"));
        return;
    }
    std::optional<qint64> id;
    try {
        auto conn = open_db();
        id = find_resident_by_idcard(*conn, supporter.idcard);
    } catch (const std::exception&) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("查找居民信息失败"));
        return;
    }
    if (!id) {
        prompts().information(this, QStringLiteral("提示"),
                              QStringLiteral("未在居民信息中找到 ") + supporter.name +
                                  QStringLiteral("（身份证号：") + supporter.idcard +
                                  QStringLiteral("）"));
        return;
    }
    // The id is emitted first, and then the dialog closes with the Accepted result, the same
    // result 确定 gives.
    emit open_resident_detail(*id);
    accept();
}

// Builds a name field, an optional ID card field and the shared relation choice; 确定 goes through
// confirm instead of accepting directly.
ManualSupporterDialog::ManualSupporterDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("manualSupporterDialog"));
    setWindowTitle(QStringLiteral("手动输入赡养抚养扶养人"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name_edit"));
    m_name->setPlaceholderText(QStringLiteral("请输入姓名"));
    m_idcard = new QLineEdit(this);
    m_idcard->setObjectName(QStringLiteral("idcard_edit"));
    m_idcard->setPlaceholderText(QStringLiteral("请输入身份证号（可选）"));
    m_relation = relation_combo(this);
    form->addRow(QStringLiteral("姓名："), m_name);
    form->addRow(QStringLiteral("身份证号："), m_idcard);
    form->addRow(QStringLiteral("与本人关系："), m_relation);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnDefault"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ManualSupporterDialog::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// Both text fields are trimmed here, so stray spaces never reach the list.
Supporter ManualSupporterDialog::supporter() const {
    return {m_name->text().trimmed(), m_idcard->text().trimmed(), m_relation->currentText()};
}

void ManualSupporterDialog::confirm() {
    // The name must contain more than spaces; the ID card may stay empty, which later makes
    // open_entry refuse to jump to a detail.
    if (m_name->text().trimmed().isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请输入姓名"));
        return;
    }
    accept();
}
