/*
 * Builds the ledger page and keeps it in step with the database. The toolbar, the search bar and
 * their signals all end in load_data, which reads the filtered listing through load_ledger and
 * pushes it into LedgerTableModel, the three cards and the period label. Adding and editing go
 * through a modal FinancialRecordDialog and reload only when it is accepted; deleting asks first,
 * then removes the row and logs it. The export reads the listing again for the current filter
 * rather than using the one on screen. Each database step opens its own connection.
 */
#include "finance/financial_report_page.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "finance/financial_record_dialog.h"
#include "finance/ledger_table_model.h"
#include "finance/money.h"
#include "office/csv_file.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

namespace {
// The object name carries the style key, such as "btnDanger". Auto-default is off so that no
// button becomes the one Enter presses, which leaves Enter in the search field to its own reload.
QPushButton* make_button(const QString& text, const QString& style, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(style);
    b->setAutoDefault(false);
    return b;
}

// Turns an exception's UTF-8 message into the text shown in prompts and on the console.
QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// One statistic card: its caption over the amount in the card's colour.
QLabel* add_card(QHBoxLayout* row, QWidget* parent, const QString& caption, const QString& colour,
                 const QString& name) {
    // The frame's name ties it to the shared card style, while its inline sheet adds the left
    // border in this card's own colour.
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#statCard { border-left: 4px solid %1; }").arg(colour));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 12, 18, 12);
    auto* label = new QLabel(caption, card);
    label->setObjectName(QStringLiteral("statLabel"));
    // Shows a zero amount until the first load_data replaces it; this value label is the one
    // returned, and the page rewrites it later.
    auto* value = new QLabel(QStringLiteral("¥0.00"), card);
    value->setObjectName(QStringLiteral("statNum"));
    value->setProperty("card", name);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    layout->addWidget(label);
    layout->addWidget(value);
    row->addWidget(card, 1);
    return value;
}
}  // namespace

FinancialReportPage::FinancialReportPage(const QString& title, QWidget* parent, AppContext*)
    : QWidget(parent) {
    setObjectName(QStringLiteral("financialReportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("💰 ") + title, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);

    auto* toolbar = new QHBoxLayout();
    toolbar->addWidget(new QLabel(QStringLiteral("时间维度："), this));
    m_dimension = new QComboBox(this);
    m_dimension->setObjectName(QStringLiteral("dimension_combo"));
    m_dimension->addItems(ledger_dimensions());
    // Set before any signal is connected, so choosing the default month does not start a load on a
    // half-built page.
    m_dimension->setCurrentText(QStringLiteral("月"));
    toolbar->addWidget(m_dimension);
    m_date = new QDateEdit(now_local().date(), this);
    m_date->setObjectName(QStringLiteral("date_edit"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    toolbar->addWidget(m_date);
    m_period = new QLabel(this);
    m_period->setObjectName(QStringLiteral("hintText"));
    toolbar->addWidget(m_period);
    toolbar->addStretch();
    // Each toolbar button as its text, its style key and the slot its click calls, added from left
    // to right in this order.
    const QList<std::tuple<QString, QString, void (FinancialReportPage::*)()>> actions{
        {QStringLiteral("新增记录"), QStringLiteral("btnSuccess"),
         &FinancialReportPage::add_record},
        {QStringLiteral("编辑"), QStringLiteral("btnInfo"), &FinancialReportPage::edit_record},
        {QStringLiteral("删除"), QStringLiteral("btnDanger"), &FinancialReportPage::delete_record},
        {QStringLiteral("导出Excel"), QStringLiteral("btnWarning"),
         &FinancialReportPage::export_data}};
    for (const auto& [text, style, slot] : actions) {
        auto* b = make_button(text, style, this);
        connect(b, &QPushButton::clicked, this, slot);
        toolbar->addWidget(b);
    }
    layout->addLayout(toolbar);

    auto* cards = new QHBoxLayout();
    cards->setSpacing(12);
    m_cards[0] = add_card(cards, this, QStringLiteral("本期收入"), QStringLiteral("#16a34a"),
                          QStringLiteral("income"));
    m_cards[1] = add_card(cards, this, QStringLiteral("本期支出"), QStringLiteral("#dc2626"),
                          QStringLiteral("expense"));
    m_cards[2] = add_card(cards, this, QStringLiteral("本期结余"), QStringLiteral("#2563eb"),
                          QStringLiteral("balance"));
    layout->addLayout(cards);

    auto* search_bar = new QHBoxLayout();
    search_bar->addWidget(new QLabel(QStringLiteral("类别："), this));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category_combo"));
    m_category->addItems({QStringLiteral("全部"), QStringLiteral("收入"), QStringLiteral("支出")});
    search_bar->addWidget(m_category);
    search_bar->addSpacing(16);
    search_bar->addWidget(new QLabel(QStringLiteral("项目搜索："), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search_edit"));
    m_search->setPlaceholderText(QStringLiteral("输入项目名称或经办人搜索..."));
    m_search->setMaximumWidth(280);
    search_bar->addWidget(m_search);
    auto* query = make_button(QStringLiteral("查询"), QStringLiteral("btnInfo"), this);
    search_bar->addWidget(query);
    search_bar->addStretch();
    layout->addLayout(search_bar);

    m_model = new LedgerTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("ledger_table"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(34);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Column 0 holds the id. Rows are found through LedgerTableModel::entry, so the id needs no
    // visible cell.
    m_table->setColumnHidden(0, true);
    // The double click has already made that row current, so edit_record finds it through
    // current_entry.
    connect(m_table, &QTableView::doubleClicked, this, &FinancialReportPage::edit_record);
    layout->addWidget(m_table, 1);

    // These are connected only after every widget exists, because load_data writes the model, the
    // cards and the period label. Dimension, date and category reload on each change; the keyword
    // reloads only on Enter or the query button, not on every keystroke.
    connect(m_dimension, &QComboBox::currentTextChanged, this, &FinancialReportPage::load_data);
    connect(m_date, &QDateEdit::dateChanged, this, &FinancialReportPage::load_data);
    connect(m_category, &QComboBox::currentTextChanged, this, &FinancialReportPage::load_data);
    connect(m_search, &QLineEdit::returnPressed, this, &FinancialReportPage::load_data);
    connect(query, &QPushButton::clicked, this, &FinancialReportPage::load_data);
    // Fills the table, cards and period label once with the default filter: month, today.
    load_data();
}

QString FinancialReportPage::card_text(int card) const {
    // Indexes 0 to 2 are income, expense and balance; any other index gives an empty text instead
    // of reading past the array.
    return card >= 0 && card < 3 ? m_cards[card]->text() : QString();
}

void FinancialReportPage::shown() {
    load_data();
}

void FinancialReportPage::search(const QString& keyword) {
    // setText emits no returnPressed, so the reload is called directly.
    m_search->setText(keyword);
    load_data();
}

LedgerFilter FinancialReportPage::current_filter() const {
    return {m_dimension->currentText(), m_date->date(), m_category->currentText(),
            m_search->text()};
}

void FinancialReportPage::load_data() {
    try {
        auto conn = open_db();
        // When the filter yields no period, load_ledger gives nullopt and the previous listing
        // stays, to be shown again below.
        if (auto listing = load_ledger(*conn, current_filter())) m_listing = std::move(*listing);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("财务报表加载失败: ") + error_text(e));
        return;
    }
    m_model->set_entries(m_listing.entries);
    // format_cents adds separators: 123450 cents reads "¥1,234.50", and a balance of -5000 cents
    // reads "¥-50.00".
    m_cards[0]->setText(QStringLiteral("¥") + format_cents(m_listing.income_cents));
    m_cards[1]->setText(QStringLiteral("¥") + format_cents(m_listing.expense_cents));
    m_cards[2]->setText(QStringLiteral("¥") + format_cents(m_listing.balance_cents()));
    // The range is the period of the dimension, e.g. "周" gives Monday to Sunday around the chosen
    // date. The count is the number of rows left after the category and keyword filters.
    m_period->setText(QStringLiteral("%1 至 %2，共 %3 条")
                          .arg(m_listing.range.start_text(), m_listing.range.end_text())
                          .arg(m_listing.entries.size()));
}

const LedgerEntry* FinancialReportPage::current_entry() {
    // With no current index, row() is -1, which entry() turns into null, as it does for a row past
    // the end of the list.
    const LedgerEntry* entry = m_model->entry(m_table->currentIndex().row());
    if (!entry) prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选中一行"));
    return entry;
}

void FinancialReportPage::add_record() {
    FinancialRecordDialog dialog(std::nullopt, this);
    // A rejected dialog leaves the list untouched; only an accepted one, meaning the entry was
    // stored, triggers the reload.
    if (dialog.exec() == QDialog::Accepted) load_data();
}

void FinancialReportPage::edit_record() {
    const LedgerEntry* entry = current_entry();
    if (!entry) return;
    // Only the id is handed over; the dialog works from that id, not from the row's shown values.
    FinancialRecordDialog dialog(entry->id, this);
    if (dialog.exec() == QDialog::Accepted) load_data();
}

void FinancialReportPage::delete_record() {
    const LedgerEntry* current = current_entry();
    if (!current) return;
    // The pointer points into the model's list, which set_entries replaces. Copying keeps the id
    // and name valid across the question's event loop, the delete, the log and the reload.
    const LedgerEntry entry = *current;
    if (!prompts().question(
            this, QStringLiteral("确认删除"),
            QStringLiteral("确定要删除记录「") + entry.item_name + QStringLiteral("」吗？")))
        return;
    try {
        auto conn = open_db();
        // When the delete fails, nothing is logged and the list is not reloaded.
        delete_financial_record(*conn, entry.id);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("删除失败：") + error_text(e));
        return;
    }
    add_log(CURRENT_USER.get(), QStringLiteral("删除"),
            QStringLiteral("删除财务记录：") + entry.item_name);
    load_data();
}

void FinancialReportPage::export_data() {
    // Reads again instead of copying m_listing, so the file matches the database and the current
    // filter at the moment of export.
    LedgerListing listing;
    try {
        auto conn = open_db();
        const auto loaded = load_ledger(*conn, current_filter());
        // When the filter gives no period, the export ends silently, before any file is asked for.
        if (!loaded) return;
        listing = *loaded;
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("导出失败：") + error_text(e));
        return;
    }
    // Proposes a name built from the period: 财务报表_, then the start, "_", the end and ".csv".
    const QString path = prompts().save_file_name(this, QStringLiteral("导出财务报表"),
                                                  ledger_export_name(listing.range),
                                                  QStringLiteral("CSV文件 (*.csv)"));
    // An empty path ends the export without a message.
    if (path.isEmpty()) return;
    QString error;
    // write_csv reports a failure through the error text, which the message then shows.
    if (!write_csv(path, ledger_export_rows(listing), &error)) {
        prompts().critical(this, QStringLiteral("错误"), QStringLiteral("导出失败：") + error);
        return;
    }
    prompts().information(this, QStringLiteral("成功"), QStringLiteral("已导出到：") + path);
    // The export is logged only after the file is written, with its period and its number of
    // entries.
    add_log(CURRENT_USER.get(), QStringLiteral("导出"),
            QStringLiteral("导出财务报表：%1 至 %2，%3条")
                .arg(listing.range.start_text(), listing.range.end_text())
                .arg(listing.entries.size()));
}
