/*
 * Shows the households register with a search box. Each load_data call derives all households from
 * the residents before listing, and adding or editing a record first recounts members for the
 * entered house number, then reloads and logs. The detail dialog gains up to three sections from
 * the household's exact house number: family members, the head's moved-out children and the head's
 * related households. Each section opens its own connection. A failure in the first section stops
 * the whole extra content, while a failure in a later section is only printed.
 */
#include "residents/household_page.h"

#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "core/logs.h"
#include "records/generic_add_dialog.h"
#include "records/record_detail.h"
#include "residents/family_links.h"
#include "residents/household_listing.h"
#include "residents/record_tables.h"
#include "residents/resident_detail_dialog.h"
#include "ui/prompts.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Built once on first call and reused by every relations-table double-click, mapping the detail
// labels to columns of family_relations.
const QList<ModuleColumn>& relation_detail_columns() {
    static const QList<ModuleColumn> columns = {
        {QStringLiteral("户主1"), QStringLiteral("household_name_1")},
        {QStringLiteral("关系类型"), QStringLiteral("relation_type")},
        {QStringLiteral("户主2"), QStringLiteral("household_name_2")},
        {QStringLiteral("备注"), QStringLiteral("description")}};
    return columns;
}
}  // namespace

int set_household_member_count(const QString& house_no) {
    // A blank house number runs no query and returns 0, so no household is touched.
    if (house_no.isEmpty()) return 0;
    try {
        auto conn = open_db();
        const int count =
            conn->scalar(QStringLiteral("SELECT COUNT(*) FROM resident WHERE house_no=?"),
                         {house_no})
                .toInt();
        // A count of 0 leaves family_count as stored, so households whose residents all left keep
        // their old count.
        if (count > 0)
            conn->exec(QStringLiteral("UPDATE household SET family_count=? WHERE house_no=?"),
                       {QString::number(count), house_no});
        return count;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("更新家庭人数失败: ") + error_text(e));
        return -1;
    }
}

HouseholdPage::HouseholdPage(const QString& title_, const QList<ModuleColumn>& columns_,
                             const QString& table_name_, QWidget* parent, AppContext* context)
    : GenericTablePage(title_, columns_, table_name_, parent, context, NoInitialListing{}) {
    setObjectName(QStringLiteral("householdPage"));
    load_data();
}

void HouseholdPage::load_data() {
    // Households follow the residents: every house number is derived before the listing (in
    // one pass; households no resident carries any more stay as they are).
    if (auto listing = derive_and_list_households(table_name, columns,
                                                  search_edit ? search_edit->text() : QString()))
        show_listing(std::move(*listing));
}

void HouseholdPage::apply_member_count(const QString& house_no) {
    // Trimmed before the exact-text match, so stray spaces typed in the dialog do not miss every
    // resident; the returned count, including -1, is ignored.
    set_household_member_count(house_no.trimmed());
}

void HouseholdPage::add_record() {
    GenericAddDialog dlg(columns, table_name, std::nullopt, {}, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The recount runs before load_data so the reloaded listing shows it.
    apply_member_count(dlg.input_text(QStringLiteral("门牌号")));
    load_data();
    add_log(CURRENT_USER.get(), QStringLiteral("新增"), QStringLiteral("在%1新增记录").arg(title));
}

void HouseholdPage::edit_record() {
    EditValues values;
    const std::unique_ptr<GenericAddDialog> dlg = exec_editor_on_current(values);
    // Without an accepted editor there is no recount, reload or log entry.
    if (!dlg) return;
    apply_member_count(dlg->input_text(QStringLiteral("门牌号")));
    load_data();
    add_log(CURRENT_USER.get(), QStringLiteral("编辑"), QStringLiteral("在%1编辑记录").arg(title));
}

void HouseholdPage::build_extra_detail_content(const LabelValues& detail_data,
                                               QVBoxLayout* layout) {
    // The dialog owns every widget added below and is the context of each double-click connection,
    // so the handlers go away with it.
    QWidget* dialog = layout->parentWidget();
    QString house_no;
    // Maps each detail label back to its column to find the house number; the first match wins,
    // and none means no extra sections.
    for (const auto& [label, value] : detail_data)
        if (column_for(label) == QStringLiteral("house_no")) {
            house_no = value;
            break;
        }
    if (house_no.isEmpty()) return;

    // Declared outside the try so the later sections can use the head after the first connection
    // is gone.
    std::optional<FamilyMember> head;
    try {
        auto conn = open_db();
        const QList<FamilyMember> members = family_by_exact_house_no(*conn, house_no);
        layout->addWidget(
            make_section_heading(dialog, QStringLiteral("👨👩👧👦 家庭成员（双击行查看居民详情）")));
        layout->addWidget(make_separator(dialog));
        // Returning here also skips the head lookup, so no children or relations section appears.
        if (members.isEmpty()) {
            layout->addWidget(make_hint_label(dialog, QStringLiteral("暂无家庭成员")));
            return;
        }
        // rows and ids are filled in the same order, so a table row index is also the index of
        // that resident's id.
        QList<QStringList> rows;
        QList<qint64> ids;
        for (const FamilyMember& m : members) {
            rows << QStringList{m.name, m.relation, m.idcard, m.phone, m.gender};
            ids << m.id;
        }
        auto* table = make_record_table(
            dialog, QStringLiteral("family_members_table"),
            {QStringLiteral("姓名"), QStringLiteral("与户主关系"), QStringLiteral("身份证号"),
             QStringLiteral("联系电话"), QStringLiteral("性别")},
            rows);
        // ids is copied into the handler; the bounds check ignores rows outside it.
        connect(table, &QTableWidget::cellDoubleClicked, dialog, [this, dialog, ids](int row, int) {
            if (row >= 0 && row < ids.size()) show_resident_detail(ids.at(row), dialog, context());
        });
        layout->addWidget(table);
        layout->addWidget(make_hint_label(
            dialog, QStringLiteral("共 %1 名家庭成员（双击行查看详情，数据实时关联居民信息表）")
                        .arg(members.size())));
        // Looked up only after the members table is built; with no head, the two later sections
        // are skipped.
        head = head_by_exact_house_no(*conn, house_no);
    } catch (const std::exception& e) {
        // The red label ends the extra content; the later sections need the head, which is not
        // read after an error.
        auto* failed = new QLabel(QStringLiteral("加载家庭成员失败：") + error_text(e), dialog);
        failed->setObjectName(QStringLiteral("family_error"));
        failed->setStyleSheet(QStringLiteral("color: #dc2626;"));
        layout->addWidget(failed);
        return;
    }
    if (!head) return;

    // Each later section has its own connection and try, so one failing is printed and the other
    // still shows.
    try {
        auto conn = open_db();
        const QList<MovedOutChild> children = moved_out_children_of(*conn, head->id);
        // With no children, nothing is added, not even a heading.
        if (!children.isEmpty()) {
            QList<QStringList> rows;
            QList<qint64> ids;
            for (const MovedOutChild& c : children) {
                rows << QStringList{c.name, c.gender, c.phone, c.current_address, c.relation};
                ids << c.id;
            }
            layout->addWidget(make_section_heading(
                dialog, QStringLiteral("🚪 迁出子女（共%1人）").arg(children.size())));
            auto* table = make_record_table(
                dialog, QStringLiteral("moved_out_table"),
                {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("联系电话"),
                 QStringLiteral("现住址"), QStringLiteral("与户主关系")},
                rows);
            // Opens the generic detail of moved_out_children for the row's id, with the dialog as
            // parent.
            connect(table, &QTableWidget::cellDoubleClicked, dialog, [dialog, ids](int row, int) {
                if (row >= 0 && row < ids.size())
                    helintong::_show_generic_record_detail(QStringLiteral("moved_out_children"),
                                                           moved_out_detail_columns(), ids.at(row),
                                                           QStringLiteral("迁出子女"), dialog);
            });
            layout->addWidget(table);
            layout->addWidget(make_hint_label(
                dialog, QStringLiteral("共 %1 名迁出子女（数据实时关联迁出子女模块）")
                            .arg(children.size())));
        }
    } catch (const std::exception& e) {
        console_print(QStringLiteral("加载迁出子女区域失败: ") + error_text(e));
    }

    try {
        auto conn = open_db();
        const QList<FamilyRelation> relations = family_relations_of(*conn, head->id);
        // With no relations, nothing is added, not even a heading.
        if (!relations.isEmpty()) {
            QList<QStringList> rows;
            QList<qint64> ids;
            for (const FamilyRelation& r : relations) {
                rows << QStringList{r.other_name, r.relation_type, r.description};
                ids << r.id;
            }
            layout->addWidget(make_section_heading(
                dialog, QStringLiteral("🔗 关联户（共%1条）").arg(relations.size())));
            auto* table = make_record_table(
                dialog, QStringLiteral("relations_table"),
                {QStringLiteral("对方户主"), QStringLiteral("关系类型"), QStringLiteral("备注")},
                rows);
            // Opens the generic detail of family_relations with the column mapping above.
            connect(table, &QTableWidget::cellDoubleClicked, dialog, [dialog, ids](int row, int) {
                if (row >= 0 && row < ids.size())
                    helintong::_show_generic_record_detail(QStringLiteral("family_relations"),
                                                           relation_detail_columns(), ids.at(row),
                                                           QStringLiteral("家庭关系"), dialog);
            });
            layout->addWidget(table);
            layout->addWidget(make_hint_label(
                dialog, QStringLiteral("共 %1 条关联户记录（数据实时关联家庭关系模块）")
                            .arg(relations.size())));
        }
    } catch (const std::exception& e) {
        console_print(QStringLiteral("加载关联户区域失败: ") + error_text(e));
    }
}
