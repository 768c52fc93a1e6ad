#pragma once
// Reading, saving and deleting one register's records together with their custom-column
// values, as the register page, its editor and its detail view use them. Results carry the
// texts the dialogs show.

#include "core/app_context.h"
#include "core/module_registry.h"
#include "core/op_result.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class SqliteConnection;

using LabelValues = QList<QPair<QString, QString>>;  // (label, text) in page order

// ---- reading ----

enum class ReadStatus { Ok, NotFound, Failed };

// The shown values of one record, one per effective column: a real column as stored text (NULL
// as empty), a custom column its custom_data value when `with_custom` (else empty), a label
// without a key empty. Throws DbError; nullopt when the record does not exist.
std::optional<QVector<QString>> read_record_values(SqliteConnection& conn, const QString& table,
                                                   const QList<ModuleColumn>& columns,
                                                   qint64 record_id, bool with_custom = true);

// Initial values of the editor in edit mode.
struct EditValues {
    ReadStatus status = ReadStatus::Failed;
    QString message;                    // "未找到该记录", or the error text
    QHash<QString, QString> edit_data;  // column key -> text, plus the link id columns
    QString old_house_no;  // the stored "门牌号" value (empty without such a column)
};
EditValues load_edit_values(const QString& table, const QList<ModuleColumn>& columns,
                            qint64 record_id);

// The pairs a detail dialog shows.
struct DetailValues {
    ReadStatus status = ReadStatus::Failed;
    QString message;
    LabelValues detail_data;
    // What the editor starts from when opened from the detail: key -> text, plus the stored
    // link ids (household_id of moved_out_children, household_id_1/_2 of family_relations,
    // group_id of resident).
    QHash<QString, QString> edit_data;
};
// The page detail: real and custom columns.
DetailValues load_detail_values(const QString& table, const QList<ModuleColumn>& columns,
                                qint64 record_id);
// The detail of any table: real columns only, every other label empty.
DetailValues load_generic_detail(const QString& table, const QList<ModuleColumn>& columns,
                                 qint64 record_id);

// ---- saving from the page detail ----

// Writes the boxes of the real and custom columns (trimmed) and a new sync_stamp in one
// transaction. A box that still holds the text it was `shown` with is not written, so that a
// change saved meanwhile stays and nothing the clerk left alone is rewritten.
// ok -> "保存成功"; otherwise the error text.
OpResult save_detail_values(const QString& table, const QList<ModuleColumn>& columns,
                            qint64 record_id, const QStringList& texts,
                            const QStringList& shown = {});

// ---- the editor ----

// A link input of the editor (a chosen resident).
struct ResidentLink {
    QString id;
    QString name;
};

// What the editor's inputs hold when "保存" is pressed. Inputs belong to column keys: two
// columns may carry one label.
struct EditorInputs {
    QHash<QString, QString> texts;  // column key -> text of a text box or choice
    QSet<QString> choice_keys;      // keys whose input is a choice (not trimmed)
    QString supporters_json;  // kept JSON of "赡养抚养扶养人" (empty when none was set)
    QString group_id = QStringLiteral("0");  // the group row's choice; "0" for no group
    QHash<QString, ResidentLink> links;      // household reference column -> chosen resident
    QHash<QString, QString> completion_names;  // entry of a resident completion list -> name
    // Editing: the values the inputs started from (key -> text, link ids included). A column
    // whose input still holds its starting value is not written, so that a change saved
    // meanwhile by someone else is not reverted.
    QHash<QString, QString> initial;
    bool editing = false;
};
// Column/value pairs in form order, custom keys included.
using ColumnValues = QList<QPair<QString, QString>>;
ColumnValues collect_editor_pairs(const QString& table, const QList<ModuleColumn>& columns,
                                  const EditorInputs& inputs);

struct SaveRecordResult {
    bool ok = false;
    QString message;       // failure: "错误：" + error text
    qint64 record_id = 0;  // the edited or inserted record
    FieldList submitted;  // what goes to the master: real pairs (+ sync_stamp when added, + id when
                          // edited)
};
// Writes the pairs (real columns and sync_stamp; custom values to custom_data) in one
// transaction. `edit_id` empty = add. Editing a record that no longer exists fails.
SaveRecordResult save_record(const QString& table, std::optional<qint64> edit_id,
                             const ColumnValues& pairs);

// The editor's submission to a connected master. Empty when nothing is to be shown, else the
// text of the warning "同步提示".
QString submit_saved_record(MasterServices* services, const QString& table,
                            const SaveRecordResult& saved);

// The editor's "保存" in its order: collect the pairs, write them (one transaction), submit to a
// connected master. On failure `message` is the text of "保存失败"; on success a non-empty
// `sync_warning` is the text of the warning "同步提示".
struct EditorSaveResult {
    bool ok = false;
    QString message;
    qint64 record_id = 0;
    QString sync_warning;
};
EditorSaveResult save_editor_record(const QString& table, const QList<ModuleColumn>& columns,
                                    std::optional<qint64> edit_id, const EditorInputs& inputs,
                                    MasterServices* services);

// Operation log rows written by the page after the editor was accepted.
void log_record_added(const QString& title);   // "新增" / "在{title}新增记录"
void log_record_edited(const QString& title);  // "编辑" / "在{title}编辑记录"

// ---- deleting ----

struct DeleteResult {
    bool ok = false;
    QString message;  // "已成功删除 {n} 条记录" + master suffix, or the error text
    int deleted = 0;
    QVector<qint64> deleted_ids;
    QStringList deleted_house_nos;  // non-empty house numbers, for resident only
};
// Deletes the records (in the given order: the page passes its rows bottom-up) and their
// custom_data rows in one transaction; records already gone are skipped and not counted.
// Nothing is written on failure.
DeleteResult delete_records(const QString& table, const QVector<qint64>& ids);
// Sends one delete request per id to a connected master: the suffix of the result message
// (empty without a connected master).
QString master_delete_suffix(MasterServices* services, const QString& table,
                             const QVector<qint64>& ids);
// The page's whole batch: delete, operation log "删除", master submission, message.
DeleteResult delete_register_records(const QString& title, const QString& table,
                                     const QVector<qint64>& ids, MasterServices* services);

// ---- supporters from the list ----

// The stored supporters JSON of a record; empty on any failure.
QString read_supporters(const QString& table, qint64 record_id);
// Writes the JSON and a new sync_stamp. ok -> "赡养抚养扶养人信息已保存".
OpResult save_supporters(const QString& table, qint64 record_id, const QString& supporters_json);

// ---- residents for the picker ----

// Age in whole years from the decimal digits of a birth date (at least eight: yyyymmdd...);
// empty when the date gives none.
QString resident_age(const QString& birth_date, const QDate& today);

// Every resident ordered by name as text fields (id, name, idcard, gender, birth_date, age,
// phone, house_no, relation, family_count, grid_worker; missing = empty), with the age
// computed for `today`; empty on failure (logged).
QList<QHash<QString, QString>> load_resident_choices(const QDate& today);
// Rows whose lower-cased name or ID number contains the trimmed, lower-cased text.
QList<int> filter_resident_choices(const QList<QHash<QString, QString>>& residents,
                                   const QString& text);

// (group id, group name) of every village group in id order; failure printed, empty list.
QList<QPair<qint64, QString>> load_group_choices();
