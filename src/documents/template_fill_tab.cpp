/*
 * A tab for filling a blank template in three steps: upload a template, choose a register, confirm
 * the field mapping. It ends in a preview or a fill. load_template sets the template path, kind,
 * fields and an automatic mapping. A register change redoes the mapping, and show_mapping rebuilds
 * the table whose drop-downs write edits back into m_mapping. fill_and_export copies that state
 * and runs the fill on another thread. end_fill then re-enables the button, reports the outcome
 * and emits fill_finished.
 */
#include "documents/template_fill_tab.h"

#include "core/off_thread.h"
#include "documents/fill_output.h"
#include "platform/open_with_desktop.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The drop-down item with empty data. Choosing it empties the row's mapping, which is how a
// template field is left unfilled.
const QString NOT_FILLED = QStringLiteral("（不填充）");

// Hands the card's inner layout back through `layout` so the caller can add the step's contents
// under the title.
QFrame* step_card(const QString& title, QWidget* parent, QVBoxLayout** layout) {
    QFrame* frame = card_frame(parent, layout);
    (*layout)->addWidget(text_label(title, QStringLiteral("sectionTitle"), frame));
    return frame;
}
}  // namespace

// The register list is read once here. The combo is filled in the same order, and
// selected_register relies on matching indexes.
TemplateFillTab::TemplateFillTab(QWidget* parent)
    : QWidget(parent), m_registers(get_module_list()) {
    setObjectName(QStringLiteral("templateFillTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(text_label(
        QStringLiteral("上传空白模板（Excel/Word），系统自动识别字段并匹配数据，一键填充导出。"
                       "Excel支持多行数据批量填充，Word支持单条记录占位符替换。"),
        QStringLiteral("hintText"), this));

    QVBoxLayout* upload = nullptr;
    layout->addWidget(step_card(QStringLiteral("1. 上传模板文件"), this, &upload));
    auto* file_row = new QHBoxLayout;
    choose_button = page_button(QStringLiteral("📎 选择模板文件"), QStringLiteral("btnPrimary"), this);
    file_label = text_label(QStringLiteral("未选择文件"), QStringLiteral("hintText"), this);
    file_label->setObjectName(QStringLiteral("templateFileLabel"));
    file_row->addWidget(choose_button);
    file_row->addWidget(file_label, 1);
    upload->addLayout(file_row);
    fields_label = new QLabel(this);
    fields_label->setObjectName(QStringLiteral("templateFieldsLabel"));
    fields_label->setWordWrap(true);
    fields_label->setStyleSheet(QStringLiteral("color: #16a34a;"));
    upload->addWidget(fields_label);

    QVBoxLayout* source = nullptr;
    layout->addWidget(step_card(QStringLiteral("2. 选择数据来源"), this, &source));
    auto* source_row = new QHBoxLayout;
    source_row->addWidget(new QLabel(QStringLiteral("数据模块："), this));
    register_box = new QComboBox(this);
    register_box->setObjectName(QStringLiteral("templateRegisterBox"));
    register_box->setMinimumWidth(260);
    for (const FillRegister& reg : m_registers) register_box->addItem(reg.display_name);
    source_row->addWidget(register_box);
    source_row->addStretch();
    source->addLayout(source_row);

    QVBoxLayout* confirm = nullptr;
    // Stretch 1 gives the mapping card the tab's spare height.
    layout->addWidget(step_card(QStringLiteral("3. 字段映射确认"), this, &confirm), 1);
    mapping_table = new QTableWidget(0, 3, this);
    mapping_table->setObjectName(QStringLiteral("templateMappingTable"));
    mapping_table->setHorizontalHeaderLabels(
        {QStringLiteral("模板字段"), QStringLiteral("系统字段"), QStringLiteral("状态")});
    mapping_table->verticalHeader()->setVisible(false);
    // Rows tall enough for the drop-downs; the state column as wide as its text.
    mapping_table->verticalHeader()->setDefaultSectionSize(36);
    mapping_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Set after the stretch mode so only the state column sizes to its text.
    mapping_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    mapping_table->setSelectionMode(QAbstractItemView::NoSelection);
    mapping_table->setMinimumHeight(260);
    confirm->addWidget(mapping_table, 1);

    auto* buttons = new QHBoxLayout;
    preview_button = page_button(QStringLiteral("🔍 预览数据"), QStringLiteral("btnInfo"), this);
    fill_button = page_button(QStringLiteral("⚡ 开始填充并导出"), QStringLiteral("btnSuccess"), this);
    buttons->addWidget(preview_button);
    buttons->addWidget(fill_button);
    buttons->addStretch();
    layout->addLayout(buttons);
    result_label = new QLabel(this);
    result_label->setObjectName(QStringLiteral("templateResultLabel"));
    result_label->setWordWrap(true);
    result_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(result_label);

    // The mapping offers the chosen register's fields: a mapping made for another register
    // would fill nothing, or the wrong columns.
    connect(register_box, &QComboBox::currentIndexChanged, this, [this] {
        // A null register (combo index -1) keeps the old mapping, and no template means there are
        // no fields to match. The table is still redrawn in both cases.
        const FillRegister* reg = selected_register();
        if (!m_fields.isEmpty() && reg) m_mapping = match_fields(m_fields, reg->columns, reg->field_map);
        show_mapping();
    });
    connect(choose_button, &QPushButton::clicked, this, &TemplateFillTab::choose_template);
    connect(preview_button, &QPushButton::clicked, this, &TemplateFillTab::preview_data);
    connect(fill_button, &QPushButton::clicked, this, &TemplateFillTab::fill_and_export);
}

// Index -1 (an empty combo) or an index past the list gives null, and every caller checks for it.
const FillRegister* TemplateFillTab::selected_register() const {
    const int index = register_box->currentIndex();
    return index >= 0 && index < m_registers.size() ? &m_registers[index] : nullptr;
}

void TemplateFillTab::choose_template() {
    const QString path = prompts().open_file_name(
        this, QStringLiteral("选择模板文件"), QString(),
        QStringLiteral("模板文件 (*.xlsx *.xls *.docx);;Excel文件 (*.xlsx *.xls);;Word文件 (*.docx)"));
    // An empty path means the dialog was cancelled, and nothing changes.
    if (!path.isEmpty()) load_template(path);
}

void TemplateFillTab::load_template(const QString& path) {
    // The suffix is lowercased, so "DOCX" is accepted.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool word = suffix == QLatin1String("docx");
    if (!word && suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls")) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("不支持的文件格式"));
        return;
    }
    m_template = path;
    m_is_word = word;
    file_label->setText(QFileInfo(path).fileName());
    // Word templates give their placeholders and spreadsheets their header titles; both become the
    // mapping's left column.
    m_fields = word ? read_word_placeholders(path) : read_excel_headers(path);
    if (m_fields.isEmpty()) {
        // The mapping table is emptied too, so no rows from the previous template remain.
        m_template.clear();  // nothing to fill: the fill asks for a template again
        fields_label->clear();
        m_mapping.clear();
        show_mapping();
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("未能识别模板字段，请检查模板格式"));
        return;
    }
    // Shows the first five fields, with "..." after them when there are more. Seven fields show
    // "已识别 7 个字段：" followed by five names and "...".
    fields_label->setText(QStringLiteral("已识别 %1 个字段：%2%3")
                              .arg(m_fields.size())
                              .arg(m_fields.mid(0, 5).join(QStringLiteral(", ")),
                                   m_fields.size() > 5 ? QStringLiteral("...") : QString()));
    const FillRegister* reg = selected_register();
    // With no register selected the mapping is empty and the table shows no rows.
    m_mapping = reg ? match_fields(m_fields, reg->columns, reg->field_map) : FieldMapping();
    show_mapping();
}

void TemplateFillTab::show_mapping() {
    // Clearing first drops the old items and drop-downs along with their connections. Otherwise a
    // stale drop-down could write into a row of the new mapping.
    mapping_table->setRowCount(0);
    const FillRegister* reg = selected_register();
    mapping_table->setRowCount(int(m_mapping.size()));
    for (int row = 0; row < m_mapping.size(); ++row) {
        auto* field = new QTableWidgetItem(m_mapping[row].first);
        field->setFlags(field->flags() & ~Qt::ItemIsEditable);
        mapping_table->setItem(row, 0, field);
        auto* box = new QComboBox(mapping_table);
        box->addItem(NOT_FILLED, QString());
        if (reg)
            for (const QString& system_field : reg->field_map.fields())
                box->addItem(system_field, system_field);
        // A mapped field missing from this register gives -1 from findData, and the drop-down then
        // shows 不填充 (index 0).
        box->setCurrentIndex(std::max(0, box->findData(m_mapping[row].second)));
        mapping_table->setCellWidget(row, 1, box);
        // Connected after the initial index is set, so building the table writes nothing back.
        // `row` is captured by value, which holds because the table is rebuilt whenever m_mapping
        // is replaced.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, row] {
            m_mapping[row].second = box->currentData().toString();
            set_state(row, !m_mapping[row].second.isEmpty());
        });
        set_state(row, !m_mapping[row].second.isEmpty());
    }
}

// A new item each call; setItem replaces the row's previous state item.
void TemplateFillTab::set_state(int row, bool matched) {
    auto* state = new QTableWidgetItem(matched ? QStringLiteral("✅ 已匹配")
                                               : QStringLiteral("⚠️ 未匹配"));
    state->setFlags(state->flags() & ~Qt::ItemIsEditable);
    state->setForeground(QColor(matched ? QStringLiteral("#16a34a") : QStringLiteral("#d97706")));
    mapping_table->setItem(row, 2, state);
}

void TemplateFillTab::preview_data() {
    const FillRegister* reg = selected_register();
    if (!reg) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("请先选择数据来源模块"));
        return;
    }
    // Up to 10 records are fetched. The list shows at most five, each with its first three fields,
    // and values whose text is empty are left out.
    const QList<DataRecord> records = query_data(reg->table, reg->field_map, 10);
    if (records.isEmpty()) {
        prompts().information(this, QStringLiteral("预览"), QStringLiteral("该模块暂无数据"));
        return;
    }
    QStringList lines{QStringLiteral("数据来源：") + reg->display_name,
                      QStringLiteral("共查询到 %1 条记录（预览前10条）").arg(records.size()), QString()};
    for (int i = 0; i < std::min(int(records.size()), 5); ++i) {
        QStringList parts;
        for (const auto& [field, value] : records[i].mid(0, 3)) {
            const QString text = fill_value_text(value);
            if (!text.isEmpty()) parts << QStringLiteral("%1: %2").arg(field, text);
        }
        lines << QStringLiteral("%1. ").arg(i + 1) + parts.join(QStringLiteral(", "));
    }
    result_label->setText(lines.join(QLatin1Char('\n')));
}

void TemplateFillTab::fill_and_export() {
    // A second click while a fill runs is ignored. end_fill clears this flag.
    if (m_filling) return;
    if (m_template.isEmpty()) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("请先上传模板文件"));
        return;
    }
    const FillRegister* reg = selected_register();
    if (!reg) {
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("请先选择数据来源模块"));
        return;
    }
    const QFileInfo info(m_template);
    // The proposed name sits beside the template: "表.xlsx" becomes "表_已填写.xlsx".
    const QString proposed = info.dir().filePath(info.completeBaseName() + QStringLiteral("_已填写.") +
                                                 info.suffix());
    const QString output = prompts().save_file_name(
        this, QStringLiteral("保存填充后的文件"), proposed,
        m_is_word ? QStringLiteral("Word文件 (*.docx)") : QStringLiteral("Excel文件 (*.xlsx)"));
    // An empty name means the save dialog was cancelled, so no fill starts.
    if (output.isEmpty()) return;

    m_filling = true;
    fill_button->setEnabled(false);
    result_label->setText(QStringLiteral("⏳ 正在填充，请稍候..."));
    // If the tab is destroyed during the fill, the QPointer becomes null and end_fill is not
    // called.
    QPointer<TemplateFillTab> tab(this);
    // Copies of the register and the tab's state go to the worker, so a register change or a new
    // template during the fill does not affect it.
    const FillRegister source = *reg;
    const QString tpl = m_template;
    const bool word = m_is_word;
    const QStringList fields = m_fields;
    const FieldMapping mapping = m_mapping;
    run_off_window_thread([=](const Post& post) {
        FillEnd end{false, false, QString(), output, source.display_name};
        // A Word template is filled from a single record. With none, no_data is set and fill_word
        // is not called. The Excel branch has no such check.
        if (word) {
            const QList<DataRecord> data = query_data(source.table, source.field_map, 1);
            end.no_data = data.isEmpty();
            if (!end.no_data) {
                const WordFillResult r = fill_word(tpl, output, fields, data, source.field_map);
                end.ok = r.ok;
                end.message = r.message;
            }
        } else {
            const SheetFillResult r = fill_excel(tpl, output, mapping, source.table, source.field_map);
            end.ok = r.ok;
            end.message = r.message;
        }
        // The outcome comes back through `post`, and end_fill runs only if the tab still exists.
        post([tab, end] {
            if (tab) tab->end_fill(end);
        });
    });
}

void TemplateFillTab::end_fill(const FillEnd& end) {
    // The flag and button are reset before any branch, so every outcome allows a new fill.
    m_filling = false;
    fill_button->setEnabled(true);
    // The "正在填充" text is cleared, and fill_finished is emitted here with false because this branch
    // returns early.
    if (end.no_data) {
        result_label->clear();
        prompts().information(this, QStringLiteral("提示"), QStringLiteral("该模块暂无数据可填充"));
        emit fill_finished(false, QStringLiteral("该模块暂无数据可填充"));
        return;
    }
    if (end.ok) {
        result_label->setText(
            QStringLiteral("✅ 填充完成，%1，已保存到：%2").arg(end.message, end.path));
        prompts().information(this, QStringLiteral("成功"),
                              QStringList{QStringLiteral("填充完成！"),
                                          QStringLiteral("数据来源：") + end.source,
                                          QStringLiteral("填充结果：") + end.message,
                                          QStringLiteral("保存路径：") + end.path}
                                  .join(QLatin1Char('\n')));
        // Opens the folder that holds the saved file, not the file itself.
        open_with_desktop(QFileInfo(end.path).absolutePath());
    } else {
        result_label->setText(QStringLiteral("❌ 填充失败：") + end.message);
        prompts().critical(this, QStringLiteral("填充失败"),
                           QStringList{QStringLiteral("填充失败！"), QString(),
                                       QStringLiteral("错误原因：") + end.message, QString(),
                                       QStringLiteral("请检查："),
                                       QStringLiteral("1. 模板第一行是否有'姓名'列"),
                                       QStringLiteral("2. 字段映射是否完整"),
                                       QStringLiteral("3. 保存路径是否有权限"),
                                       QStringLiteral("4. 模板是否有复杂格式（合并单元格等）")}
                               .join(QLatin1Char('\n')));
    }
    // Reached for both success and failure; only the no-data case emits earlier.
    emit fill_finished(end.ok, end.message);
}
