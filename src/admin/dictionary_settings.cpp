/*
 * Stores the display dictionary in the table dict_config, keyed by original_text, and turns every
 * outcome into a UiResult the page can show. load_dict_entries merges the fixed preset texts with
 * the stored rows. add_dict_entry and delete_dict_entry each change one row, and save_dict_entries
 * writes the page's whole table in one transaction and logs it. Texts are measured trimmed against
 * DICT_TEXT_MAX, and writes stamp created_at and updated_at with get_sync_stamp().
 */
#include "admin/dictionary_settings.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "core/logs.h"

namespace {
UiResult error(const QString& title, const QString& text) {
    return {false, {QStringLiteral("error"), title, text}};
}
UiResult warning(const QString& text) {
    return {false, {QStringLiteral("warning"), QStringLiteral("提示"), text}};
}
// With DICT_TEXT_MAX at 50, too_long("原始文字") gives 原始文字不能超过50个字.
QString too_long(const QString& what) {
    return what + QStringLiteral("不能超过") + QString::number(DICT_TEXT_MAX) +
           QStringLiteral("个字");
}
}  // namespace

const QStringList& dict_preset_texts() {
    static const QStringList texts = {
        QStringLiteral("居民信息"),     QStringLiteral("居户档案"),   QStringLiteral("学生管理"),
        QStringLiteral("开具证明"),     QStringLiteral("办公文件夹"), QStringLiteral("数据同步"),
        QStringLiteral("数据备份恢复"), QStringLiteral("操作日志"),   QStringLiteral("功能管理"),
        QStringLiteral("平台设置"),     QStringLiteral("首页设置"),   QStringLiteral("子账号管理"),
        QStringLiteral("数据审核"),     QStringLiteral("系统管理"),   QStringLiteral("应用中心"),
        QStringLiteral("首页")};
    return texts;
}

QList<DictEntry> load_dict_entries() {
    QList<DictEntry> entries;
    // Presets start unstored, empty and unchecked, so each one always has a row at its fixed
    // index, even when the database holds nothing or cannot be read.
    for (const QString& text : dict_preset_texts()) entries << DictEntry{text, {}, false, false};
    try {
        auto conn = open_db();
        for (const DbRow& row : conn->query(QStringLiteral(
                 "SELECT original_text, custom_text, enabled FROM dict_config ORDER BY id"))) {
            // Only an enabled value of exactly 1 counts as checked.
            const DictEntry stored{row.text(0), row.text(1), row[2].toInt() == 1, true};
            // A stored preset replaces its placeholder in place; any other text is appended in id
            // order. For example, stored rows 首页 then 村务 give the sixteen presets with 首页 filled
            // at index 15, then 村务 at index 16.
            const int preset = dict_preset_texts().indexOf(stored.original);
            if (preset >= 0)
                entries[preset] = stored;
            else
                entries << stored;
        }
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[字典] 读取失败: ") + QString::fromUtf8(e.what()));
    }
    return entries;
}

UiResult add_dict_entry(const QString& original_text, const QString& custom_text) {
    const QString original = original_text.trimmed();
    const QString custom = custom_text.trimmed();
    // Only the original must be non-empty; an empty custom text is stored as given.
    if (original.isEmpty()) return warning(QStringLiteral("请输入原始文字"));
    if (original.size() > DICT_TEXT_MAX) return warning(too_long(QStringLiteral("原始文字")));
    if (custom.size() > DICT_TEXT_MAX) return warning(too_long(QStringLiteral("自定义文字")));
    try {
        auto conn = open_db();
        // The existence check and the write run in one transaction, so they commit together.
        DbTransaction tx(*conn);
        const QString stamp = get_sync_stamp();
        // An existing original is updated and switched on again rather than inserted a second
        // time.
        if (conn->query_one(QStringLiteral("SELECT 1 FROM dict_config WHERE original_text=?"),
                            {original}))
            conn->exec(QStringLiteral("UPDATE dict_config SET custom_text=?, enabled=1, "
                                      "updated_at=? WHERE original_text=?"),
                       {custom, stamp, original});
        else
            conn->exec(QStringLiteral("INSERT INTO dict_config (original_text, custom_text, "
                                      "enabled, created_at, updated_at) VALUES (?, ?, 1, ?, ?)"),
                       {original, custom, stamp, stamp});
        tx.commit();
        return {true, {}};
    } catch (const std::exception& e) {
        return error(QStringLiteral("错误"),
                     QStringLiteral("添加失败：") + QString::fromUtf8(e.what()));
    }
}

UiResult delete_dict_entry(const QString& original) {
    try {
        auto conn = open_db();
        // Deleting a text that has no row still reports success.
        conn->exec(QStringLiteral("DELETE FROM dict_config WHERE original_text=?"), {original});
        return {true, {}};
    } catch (const std::exception& e) {
        return error(QStringLiteral("错误"),
                     QStringLiteral("删除失败：") + QString::fromUtf8(e.what()));
    }
}

DictSaveResult save_dict_entries(const QList<DictEntry>& rows, const QString& op_user) {
    DictSaveResult out;
    // Every row is checked before anything is written, so one overlong custom text refuses the
    // whole save and nothing reaches the database.
    for (const DictEntry& row : rows)
        if (row.custom.trimmed().size() > DICT_TEXT_MAX) {
            out.result = warning(row.original + QStringLiteral("：") +
                                 too_long(QStringLiteral("自定义文字")));
            return out;
        }
    try {
        auto conn = open_db();
        DbTransaction tx(*conn);
        const QString stamp = get_sync_stamp();
        for (const DictEntry& row : rows) {
            const QString custom = row.custom.trimmed();
            // Whether a row exists is asked of the database for each row, because the rows built
            // by table_entries leave the stored flag false.
            const bool stored =
                conn->query_one(QStringLiteral("SELECT 1 FROM dict_config WHERE original_text=?"),
                                {row.original})
                    .has_value();
            // An untouched row is skipped and not counted: no text, unchecked and never stored. A
            // stored row is always written, even when it has been emptied and unchecked.
            if (custom.isEmpty() && !row.enabled && !stored) continue;
            if (stored)
                conn->exec(QStringLiteral("UPDATE dict_config SET custom_text=?, enabled=?, "
                                          "updated_at=? WHERE original_text=?"),
                           {custom, row.enabled ? 1 : 0, stamp, row.original});
            else
                conn->exec(
                    QStringLiteral("INSERT INTO dict_config (original_text, custom_text, "
                                   "enabled, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"),
                    {row.original, custom, row.enabled ? 1 : 0, stamp, stamp});
            // Example: a preset newly given a text but left unchecked, plus one stored row that is
            // checked, gives written 2 and checked 1.
            ++out.written;
            if (row.enabled) ++out.checked;
        }
        tx.commit();
    } catch (const std::exception& e) {
        // The transaction is left uncommitted, the counts are reset to zero, and no log entry is
        // made.
        out.written = out.checked = 0;
        out.result = error(QStringLiteral("失败"),
                           QStringLiteral("保存失败：") + QString::fromUtf8(e.what()));
        return out;
    }
    const QString written = QString::number(out.written);
    const QString checked = QString::number(out.checked);
    // The log entry and the success message use the same two counts.
    add_log(op_user, QStringLiteral("字典管理"),
            QStringLiteral("保存字典配置：") + written + QStringLiteral("项，启用") + checked +
                QStringLiteral("项"));
    out.result = {
        true,
        {QStringLiteral("info"), QStringLiteral("成功"),
         QStringLiteral("字典配置已保存并生效！\n\n保存：") + written +
             QStringLiteral("项\n启用：") + checked + QStringLiteral("项\n左侧菜单已自动刷新。")}};
    return out;
}
