/*
 * Shows the tag statistics page and the dialog that lists the people of one tag. load_tags asks
 * count_tags for the counts of the chosen module, or of every module. It fills one row per tag
 * with its count and share of the total, and remembers each row's tag configuration in m_shown. A
 * row's 查看人员 button hands that configuration to TagPersonDialog, which queries tag_people once
 * while it is built and lists the result. Each load opens its own connection and shows errors in a
 * prompt instead of passing them on.
 */
#include "residents/tag_manage_page.h"

#include "core/console.h"
#include "core/database.h"
#include "residents/record_tables.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The first combo entry is not a module name; before querying it is turned into an empty module
// filter.
const QString ALL_MODULES = QStringLiteral("全部模块");

// Rows are 38 pixels high so the 26-pixel button, with its 2-pixel top and bottom margins, fits
// inside the cell.
QTableWidget* make_table(QWidget* parent, const QString& name, const QStringList& headers) {
    QTableWidget* table = make_list_table(parent, name, headers);
    table->verticalHeader()->setDefaultSectionSize(38);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}
}  // namespace

// Any module other than the four listed, including an empty name, gets the neutral grey.
QString tag_module_color(const QString& module) {
    if (module == QStringLiteral("党建管理")) return QStringLiteral("#e74c3c");
    if (module == QStringLiteral("民政管理")) return QStringLiteral("#f39c12");
    if (module == QStringLiteral("乡村振兴")) return QStringLiteral("#27ae60");
    if (module == QStringLiteral("军人事务")) return QStringLiteral("#3498db");
    return QStringLiteral("#606266");
}

TagManagePage::TagManagePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tagManagePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* heading = new QLabel(QStringLiteral("🏷️ 标签管理"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    auto* description = new QLabel(
        QStringLiteral(
            "系统自动从各业务模块统计人员标签，点击「查看人员」可查看该标签下的所有人员明细。"),
        this);
    description->setObjectName(QStringLiteral("hintText"));
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* toolbar = new QHBoxLayout();
    toolbar->addWidget(new QLabel(QStringLiteral("按模块筛选："), this));
    m_module = new QComboBox(this);
    m_module->setObjectName(QStringLiteral("module_choice"));
    m_module->addItem(ALL_MODULES);
    m_module->addItems(tag_modules());
    m_module->setMinimumWidth(140);
    toolbar->addWidget(m_module);
    toolbar->addStretch();
    auto* reload = new QPushButton(QStringLiteral("刷新统计"), this);
    reload->setObjectName(QStringLiteral("btnInfo"));
    connect(reload, &QPushButton::clicked, this, &TagManagePage::load_tags);
    toolbar->addWidget(reload);
    layout->addLayout(toolbar);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("tag_summary"));
    m_summary->setStyleSheet(QStringLiteral("font-weight: bold; color: #1e3a5f;"));
    layout->addWidget(m_summary);
    m_table =
        make_table(this, QStringLiteral("tags_table"),
                   {QStringLiteral("标签名称"), QStringLiteral("来源模块"),
                    QStringLiteral("人员数量"), QStringLiteral("占比"), QStringLiteral("操作")});
    layout->addWidget(m_table, 1);
    // This is connected only after the table and summary exist, because filling the combo above
    // already changes its current index.
    connect(m_module, &QComboBox::currentIndexChanged, this, &TagManagePage::load_tags);
    // The first load runs in the constructor, so the page opens with the counts of all modules.
    load_tags();
}

void TagManagePage::load_tags() {
    try {
        const QString module = m_module->currentText();
        auto conn = open_db();
        const QList<TagCount> counts =
            count_tags(*conn, module == ALL_MODULES ? QString() : module);
        // The total is the sum of all shown counts and is the base of every share; for example,
        // counts 30 and 10 give a total of 40, and the shares are worked out from 30 of 40 and 10
        // of 40.
        qint64 total = 0;
        for (const TagCount& count : counts) total += count.count;
        // m_shown is rebuilt in step with the rows, so a row number always finds its own tag.
        m_shown.clear();
        m_table->setRowCount(int(counts.size()));
        for (int row = 0; row < counts.size(); ++row) {
            const TagConfigEntry& entry = *counts.at(row).entry;
            m_shown << &entry;
            auto* name = new QTableWidgetItem(entry.tag);
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
            name->setForeground(QColor(tag_module_color(entry.module)));
            m_table->setItem(row, 0, name);
            m_table->setItem(row, 1, new QTableWidgetItem(entry.module));
            m_table->setItem(row, 2, new QTableWidgetItem(QString::number(counts.at(row).count)));
            m_table->setItem(row, 3,
                             new QTableWidgetItem(tag_share_text(counts.at(row).count, total)));
            auto* cell = new QWidget(m_table);
            auto* cell_layout = new QHBoxLayout(cell);
            cell_layout->setContentsMargins(4, 2, 4, 2);
            auto* view = new QPushButton(QStringLiteral("查看人员"), cell);
            view->setObjectName(QStringLiteral("btnInfo"));
            view->setStyleSheet(
                QStringLiteral("QPushButton { padding: 0px 10px; font-size: 12px; }"));
            view->setFixedHeight(26);
            // The row is captured by value, and show_people looks it up in m_shown at click time.
            connect(view, &QPushButton::clicked, this, [this, row] { show_people(row); });
            cell_layout->addWidget(view);
            cell_layout->addStretch();
            m_table->setCellWidget(row, 4, cell);
        }
        m_summary->setText(
            QStringLiteral("共 %1 个标签，总计 %2 人").arg(counts.size()).arg(total));
    } catch (const std::exception& e) {
        // A failed load is printed to the console and shown in a prompt; the rows of an earlier
        // load can stay in the table.
        const QString error = QString::fromUtf8(e.what());
        console_print(QStringLiteral("标签管理加载失败: ") + error);
        prompts().critical(this, QStringLiteral("错误"), QStringLiteral("加载标签失败：") + error);
    }
}

void TagManagePage::show_people(int row) {
    // Ignores rows outside the range of the last load.
    if (row < 0 || row >= m_shown.size()) return;
    // The dialog is modal and is destroyed when it closes; the tag name passed in is the entry's
    // own tag.
    TagPersonDialog dialog(m_shown.at(row)->tag, *m_shown.at(row), this);
    dialog.exec();
}

TagPersonDialog::TagPersonDialog(const QString& tag_name, const TagConfigEntry& tag_config,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("tagPersonDialog"));
    setWindowTitle(tag_name + QStringLiteral(" - 人员明细"));
    resize(800, 520);
    auto* layout = new QVBoxLayout(this);
    auto* heading =
        new QLabel(QStringLiteral("【") + tag_name + QStringLiteral("】人员列表（来源：") +
                       tag_config.module + QStringLiteral("）"),
                   this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    m_table =
        make_table(this, QStringLiteral("people_table"),
                   {QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
                    QStringLiteral("联系电话"), QStringLiteral("来源模块")});
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnDefault"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The query runs after the layout is built, so on a failure the dialog still opens, with an
    // empty table behind the error prompt.
    try {
        auto conn = open_db();
        const QList<TagPerson> people = tag_people(*conn, tag_config);
        m_table->setRowCount(int(people.size()));
        for (int row = 0; row < people.size(); ++row) {
            const TagPerson& p = people.at(row);
            // The last column repeats the tag's module for every person.
            const QStringList cells{p.name, p.id_number, p.gender, p.phone, tag_config.module};
            for (int c = 0; c < cells.size(); ++c)
                m_table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        }
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("加载人员明细失败：") + QString::fromUtf8(e.what()));
    }
}
