/*
 * Adapts the generic register page to residents. Its listing hides three labelled columns and all
 * custom columns, adds an ID-card mark to the names of residents with a photo, and opens the
 * resident detail in place of the generic one. It also keeps household records in step with
 * residents: a toolbar button derives every house number in one pass, and on_data_changed derives
 * the house numbers an add, edit or delete touched, or all of them after an import. Each sync
 * writes a line to the sync log.
 */
#include "residents/resident_page.h"

#include "core/console.h"
#include "core/database.h"
#include "core/logs.h"
#include "records/column_layout.h"
#include "records/generic_add_dialog.h"
#include "records/register_table_model.h"
#include "residents/household_derivation.h"
#include "residents/id_card_photos.h"
#include "residents/resident_detail_dialog.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

namespace {
const QString NAME_LABEL = QStringLiteral("姓名");
const QString ID_CARD_MARK = QStringLiteral(" 🪪");
const QString ID_CARD_TOOLTIP = QStringLiteral("已上传身份证照片");

void sync_log(const QString& line) {
    write_sync_log(QStringLiteral("[居民变更] ") + line);
}

// Derives one house number, with a sync-log line saying why.
void derive(const QString& house_no, const QString& reason) {
    sync_log(reason + QStringLiteral("，同步门牌号: ") + house_no);
    sync_household(house_no);
}

// The stored house number of a resident; empty when it has none or cannot be read.
QString house_no_of(qint64 resident_id) {
    auto conn = open_db();
    const auto row =
        conn->query_one(QStringLiteral("SELECT house_no FROM resident WHERE id=?"), {resident_id});
    return row ? row->text(0) : QString();
}
}  // namespace

ResidentPage::ResidentPage(const QString& title_, const QList<ModuleColumn>& columns_,
                           const QString& table_name_, QWidget* parent, AppContext* context)
    : GenericTablePage(title_, columns_, table_name_, parent, context, NoInitialListing{}) {
    setObjectName(QStringLiteral("residentPage"));
    sync_households_button = new QPushButton(QStringLiteral("🔄 同步居户档案"), this);
    sync_households_button->setObjectName(QStringLiteral("btnInfo"));
    sync_households_button->setCursor(Qt::PointingHandCursor);
    toolbar_layout->insertWidget(header_button_position(), sync_households_button);
    connect(sync_households_button, &QPushButton::clicked, this, &ResidentPage::sync_households);
    // The first listing is loaded here, after the sync button has been placed in the toolbar.
    load_data();
}

// These labels are hidden only in the list; the detail dialog still shows them.
bool ResidentPage::is_hidden_label(const QString& label) {
    return label == QStringLiteral("开户行") || label == QStringLiteral("所属村组") ||
           label == QStringLiteral("银行卡号");
}

// Hides columns by position, so it relies on the table's columns following the order of `columns`.
void ResidentPage::hide_list_columns() {
    for (int c = 0; c < columns.size(); ++c)
        table->setColumnHidden(
            c, is_hidden_label(columns.at(c).label) || is_custom_key(columns.at(c).column));
}

void ResidentPage::load_data() {
    ListingFilter filter;
    filter.limit = LIST_LIMIT;
    filter.with_custom = false;  // custom columns are hidden here
    std::optional<RegisterListing> listing =
        list_register(table_name, columns, search_edit->text(), filter);
    // Falls back to the base listing, which has no ID-card marks, and still hides the same
    // columns.
    if (!listing) {
        console_print(QStringLiteral("加载居民数据失败: 改用完整列表"));
        GenericTablePage::load_data();
        hide_list_columns();
        return;
    }
    // The ID-card mark: one query for every resident with a photo, then the listed names.
    const int name_column = int(labels().indexOf(NAME_LABEL));
    QList<int> marked;
    if (name_column >= 0 && name_column < listing->column_count() && listing->row_count() > 0) {
        const QSet<qint64> with_photo = residents_with_id_card_photo();
        if (!with_photo.isEmpty()) {
            // The mark is appended to the name's UTF-8 bytes; for example, 张三 is shown as "张三 🪪".
            const QByteArray mark = ID_CARD_MARK.toUtf8();
            const TextColumn& names = listing->columns.at(name_column);
            TextColumn shown;
            shown.reserve(names.size(), 0);
            for (int row = 0; row < listing->row_count(); ++row) {
                const QByteArrayView name = names.bytes_at(row);
                // listing->ids is row-parallel with the columns, so each row's id decides whether
                // its name is marked.
                if (with_photo.contains(listing->ids.at(row))) {
                    const QByteArray text = name.toByteArray() + mark;
                    shown.append(text.constData(), text.size());
                    marked << row;
                } else {
                    shown.append(name.data(), name.size());
                }
            }
            listing->columns[name_column] = std::move(shown);
        }
    }
    show_listing(std::move(*listing));
    // The tooltips are set after show_listing has filled the model, only on the rows that got the
    // mark.
    for (int row : marked) model->set_cell_tooltip(row, name_column, ID_CARD_TOOLTIP);
    hide_list_columns();
}

// Reloads after the detail closes, so values saved in the detail appear in the list.
void ResidentPage::view_detail() {
    const std::optional<qint64> id = current_record_id();
    if (!id) return;
    show_resident_detail(*id, this, context());
    load_data();
}

// Accepts any variant whose trimmed text is a positive integer; " 42 " becomes 42. It returns
// false for text that is not a number, an id ≤ 0, an id with no resident row, or a database error;
// in each of these cases no dialog opens.
bool ResidentPage::open_resident_detail(const QVariant& resident_id) {
    bool numeric = false;
    const qint64 id = resident_id.toString().trimmed().toLongLong(&numeric);
    if (!numeric || id <= 0) return false;
    try {
        auto conn = open_db();
        if (!conn->query_one(QStringLiteral("SELECT 1 FROM resident WHERE id=?"), {id}))
            return false;
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[打开居民详情] 失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
    show_resident_detail(id, this, context());
    load_data();
    return true;
}

void ResidentPage::sync_households() {
    try {
        const int total = int(resident_house_numbers().size());
        // One pass over residents and households gives what deriving each number in turn
        // gives; a village of 30 000 house numbers would otherwise wait minutes.
        const HouseholdSyncStats stats = sync_all_households();
        // The list is reloaded before the result is checked, so it shows whatever the sync wrote,
        // even on failure.
        load_data();
        if (!stats.ok) {
            prompts().critical(this, QStringLiteral("同步失败"),
                               QStringLiteral("居户档案同步失败，详见 sync_log.txt"));
            return;
        }
        prompts().information(this, QStringLiteral("同步完成"),
                              QStringLiteral("已同步 %1/%2 户居户档案").arg(total).arg(total));
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("同步失败"), QString::fromUtf8(e.what()));
    }
}

// Exceptions are written to the sync log and the console only; the user sees no prompt.
void ResidentPage::on_data_changed(const QString& action, const DataChange& change) {
    try {
        if (action == QStringLiteral("add")) {
            // The new resident's id comes from the dialog's edit_id. Without a dialog or an id, no
            // house number is found, and only a skip line is logged.
            const std::optional<qint64> id = change.dlg ? change.dlg->edit_id : std::nullopt;
            const QString house_no = id ? house_no_of(*id) : QString();
            if (house_no.isEmpty())
                sync_log(QStringLiteral("新增居民无门牌号，跳过居户同步"));
            else
                derive(house_no, QStringLiteral("新增居民"));
        } else if (action == QStringLiteral("edit")) {
            // The old number is derived first, and the new one only when it differs. A resident
            // who moves updates both households, while an unchanged number is derived once.
            if (!change.old_house_no.isEmpty())
                derive(change.old_house_no, QStringLiteral("编辑居民（原门牌号）"));
            const std::optional<qint64> id = change.dlg ? change.dlg->edit_id : std::nullopt;
            const QString house_no = id ? house_no_of(*id) : QString();
            if (!house_no.isEmpty() && house_no != change.old_house_no)
                derive(house_no, QStringLiteral("编辑居民（新门牌号）"));
        } else if (action == QStringLiteral("delete")) {
            // Derives each house number of the deleted residents as it appears in the list.
            for (const QString& house_no : change.deleted_house_nos)
                derive(house_no, QStringLiteral("删除居民"));
        } else if (action == QStringLiteral("import")) {
            // An import may bring thousands of house numbers: one pass derives them all.
            sync_log(
                QStringLiteral("批量导入%1名居民，同步全部居户").arg(change.imported_ids.size()));
            sync_all_households();
        }
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("居户同步失败: ") + QString::fromUtf8(e.what());
        sync_log(text);
        console_print(text);
    }
}
