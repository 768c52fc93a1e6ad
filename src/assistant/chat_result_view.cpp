/*
 * Builds the widgets for one assistant answer into a column that the caller owns.
 * render_query_result walks the result's optional parts in a fixed order and adds a section for
 * each part that is present and non-empty. Small helpers make plain-text labels, action buttons,
 * panels and tag badges. Buttons reach the window only through the ResultActions callbacks (ask,
 * jump, open_resident), which the lambdas copy along with the data they need, so nothing refers
 * back to the result after rendering. ID numbers and phones are displayed through shown_idcard and
 * shown_phone.
 */
#include "assistant/chat_result_view.h"

#include "assistant/chat_lookups.h"
#include "assistant/chat_texts.h"
#include "assistant/cross_query_export.h"
#include "assistant/security_manager.h"
#include "core/module_registry.h"
#include "platform/open_with_desktop.h"
#include "ui/flow_layout.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace assistant;

namespace {
// Accent colour shared by answer titles and stat counts.
const QString BLUE = QStringLiteral("#1E5AA8");

// PlainText keeps answer strings from being read as rich text. An empty style leaves the label's
// stylesheet untouched.
QLabel* text(const QString& value, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// The shared object name gives every action button one style key. Callers may rename it
// afterwards, as candidate buttons do.
QPushButton* action(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("chatActionButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A rounded panel in the given colours with a vertical layout.
QFrame* panel(const QString& object_name, QWidget* parent, QVBoxLayout** layout) {
    // Hands the inner layout back through `layout`; callers fill it and then add the returned
    // frame to their column.
    auto* frame = new QFrame(parent);
    frame->setObjectName(object_name);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 10, 12, 10);
    inner->setSpacing(6);
    *layout = inner;
    return frame;
}

QLabel* badge(const QString& caption, const QString& colour, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("tagBadge"));
    // The colour goes into a stylesheet whose selector matches this label's object name, so each
    // badge keeps its own colour.
    label->setStyleSheet(QStringLiteral("QLabel#tagBadge { background-color: %1; color: white; "
                                        "border-radius: 9px; padding: 2px 8px; font-size: 12px; }")
                             .arg(colour));
    return label;
}

// A linear scan of MODULES. A table that no module claims gives an empty name, which badge_colour
// receives as is.
QString module_of_table(const QString& table) {
    for (const ModuleEntry& module : MODULES)
        if (module.table == table) return module.name;
    return QString();
}

// An optional lead label and then one badge per tag, in a flow layout so badges wrap onto new
// lines. Each badge's colour comes from badge_colour, given the tag's own colour and the name of
// the module whose table the tag belongs to.
QWidget* badges(const QList<PersonTag>& tags, QWidget* parent, const QString& lead = QString()) {
    auto* row = new QWidget(parent);
    row->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* flow = new FlowLayout(6, 6);
    row->setLayout(flow);
    flow->setContentsMargins(0, 0, 0, 0);
    if (!lead.isEmpty()) {
        QLabel* lead_label = text(lead, QStringLiteral("color:#334155;"), row);
        // Without word wrap the lead stays on one line and the flow layout moves it as a whole.
        lead_label->setWordWrap(false);
        flow->addWidget(lead_label);
    }
    for (const PersonTag& tag : tags)
        flow->addWidget(badge(tag.name, badge_colour(tag.color, module_of_table(tag.table)), row));
    flow->addStretch();
    return row;
}

QString heading_style() {
    return QStringLiteral("font-weight:600; color:#1e293b; font-size:14px;");
}

// A known id (above 0) is used directly. Otherwise the name lookup picks the lowest matching id,
// and a warning appears only when that also finds nothing.
void open_person(QWidget* owner, const ResultActions& actions, qint64 id, const QString& name) {
    if (id > 0) return actions.open_resident(QVariant(id));
    const std::optional<qint64> found = first_resident_named(name);
    if (found) return actions.open_resident(QVariant(*found));
    prompts().warning(owner, QStringLiteral("提示"), QStringLiteral("未找到居民：") + name);
}

void export_cross(QWidget* owner, const CrossQueryResult& cross, bool word) {
    // An empty list is refused before any file dialog opens.
    if (cross.persons.isEmpty()) {
        prompts().information(owner, QStringLiteral("提示"), QStringLiteral("没有可导出的数据"));
        return;
    }
    const QString extension = word ? QStringLiteral(".docx") : QStringLiteral(".xlsx");
    QString path = prompts().save_file_name(
        owner, word ? QStringLiteral("导出Word") : QStringLiteral("导出Excel"),
        cross_query_file_name(cross, extension),
        word ? QStringLiteral("Word文件 (*.docx)") : QStringLiteral("Excel文件 (*.xlsx)"));
    // An empty path ends the export without a message.
    if (path.isEmpty()) return;
    // The extension is appended unless already there in any letter case, so "list" becomes
    // "list.xlsx" while "LIST.XLSX" stays as typed.
    if (!path.endsWith(extension, Qt::CaseInsensitive)) path += extension;
    const OpResult result =
        word ? export_cross_query_docx(cross, path) : export_cross_query_xlsx(cross, path);
    if (result.ok)
        prompts().information(owner, QStringLiteral("导出成功"), result.message);
    else
        prompts().warning(owner, QStringLiteral("导出失败"), result.message);
}

void add_candidates(const QList<ResidentChoice>& choices, QVBoxLayout* column, QWidget* owner,
                    const ResultActions& actions) {
    // One left-aligned button per candidate. A click asks again with the candidate's name only,
    // not the relation or house number shown on the button.
    for (const ResidentChoice& choice : choices) {
        auto* button = action(QStringLiteral("%1（%2）- %3")
                                  .arg(choice.name, choice.relation, choice.house_no),
                              owner);
        // Renamed after action() so candidate buttons get their own style key.
        button->setObjectName(QStringLiteral("candidateButton"));
        const QString name = choice.name;
        QObject::connect(button, &QPushButton::clicked, owner, [actions, name] { actions.ask(name); });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
}

// Each stat becomes a card with its count above its label. The flow layout wraps the cards that do
// not fit in one row.
void add_stats(const QList<StatItem>& stats, QVBoxLayout* column, QWidget* owner) {
    auto* row = new QWidget(owner);
    auto* flow = new FlowLayout(8, 8);
    row->setLayout(flow);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const StatItem& item : stats) {
        QVBoxLayout* layout = nullptr;
        QFrame* card = panel(QStringLiteral("statCardChat"), row, &layout);
        auto* count = text(QString::number(item.count),
                           QStringLiteral("color:%1; font-size:24px; font-weight:700;").arg(BLUE),
                           card);
        count->setAlignment(Qt::AlignCenter);
        auto* label = text(item.label, QStringLiteral("color:#64748b;"), card);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(count);
        layout->addWidget(label);
        flow->addWidget(card);
    }
    flow->addStretch();
    column->addWidget(row);
}

void add_certificate(const CertificateOutcome& outcome, QVBoxLayout* column, QWidget* owner) {
    QVBoxLayout* layout = nullptr;
    // A certificate counts as made only when a path is set, non-empty and present on disk at
    // render time. Otherwise the failure card shows the outcome's message or a fallback text.
    const bool made = outcome.output_path && !outcome.output_path->isEmpty() &&
                      QFileInfo::exists(*outcome.output_path);
    if (!made) {
        QFrame* card = panel(QStringLiteral("certFailCard"), owner, &layout);
        layout->addWidget(text(QStringLiteral("❌ 证明生成失败"),
                               QStringLiteral("color:#b91c1c; font-weight:700;"), card));
        layout->addWidget(text(outcome.message.isEmpty() ? QStringLiteral("未知错误")
                                                         : outcome.message,
                               QStringLiteral("color:#7f1d1d;"), card));
        layout->addWidget(text(QStringLiteral("💡 提示：您可以在「应用中心」→「开具证明」中手动选择"
                                              "模板和人员开具证明"),
                               QStringLiteral("color:#64748b; font-size:12px;"), card));
        column->addWidget(card);
        return;
    }
    const QString path = *outcome.output_path;
    QFrame* card = panel(QStringLiteral("certOkCard"), owner, &layout);
    auto* head = new QHBoxLayout;
    head->addWidget(text(QStringLiteral("📄"), QStringLiteral("font-size:24px;"), card));
    head->addWidget(text(QStringLiteral("✅ 证明已生成"),
                         QStringLiteral("color:#15803d; font-weight:700; font-size:14px;"), card),
                    1);
    layout->addLayout(head);
    layout->addWidget(text(QStringLiteral("证明类型：") + outcome.template_name, QString(), card));
    layout->addWidget(text(QStringLiteral("开具对象：") + outcome.person_name, QString(), card));
    layout->addWidget(text(QStringLiteral("保存路径：") + path,
                           QStringLiteral("color:#475569; font-size:12px;"), card));
    auto* buttons = new QHBoxLayout;
    auto* open_file = action(QStringLiteral("📂 打开文件"), card);
    // The path is checked again on each click because the file can disappear after rendering. A
    // failed desktop open gives the same warning as a missing file.
    QObject::connect(open_file, &QPushButton::clicked, card, [card, path] {
        if (!QFileInfo::exists(path) || !open_with_desktop(path))
            prompts().warning(card, QStringLiteral("提示"), QStringLiteral("文件不存在"));
    });
    auto* open_folder = action(QStringLiteral("📁 打开文件夹"), card);
    QObject::connect(open_folder, &QPushButton::clicked, card, [card, path] {
        // absolutePath() gives the folder that holds the file.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir() || !open_with_desktop(folder))
            prompts().warning(card, QStringLiteral("提示"), QStringLiteral("文件夹不存在"));
    });
    buttons->addWidget(open_file);
    buttons->addWidget(open_folder);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    column->addWidget(card);
}

void add_cross_query(const CrossQueryResult& cross, QVBoxLayout* column, QWidget* owner,
                     const ResultActions& actions) {
    QVBoxLayout* bar_layout = nullptr;
    QFrame* bar = panel(QStringLiteral("crossQueryBar"), owner, &bar_layout);
    // Condition labels are joined with an intersection sign. The count is of all persons, not only
    // the cards shown.
    bar_layout->addWidget(text(QStringLiteral("🔍 查询条件：%1  |  共找到 %2 人")
                                   .arg(cross.labels.join(QStringLiteral(" ∩ ")))
                                   .arg(cross.persons.size()),
                               QStringLiteral("color:#854d0e; font-weight:600;"), bar));
    column->addWidget(bar);
    int shown = 0;
    for (const CrossPerson& person : cross.persons) {
        // shown is compared before it is incremented, so the loop breaks after CROSS_QUERY_CARDS
        // cards. With a limit of 3, persons 1 to 3 get cards and the check on the 4th stops the
        // loop.
        if (shown++ == CROSS_QUERY_CARDS) break;
        QVBoxLayout* layout = nullptr;
        QFrame* card = panel(QStringLiteral("personCard"), owner, &layout);
        auto* head = new QHBoxLayout;
        head->addWidget(text(QStringLiteral("👤 ") + person.name,
                             QStringLiteral("font-weight:700; font-size:14px;"), card),
                        1);
        auto* detail = action(QStringLiteral("👁 查看详情"), card);
        const qint64 id = person.id;
        // A non-positive id gets a warning here instead of the name lookup that family members
        // fall back to.
        QObject::connect(detail, &QPushButton::clicked, owner, [owner, actions, id] {
            if (id > 0) return actions.open_resident(QVariant(id));
            prompts().warning(owner, QStringLiteral("提示"), QStringLiteral("未找到该居民的ID信息"));
        });
        head->addWidget(detail);
        layout->addLayout(head);
        layout->addWidget(text(QStringLiteral("身份证：%1  |  性别：%2  |  电话：%3")
                                   .arg(shown_idcard(person.idcard), person.gender,
                                        shown_phone(person.phone)),
                               QStringLiteral("color:#475569;"), card));
        if (!person.house_no.isEmpty())
            layout->addWidget(text(QStringLiteral("住址：") + person.house_no,
                                   QStringLiteral("color:#475569;"), card));
        if (!person.tags.isEmpty()) layout->addWidget(badges(person.tags, card));
        column->addWidget(card);
    }
    // The note appears only when cards were cut off. The export buttons still cover every person.
    if (cross.persons.size() > CROSS_QUERY_CARDS)
        column->addWidget(text(QStringLiteral("仅显示前%1人，完整名单请导出查看")
                                   .arg(CROSS_QUERY_CARDS),
                               QStringLiteral("color:#94a3b8; font-size:12px;"), owner));
    auto* exports = new QHBoxLayout;
    auto* excel = action(QStringLiteral("📊 导出Excel"), owner);
    auto* word = action(QStringLiteral("📄 导出Word"), owner);
    // cross is copied into each lambda, so an export works from the full result even after the
    // answer object is gone.
    QObject::connect(excel, &QPushButton::clicked, owner,
                     [owner, cross] { export_cross(owner, cross, false); });
    QObject::connect(word, &QPushButton::clicked, owner,
                     [owner, cross] { export_cross(owner, cross, true); });
    exports->addWidget(excel);
    exports->addWidget(word);
    exports->addStretch(1);
    column->addLayout(exports);
}

void add_person(const PersonInfo& person, QVBoxLayout* column, QWidget* owner) {
    // Nine label/value pairs, two per grid row: pair i goes to row i/2, with its label in column
    // (i%2)*2 and its value in the next column.
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("姓名"), person.name},
        {QStringLiteral("身份证号"), shown_idcard(person.idcard)},
        {QStringLiteral("性别"), person.gender},
        {QStringLiteral("出生年月"), person.birth_date},
        {QStringLiteral("联系电话"), shown_phone(person.phone)},
        {QStringLiteral("门牌号"), person.house_no},
        {QStringLiteral("与户主关系"), person.relation},
        {QStringLiteral("家庭人数"), person.family_count},
        {QStringLiteral("网格员"), person.grid_worker},
    };
    QVBoxLayout* layout = nullptr;
    QFrame* card = panel(QStringLiteral("personGrid"), owner, &layout);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < pairs.size(); ++i) {
        if (pairs.at(i).second.isEmpty()) continue;  // its place stays empty
        // For example, pair 5 lands in row 2 (label in column 2, value in column 3), and pair 4
        // lands in row 2 (columns 0 and 1).
        const int row = i / 2;
        const int col = (i % 2) * 2;
        grid->addWidget(text(pairs.at(i).first + QStringLiteral("："),
                             QStringLiteral("color:#64748b;"), card),
                        row, col);
        grid->addWidget(text(pairs.at(i).second, QStringLiteral("color:#0f172a;"), card), row,
                        col + 1);
    }
    // Only the value columns stretch, so the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    column->addWidget(card);
}

void add_household(const HouseholdInfo& household, QVBoxLayout* column, QWidget* owner) {
    QVBoxLayout* layout = nullptr;
    QFrame* card = panel(QStringLiteral("householdCard"), owner, &layout);
    layout->addWidget(text(QStringLiteral("🏠 居户档案信息"),
                           QStringLiteral("color:#15803d; font-weight:700;"), card));
    // Each line is shown only when its value is non-empty. The phone line is tested on
    // shown_phone's output, not on the raw number.
    const QList<QPair<QString, QString>> lines = {
        {QStringLiteral("户主："), household.head_name},
        {QStringLiteral("户主电话："), shown_phone(household.phone)},
        {QStringLiteral("门牌号："), household.house_no},
        {QStringLiteral("家庭人数："), household.family_count},
    };
    for (const auto& line : lines)
        if (!line.second.isEmpty()) layout->addWidget(text(line.first + line.second, QString(), card));
    column->addWidget(card);
}

void add_family(const QList<PersonInfo>& members, QVBoxLayout* column, QWidget* owner,
                const ResultActions& actions) {
    QVBoxLayout* layout = nullptr;
    QFrame* card = panel(QStringLiteral("familyCard"), owner, &layout);
    layout->addWidget(text(QStringLiteral("👨\u200d👩\u200d👧\u200d👦 家庭成员（共%1人）").arg(members.size()),
                           heading_style(), card));
    // Each member row shows the name, an optional relation, the ID and the phone, then a detail
    // button that opens the member by id or, failing that, by name through open_person.
    for (const PersonInfo& member : members) {
        auto* row = new QHBoxLayout;
        QString who = member.name;
        if (!member.relation.isEmpty()) who += QStringLiteral("（") + member.relation + QStringLiteral("）");
        row->addWidget(text(who, QStringLiteral("font-weight:600;"), card));
        if (!member.idcard.isEmpty())
            row->addWidget(text(shown_idcard(member.idcard), QStringLiteral("color:#475569;"), card));
        if (!member.phone.isEmpty())
            row->addWidget(text(shown_phone(member.phone), QStringLiteral("color:#475569;"), card));
        row->addStretch(1);
        auto* detail = action(QStringLiteral("👁 查看详情"), card);
        // id and name are copied so the lambda no longer needs the member reference once the loop
        // moves on.
        const qint64 id = member.id;
        const QString name = member.name;
        QObject::connect(detail, &QPushButton::clicked, owner,
                         [owner, actions, id, name] { open_person(owner, actions, id, name); });
        row->addWidget(detail);
        layout->addLayout(row);
    }
    column->addWidget(card);
}

void add_moved_out(const QList<MovedOutChildRow>& children, QVBoxLayout* column, QWidget* owner) {
    QVBoxLayout* layout = nullptr;
    QFrame* card = panel(QStringLiteral("movedOutCard"), owner, &layout);
    layout->addWidget(
        text(QStringLiteral("🚪 迁出子女（共%1人）").arg(children.size()), heading_style(), card));
    for (const MovedOutChildRow& child : children) {
        // Only non-empty parts are joined, so a child with just a name shows only the name, and a
        // child with nothing gives an empty label.
        QStringList parts;
        QString who = child.name;
        if (!child.relation.isEmpty()) who += QStringLiteral("（") + child.relation + QStringLiteral("）");
        if (!who.isEmpty()) parts << who;
        if (!child.gender.isEmpty()) parts << child.gender;
        // Masked like every other phone number the chat shows.
        if (!child.phone.isEmpty()) parts << shown_phone(child.phone);
        if (!child.current_address.isEmpty()) parts << QStringLiteral("现住：") + child.current_address;
        layout->addWidget(text(parts.join(QStringLiteral("  ")), QString(), card));
    }
    column->addWidget(card);
}

void add_relations(const QList<FamilyRelationRow>& relations, qint64 person_id,
                   QVBoxLayout* column, QWidget* owner) {
    QVBoxLayout* layout = nullptr;
    QFrame* card = panel(QStringLiteral("relationsCard"), owner, &layout);
    layout->addWidget(
        text(QStringLiteral("🔗 家庭关系（共%1条）").arg(relations.size()), heading_style(), card));
    for (const FamilyRelationRow& relation : relations) {
        // The person's id is compared as text with household_id_1. On a match the other side's
        // name (name_2) is shown, otherwise name_1. With no person the id is 0, so "0" is what is
        // compared.
        QString line = relation.household_id_1 == QString::number(person_id)
                           ? relation.household_name_2
                           : relation.household_name_1;
        if (!relation.relation_type.isEmpty())
            line += QStringLiteral("（") + relation.relation_type + QStringLiteral("）");
        if (!relation.description.isEmpty())
            line += QStringLiteral("  备注：") + relation.description;
        layout->addWidget(text(line, QString(), card));
    }
    column->addWidget(card);
}

// A captioned image box of fixed size 200×126. An empty path or an image that fails to load shows
// a dash instead.
QWidget* photo(const QString& caption, const QString& path, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = text(caption, QStringLiteral("color:#64748b; font-size:12px;"), box);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* image = new QLabel(box);
    image->setObjectName(QStringLiteral("idCardPhoto"));
    image->setFixedSize(200, 126);
    image->setAlignment(Qt::AlignCenter);
    QPixmap pixmap;
    // KeepAspectRatio fits the photo inside the box without distorting it.
    if (!path.isEmpty() && pixmap.load(path))
        image->setPixmap(pixmap.scaled(200, 126, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        image->setText(QStringLiteral("—"));
    layout->addWidget(image);
    return box;
}

void add_idcard(const IdCardInfo& idcard, QVBoxLayout* column, QWidget* owner) {
    QVBoxLayout* layout = nullptr;
    QFrame* card = panel(QStringLiteral("idCardCard"), owner, &layout);
    layout->addWidget(text(QStringLiteral("🪪 身份证信息"), heading_style(), card));
    layout->addWidget(text(QStringLiteral("身份证号：") + shown_idcard(idcard.idcard), QString(), card));
    // has_photo chooses between the photo row and the note. Each side loads on its own, so one
    // missing side shows only its own placeholder.
    if (idcard.has_photo) {
        auto* photos = new QHBoxLayout;
        photos->addWidget(photo(QStringLiteral("正面"), idcard.front_photo, card));
        photos->addWidget(photo(QStringLiteral("反面"), idcard.back_photo, card));
        photos->addStretch(1);
        layout->addLayout(photos);
    } else {
        layout->addWidget(text(QStringLiteral("未查询到身份证照片"),
                               QStringLiteral("color:#94a3b8; font-style:italic;"), card));
    }
    column->addWidget(card);
}

void add_jumps(const QueryResult& result, QVBoxLayout* column, QWidget* owner,
               const ResultActions& actions) {
    auto* row = new QHBoxLayout;
    if (result.household) {
        auto* button = action(QStringLiteral("🔗 查看居户档案详情"), owner);
        // Only the house number and the name are captured, so the buttons do not hold on to the
        // result.
        const QString house_no = result.household->house_no;
        QObject::connect(button, &QPushButton::clicked, owner, [actions, house_no] {
            actions.jump(QStringLiteral("居户档案"), house_no);
        });
        row->addWidget(button);
    }
    if (result.person) {
        auto* button = action(QStringLiteral("👤 查看居民信息详情"), owner);
        const QString name = result.person->name;
        QObject::connect(button, &QPushButton::clicked, owner,
                         [actions, name] { actions.jump(QStringLiteral("居民信息"), name); });
        row->addWidget(button);
    }
    // A layout never handed to a parent has no owner and is deleted here, so an answer with
    // neither a household nor a person adds nothing.
    if (row->isEmpty()) {
        delete row;
        return;
    }
    row->addStretch(1);
    column->addLayout(row);
}
}  // namespace

// The section order is fixed: title, message, candidates, stats, certificate, cross query, person
// or household card, tags, family, moved-out children, relations, ID card, jump buttons.
void render_query_result(const QueryResult& result, QVBoxLayout* column, QWidget* owner,
                         const ResultActions& actions) {
    if (!result.title.isEmpty())
        column->addWidget(text(result.title,
                               QStringLiteral("color:%1; font-weight:700; font-size:15px;").arg(BLUE),
                               owner));
    if (!result.message.isEmpty())
        column->addWidget(text(result.message, QStringLiteral("color:#64748b;"), owner));
    if (!result.multiple_results.isEmpty())
        add_candidates(result.multiple_results, column, owner, actions);
    // Optional lists need both presence and content; an empty stats list adds nothing.
    if (result.stats && !result.stats->isEmpty()) add_stats(*result.stats, column, owner);
    if (result.certificate) add_certificate(*result.certificate, column, owner);
    if (result.cross_query && !result.cross_query->persons.isEmpty())
        add_cross_query(*result.cross_query, column, owner, actions);
    // The person card takes precedence. The household card appears only without a person, though a
    // household still gets its jump button in add_jumps.
    if (result.person)
        add_person(*result.person, column, owner);
    else if (result.household)
        add_household(*result.household, column, owner);
    if (!result.tags.isEmpty())
        column->addWidget(badges(result.tags, owner, QStringLiteral("身份标签：")));
    if (!result.family_members.isEmpty())
        add_family(result.family_members, column, owner, actions);
    if (result.moved_out_children && !result.moved_out_children->isEmpty())
        add_moved_out(*result.moved_out_children, column, owner);
    if (result.family_relations && !result.family_relations->isEmpty())
        add_relations(*result.family_relations, result.person ? result.person->id : 0, column,
                      owner);
    // An ID card part with an empty number is skipped, even when it has photos.
    if (result.idcard && !result.idcard->idcard.isEmpty()) add_idcard(*result.idcard, column, owner);
    add_jumps(result, column, owner, actions);
}
