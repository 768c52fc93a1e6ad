/*
 * Builds and runs the modal detail view of one resident. The constructor loads the field list for
 * the current user's layout and build() lays out one row per field: a combo for the business
 * group_id field and a line edit for every other field. After the fields come the tags row, the
 * family, moved-out children and relations sections, and the ID-card photos. set_edit_mode
 * switches every box and the combo together, and save() sends texts index-parallel to m_fields
 * through save_resident_detail, then keeps the saved values as the new baseline. Double-clicking a
 * family member, or the callback passed to open_linked_record, sets m_reopen_id and rejects, and
 * show_resident_detail then opens the next dialog.
 */
#include "residents/resident_detail_dialog.h"

#include "core/console.h"
#include "core/current_user.h"
#include "core/database.h"
#include "records/choice_combo.h"
#include "records/record_store.h"
#include "residents/family_links.h"
#include "residents/id_card_photo_section.h"
#include "residents/linked_record.h"
#include "residents/person_tags.h"
#include "residents/record_tables.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

namespace {
// Only a business column with this name becomes the group combo; a custom field keyed the same way
// still gets a line edit, because both checks also require !is_custom.
const QString GROUP_ID = QStringLiteral("group_id");
// READ_STYLE makes a read-only box look like plain text, and set_edit_mode swaps it with
// EDIT_STYLE as the mode changes.
const QString READ_STYLE =
    QStringLiteral("QLineEdit { border: none; background: transparent; padding: 2px 4px; }");
const QString EDIT_STYLE = QStringLiteral(
    "QLineEdit { border: 1px solid #93c5fd; border-radius: 4px; background: white; "
    "padding: 2px 4px; }");

// Reads what() as UTF-8 so the message can go into prompts and console lines.
QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Returns a titled frame and hands back its vertical layout through `body`, so the caller can add
// the table and hint under the heading. The caller must still add the frame itself to a layout.
QFrame* card(QWidget* parent, const QString& title, QVBoxLayout** body) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* heading = new QLabel(title, frame);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    *body = layout;
    return frame;
}

// Fills a list table from rows. A row shorter than the headers gets empty cells, because
// QStringList::value returns an empty string past the end.
QTableWidget* make_table(QWidget* parent, const QString& name, const QStringList& headers,
                         const QList<QStringList>& rows) {
    QTableWidget* table = make_list_table(parent, name, headers);
    table->setRowCount(int(rows.size()));
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    table->resizeColumnsToContents();
    // Tall enough for its rows (up to eight), so the dialog scrolls instead of the table.
    // Fixed heights: the style sheet pads headers and rows, so size hints taken before it
    // applies come out short.
    const int header = 36, row_height = 30;
    table->horizontalHeader()->setFixedHeight(header);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(row_height);
    // Worked example: 3 rows give 36 + 3×30 + 2×frame + 4. With 12 rows the count is capped at 8,
    // so the height stops at 36 + 240 + 2×frame + 4 and the table scrolls its remaining rows
    // itself.
    const int shown = int(qMin<qsizetype>(rows.size(), 8));
    table->setFixedHeight(header + shown * row_height + 2 * table->frameWidth() + 4);
    return table;
}

// The hintText object name is what the style sheet uses to style this label.
QLabel* hint(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("hintText"));
    return label;
}
}  // namespace

// On a missing resident or any exception, the message is shown against `parent` and m_loaded stays
// false, so show_resident_detail never calls exec() on this dialog. The connection lives only
// while the dialog is being built.
ResidentDetailDialog::ResidentDetailDialog(qint64 resident_id, QWidget* parent, AppContext* context)
    : QDialog(parent), m_resident_id(resident_id), m_context(context) {
    setObjectName(QStringLiteral("residentDetailDialog"));
    setWindowTitle(QStringLiteral("居民信息 - 详情查看"));
    resize(760, 820);
    try {
        auto conn = open_db();
        // Uses the layout stored for the logged-in user.
        const auto fields = load_resident_detail_fields(*conn, CURRENT_USER.get(), resident_id);
        if (!fields) {
            prompts().warning(parent, QStringLiteral("提示"), QStringLiteral("未找到该居民记录"));
            return;
        }
        m_fields = *fields;
        build(*conn);
        m_loaded = true;
    } catch (const std::exception& e) {
        prompts().critical(parent, QStringLiteral("查看失败"), error_text(e));
    }
}

// Order on screen: the header with the edit/save/close buttons, a rule, then a scroll area holding
// the field rows, the tags, the three sections and the photos. Each field adds exactly one entry
// to m_edits, which keeps it index-parallel with m_fields; field_edit and save depend on that.
void ResidentDetailDialog::build(SqliteConnection& conn) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    auto* header = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("📋 居民信息 详情"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    header->addWidget(heading);
    header->addStretch();
    m_edit_button = new QPushButton(QStringLiteral("✏️ 编辑"), this);
    m_edit_button->setObjectName(QStringLiteral("btnInfo"));
    m_save_button = new QPushButton(QStringLiteral("💾 保存"), this);
    m_save_button->setObjectName(QStringLiteral("btnSuccess"));
    m_save_button->hide();
    auto* close = new QPushButton(QStringLiteral("✕ 关闭"), this);
    close->setObjectName(QStringLiteral("btnDefault"));
    connect(m_edit_button, &QPushButton::clicked, this, &ResidentDetailDialog::toggle_edit);
    connect(m_save_button, &QPushButton::clicked, this, &ResidentDetailDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(m_edit_button);
    header->addWidget(m_save_button);
    header->addWidget(close);
    outer->addLayout(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e5e7eb;"));
    outer->addWidget(line);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // One row per field.
    const auto groups = load_group_choices();
    for (const ResidentDetailField& field : m_fields) {
        auto* row = new QHBoxLayout();
        auto* caption = new QLabel(field.label + QStringLiteral("："), content);
        caption->setFixedWidth(120);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setStyleSheet(QStringLiteral("color: #606266; font-weight: bold;"));
        row->addWidget(caption);
        if (!field.is_custom && field.column == GROUP_ID) {
            m_group_choice = new QComboBox(content);
            m_group_choice->setObjectName(QStringLiteral("group_choice"));
            // Preselected by id: two groups may carry the same name.
            fill_choice_combo(m_group_choice, group_choice_entries(groups, field.value));
            m_group_choice->setEnabled(false);
            row->addWidget(m_group_choice, 1);
            // This placeholder keeps m_edits aligned with m_fields, since the combo has no line
            // edit.
            m_edits << nullptr;
        } else {
            auto* edit = new QLineEdit(field.value, content);
            edit->setReadOnly(true);
            edit->setStyleSheet(READ_STYLE);
            // Shows the start of long values, and ClickFocus keeps read-only boxes out of the tab
            // order until edit mode gives them StrongFocus.
            edit->setCursorPosition(0);
            edit->setFocusPolicy(Qt::ClickFocus);
            row->addWidget(edit, 1);
            m_edits << edit;
        }
        layout->addLayout(row);
    }

    // The tags row is not guarded here, so an exception from it reaches the constructor's catch
    // and the dialog does not load. Each of the three sections below is guarded separately; a
    // failure there only prints to the console, and the rest of the dialog still builds.
    add_tags_row(conn, layout);
    try {
        add_family_section(conn, layout);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[详情页] 家庭成员加载失败: ") + error_text(e));
    }
    try {
        add_moved_out_section(conn, layout);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[详情页] 迁出子女加载失败: ") + error_text(e));
    }
    try {
        add_relations_section(conn, layout);
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[详情页] 家庭关系加载失败: ") + error_text(e));
    }
    // The photo section gets only the resident id, not this connection.
    m_photos = new IdCardPhotoSection(m_resident_id, content);
    layout->addWidget(m_photos);
    layout->addStretch();
}

// Picks the ID number from any field whose label contains 身份证, and the name and gender from exact
// labels. If several fields match, the last one wins; a missing field passes an empty string. The
// tag texts are also kept in m_tags for tag_texts().
void ResidentDetailDialog::add_tags_row(SqliteConnection& conn, QVBoxLayout* layout) {
    QString id_number, name, gender;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString& label = m_fields.at(i).label;
        const QString value = m_fields.at(i).value.trimmed();
        if (label.contains(QStringLiteral("身份证"))) id_number = value;
        if (label == QStringLiteral("姓名")) name = value;
        if (label == QStringLiteral("性别")) gender = value;
    }
    // The layout belongs to the scroll content widget, so that widget becomes the frame's parent.
    auto* frame = new QFrame(layout->parentWidget());
    frame->setObjectName(QStringLiteral("tagsRow"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#tagsRow { background: #fff7ed; border-radius: 6px; }"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 6, 10, 6);
    auto* caption = new QLabel(QStringLiteral("标签："), frame);
    caption->setStyleSheet(QStringLiteral("font-weight: bold; color: #c2410c;"));
    row->addWidget(caption);
    for (const PersonTag& tag : resident_tags(conn, id_number, name, gender)) {
        auto* badge = new QLabel(tag.tag, frame);
        badge->setObjectName(QStringLiteral("tagBadge"));
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: "
                                            "10px; padding: 2px 10px; font-size: 12px; }")
                                 .arg(tag.color));
        row->addWidget(badge);
        m_tags << tag.tag;
    }
    if (m_tags.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("暂无标签"), frame);
        none->setStyleSheet(QStringLiteral("color: #999999;"));
        row->addWidget(none);
    }
    row->addStretch();
    layout->addWidget(frame);
}

// With no house number the section is left out entirely. With a house number but no members, a
// single hint label takes its place instead of a card.
void ResidentDetailDialog::add_family_section(SqliteConnection& conn, QVBoxLayout* layout) {
    const QString house_no = resident_house_no(conn, m_resident_id);
    if (house_no.isEmpty()) return;
    const QList<FamilyMember> members = family_by_normalised_house_no(conn, house_no);
    QWidget* parent = layout->parentWidget();
    if (members.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("👨👩👧👦 暂无家庭成员"), parent);
        none->setObjectName(QStringLiteral("hintText"));
        layout->addWidget(none);
        return;
    }
    QVBoxLayout* body = nullptr;
    layout->addWidget(
        card(parent, QStringLiteral("👨👩👧👦 家庭成员（共%1人）").arg(members.size()), &body));
    QList<QStringList> rows;
    int own_row = -1;
    for (const FamilyMember& member : members) {
        const bool self = member.id == m_resident_id;
        // Records where this resident falls in the list, so that row can be coloured and its
        // double-click ignored.
        if (self) own_row = int(rows.size());
        rows << QStringList{member.name,   member.idcard,
                            member.gender, member.relation,
                            member.phone,  self ? QStringLiteral("本人") : QString()};
    }
    m_family_table = make_table(
        parent, QStringLiteral("family_table"),
        {QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
         QStringLiteral("与户主关系"), QStringLiteral("联系电话"), QStringLiteral("备注")},
        rows);
    if (own_row >= 0)
        for (int c = 0; c < m_family_table->columnCount(); ++c) {
            QTableWidgetItem* item = m_family_table->item(own_row, c);
            item->setBackground(QColor(QStringLiteral("#e0f2fe")));
            item->setForeground(QColor(QStringLiteral("#1d4ed8")));
        }
    QList<qint64> ids;
    for (const FamilyMember& member : members) ids << member.id;
    // ids follows the row order, so a clicked row maps back to its member. ids.value returns 0 for
    // an out-of-range row; 0 and this resident's own id are both ignored.
    connect(m_family_table, &QTableWidget::cellDoubleClicked, this, [this, ids](int row, int) {
        const qint64 id = ids.value(row);
        if (id == 0 || id == m_resident_id) return;
        // Rejecting ends exec(), and show_resident_detail then opens the chosen member with the
        // same parent.
        m_reopen_id = id;
        reject();
    });
    body->addWidget(m_family_table);
    body->addWidget(hint(parent, QStringLiteral("💡 双击成员行可查看该成员详情")));
}

// The section is shown only when there are moved-out children. A double-click opens that row's
// moved_out_children record through m_context, and the callback reopens this resident so the
// section is read again.
void ResidentDetailDialog::add_moved_out_section(SqliteConnection& conn, QVBoxLayout* layout) {
    const QList<MovedOutChild> children = moved_out_children_of(conn, m_resident_id);
    if (children.isEmpty()) return;
    QWidget* parent = layout->parentWidget();
    QVBoxLayout* body = nullptr;
    layout->addWidget(
        card(parent, QStringLiteral("🚪 迁出子女（共%1人）").arg(children.size()), &body));
    QList<QStringList> rows;
    QList<qint64> ids;
    for (const MovedOutChild& child : children) {
        rows << QStringList{child.name, child.gender, child.phone, child.current_address,
                            child.relation};
        ids << child.id;
    }
    m_moved_out_table =
        make_table(parent, QStringLiteral("moved_out_table"),
                   {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("联系电话"),
                    QStringLiteral("现住址"), QStringLiteral("与户主关系")},
                   rows);
    connect(m_moved_out_table, &QTableWidget::cellDoubleClicked, this, [this, ids](int row, int) {
        open_linked_record(m_context, QStringLiteral("moved_out_children"),
                           moved_out_detail_columns(), ids.value(row), QStringLiteral("迁出子女"),
                           this, [this] { reopen_after_edit(); });
    });
    body->addWidget(m_moved_out_table);
    body->addWidget(hint(parent, QStringLiteral("💡 迁出子女信息，可在迁出子女模块中编辑")));
}

void ResidentDetailDialog::add_relations_section(SqliteConnection& conn, QVBoxLayout* layout) {
    const QList<FamilyRelation> relations = family_relations_of(conn, m_resident_id);
    if (relations.isEmpty()) return;
    QWidget* parent = layout->parentWidget();
    QVBoxLayout* body = nullptr;
    layout->addWidget(
        card(parent, QStringLiteral("🔗 家庭关系（共%1条）").arg(relations.size()), &body));
    QList<QStringList> rows;
    QList<qint64> ids;
    for (const FamilyRelation& relation : relations) {
        rows << QStringList{relation.other_name, relation.relation_type, relation.description};
        ids << relation.id;
    }
    m_relations_table = make_table(
        parent, QStringLiteral("relations_table"),
        {QStringLiteral("对方户主"), QStringLiteral("关系类型"), QStringLiteral("备注")}, rows);
    connect(m_relations_table, &QTableWidget::cellDoubleClicked, this, [this, ids](int row, int) {
        // These are the family_relations columns the linked record shows, each as a label and
        // column pair.
        const QList<ModuleColumn> columns{
            {QStringLiteral("户主1"), QStringLiteral("household_name_1")},
            {QStringLiteral("关系类型"), QStringLiteral("relation_type")},
            {QStringLiteral("户主2"), QStringLiteral("household_name_2")},
            {QStringLiteral("备注"), QStringLiteral("description")}};
        open_linked_record(m_context, QStringLiteral("family_relations"), columns, ids.value(row),
                           QStringLiteral("家庭关系"), this, [this] { reopen_after_edit(); });
    });
    body->addWidget(m_relations_table);
    body->addWidget(hint(parent, QStringLiteral("💡 家庭关系信息，可在家庭关系模块中编辑")));
}

// Reopening the same id makes show_resident_detail build a fresh dialog, which reads the database
// again after the linked record was edited.
void ResidentDetailDialog::reopen_after_edit() {
    m_reopen_id = m_resident_id;
    reject();
}

// Matches the first field with this label. Returns null for the group field, and also when nothing
// was built, because m_edits is then empty and value() gives null.
QLineEdit* ResidentDetailDialog::field_edit(const QString& label) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).label == label) return m_edits.value(i);
    return nullptr;
}

// The edit button doubles as the cancel button while editing. The save button is visible only in
// edit mode.
void ResidentDetailDialog::set_edit_mode(bool on) {
    m_edit_mode = on;
    for (QLineEdit* edit : m_edits) {
        if (!edit) continue;
        edit->setReadOnly(!on);
        edit->setStyleSheet(on ? EDIT_STYLE : READ_STYLE);
        edit->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (m_group_choice) m_group_choice->setEnabled(on);
    m_edit_button->setText(on ? QStringLiteral("取消") : QStringLiteral("✏️ 编辑"));
    m_save_button->setVisible(on);
}

void ResidentDetailDialog::toggle_edit() {
    set_edit_mode(!m_edit_mode);
}

// Does nothing outside edit mode. The group slot sends an empty text, and group_id is "0" when
// there is no combo. On failure the dialog stays in edit mode with the typed texts intact.
void ResidentDetailDialog::save() {
    if (!m_edit_mode) return;
    QStringList texts;
    for (QLineEdit* edit : m_edits) texts << (edit ? edit->text() : QString());
    const QString group_id =
        m_group_choice ? m_group_choice->currentData().toString() : QStringLiteral("0");
    const ResidentDetailSave saved = save_resident_detail(m_resident_id, m_fields, texts, group_id);
    if (!saved.ok) {
        prompts().critical(this, QStringLiteral("保存失败"), saved.message);
        return;
    }
    // Takes the saved texts as each field's value, because save_resident_detail skips a field
    // whose text equals its value; a later save then compares against what was just stored.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_edits.at(i))
            m_fields[i].value = m_edits.at(i)->text().trimmed();
        else if (!m_fields.at(i).is_custom && m_fields.at(i).column == GROUP_ID)
            m_fields[i].value = group_id;  // what is stored now
    }
    prompts().information(this, QStringLiteral("提示"), QStringLiteral("保存成功"));
    set_edit_mode(false);
}

// Each pass builds a new dialog on the stack. Example: open A, double-click member B, and A closes
// with reopen_id B, so B opens next; closing B with ✕ leaves reopen_id empty and the loop ends. A
// dialog that fails to load also ends the loop.
void show_resident_detail(qint64 resident_id, QWidget* parent, AppContext* context) {
    std::optional<qint64> next = resident_id;
    while (next) {
        ResidentDetailDialog dialog(*next, parent, context);
        if (!dialog.loaded()) return;
        dialog.exec();
        next = dialog.reopen_id();
    }
}
