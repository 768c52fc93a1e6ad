/*
 * Builds two register pages and a dialog on top of GenericTablePage and the resident lookups.
 * WomenPage lists its table filtered to gender "女" and presets that gender for new records.
 * FamilyMemberLookupPage adds a family button and takes over the table's double-click, so after
 * the usual record detail it finds the same record again and opens FamilyMemberDialog. The dialog
 * turns an ID number into a resident and fills a read-only table with every resident sharing that
 * resident's exact house number text, and it reports each dead end with a message instead.
 */
#include "residents/family_lookup_pages.h"

#include "core/console.h"
#include "core/database.h"
#include "records/register_table_model.h"
#include "residents/family_links.h"
#include "residents/record_tables.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The order matches the cells that load builds for each member.
const QStringList FAMILY_HEADERS = {QStringLiteral("姓名"),     QStringLiteral("身份证号"),
                                    QStringLiteral("性别"),     QStringLiteral("与户主关系"),
                                    QStringLiteral("联系电话"), QStringLiteral("门牌号")};
}  // namespace

// ---- WomenPage ----

WomenPage::WomenPage(const QString& title_, const QList<ModuleColumn>& columns_,
                     const QString& table_name_, QWidget* parent, AppContext* context)
    : GenericTablePage(title_, columns_, table_name_, parent, context, NoInitialListing{}) {
    // The base is built with NoInitialListing, and the filtered load_data below is called here
    // explicitly once this object exists.
    setObjectName(QStringLiteral("womenPage"));
    load_data();
}

void WomenPage::load_data() {
    ListingFilter filter;
    filter.equals_column = QStringLiteral("gender");
    filter.equals_value = QStringLiteral("女");
    // The search box text still applies on top of the gender filter; an empty result means a
    // failed read, which is only printed to the console and leaves the table as it was.
    std::optional<RegisterListing> listing =
        list_register(table_name, columns, search_edit->text(), filter);
    if (!listing) {
        console_print(QStringLiteral("妇女管理加载失败: 列表读取失败"));
        return;
    }
    show_listing(std::move(*listing));
}

QHash<QString, QString> WomenPage::new_record_values() const {
    // The key is the column name "gender", not its label.
    return {{QStringLiteral("gender"), QStringLiteral("女")}};
}

// ---- FamilyMemberLookupPage ----

FamilyMemberLookupPage::FamilyMemberLookupPage(const QString& title_,
                                               const QList<ModuleColumn>& columns_,
                                               const QString& table_name_, QWidget* parent,
                                               AppContext* context)
    : GenericTablePage(title_, columns_, table_name_, parent, context) {
    setObjectName(QStringLiteral("familyLookupPage"));
    family_button = new QPushButton(QStringLiteral("👨👩👧 查看家庭成员"), this);
    family_button->setObjectName(QStringLiteral("btnInfo"));
    family_button->setCursor(Qt::PointingHandCursor);
    // The button goes at the position the base reserves for header buttons in the toolbar.
    toolbar_layout->insertWidget(header_button_position(), family_button);
    connect(family_button, &QPushButton::clicked, this,
            &FamilyMemberLookupPage::show_family_members);
    // The family follows the page's own double-click.
    disconnect(table, &QTableView::doubleClicked, this, &GenericTablePage::on_double_clicked);
    // The base handler is disconnected first because on_row_double_clicked calls it itself;
    // otherwise it would run twice per double-click.
    connect(table, &QTableView::doubleClicked, this,
            &FamilyMemberLookupPage::on_row_double_clicked);
}

void FamilyMemberLookupPage::on_row_double_clicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = index.row();
    // The id is taken before the detail opens, because the detail may relist the table and move or
    // remove the row.
    const std::optional<qint64> id = _get_row_id(row);
    on_double_clicked(index);
    // The detail may have relisted: find the same record again.
    int again = -1;
    // A row without an id is never searched for, so in that case no family is shown.
    for (int r = 0; id && r < model->rowCount(); ++r)
        if (model->row_id(r) == id) {
            again = r;
            break;
        }
    if (again < 0) return;
    // The same column of the found row becomes current, because show_family_members reads the
    // current row, not the clicked one.
    table->setCurrentIndex(model->index(again, index.column()));
    show_family_members();
}

void FamilyMemberLookupPage::show_family_members() {
    // The current index is used rather than the selection, so a current row still counts when
    // nothing is highlighted.
    const int row = table->currentIndex().isValid() ? table->currentIndex().row() : -1;
    if (row < 0) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选中一行"));
        return;
    }
    QString id_card;
    // The first column whose label contains "身份证" is taken as the ID number; a page without one
    // always gets the warning below.
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).label.contains(QStringLiteral("身份证"))) {
            id_card = model->cell_text(row, c);
            break;
        }
    if (id_card.trimmed().isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("该记录没有身份证号，无法关联家庭成员"));
        return;
    }
    // The dialog runs modally, and load has already run in its constructor, so its messages appear
    // before it opens.
    FamilyMemberDialog dialog(id_card, this);
    dialog.exec();
}

// ---- FamilyMemberDialog ----

FamilyMemberDialog::FamilyMemberDialog(const QString& id_card, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("familyMemberDialog"));
    setWindowTitle(QStringLiteral("家庭成员"));
    resize(820, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* heading = new QLabel(QStringLiteral("家庭成员信息"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    m_table = new QTableWidget(0, int(FAMILY_HEADERS.size()), this);
    m_table->setObjectName(QStringLiteral("family_table"));
    m_table->setHorizontalHeaderLabels(FAMILY_HEADERS);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // ID numbers in full.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnDefault"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    load(id_card);
}

void FamilyMemberDialog::load(const QString& id_card) {
    try {
        // A failure to open the database or run a query lands in the catch and shows "加载家庭成员失败"
        // with the exception text.
        auto conn = open_db();
        const std::optional<FamilyMember> person = resident_by_idcard(*conn, id_card);
        if (!person) {
            // Messages go to the parent widget because this dialog is not yet shown; after each
            // early return the dialog still opens with an empty table.
            prompts().information(
                parentWidget(), QStringLiteral("提示"),
                QStringLiteral("未找到身份证号为 ") + id_card + QStringLiteral(" 的居民记录"));
            return;
        }
        if (person->house_no.isEmpty()) {
            prompts().information(parentWidget(), QStringLiteral("提示"),
                                  QStringLiteral("居民 ") + person->name +
                                      QStringLiteral(" 未填写门牌号，无法关联家庭成员"));
            return;
        }
        // Exactly the same text: "3 号" is not "3号" here (the resident detail normalises).
        const QList<FamilyMember> members = residents_with_house_no(*conn, person->house_no);
        if (members.isEmpty()) {
            prompts().information(parentWidget(), QStringLiteral("提示"),
                                  QStringLiteral("未找到关联家庭成员"));
            return;
        }
        // Rows follow residents_with_house_no's id order, and the looked-up person is among them.
        m_table->setRowCount(int(members.size()));
        for (int r = 0; r < members.size(); ++r) {
            const FamilyMember& m = members.at(r);
            const QStringList cells = {m.name, m.idcard, m.gender, m.relation, m.phone, m.house_no};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells.at(c));
                item->setTextAlignment(Qt::AlignCenter);
                m_table->setItem(r, c, item);
            }
        }
    } catch (const std::exception& e) {
        prompts().critical(parentWidget(), QStringLiteral("错误"),
                           QStringLiteral("加载家庭成员失败：") + QString::fromUtf8(e.what()));
    }
}
