/*
 * A dialog that imports already parsed file rows into one register chosen from MODULES. The
 * constructor builds the page and asks SmartImporter::detect_module for a guess; a guess
 * preselects the register and builds the mapping. The chosen index is kept in m_module, and a
 * negative value means none is chosen; fill_mapping, update_derive_offer, current_mapping and
 * start_import all check it. start_import validates the current mapping and asks about bad rows.
 * It then runs the import off the window thread and hands the result back to show_result.
 */
#include "documents/smart_import_dialog.h"

#include "core/module_registry.h"
#include "core/off_thread.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Always item 0 of each mapping combo; current_mapping ignores index 0, so choosing it leaves that
// file column out.
const QString NOT_IMPORTED = QStringLiteral("（不导入）");
const QString GOOD_STYLE = QStringLiteral(
    "background-color: #e8f5e9; color: #2e7d32; padding: 8px; border-radius: 4px;");
const QString WARN_STYLE = QStringLiteral(
    "background-color: #fff8e1; color: #8d6e00; padding: 8px; border-radius: 4px;");
// Caps on the preview rows and on the error, result-error and warning lines quoted in messages.
constexpr int PREVIEW_ROWS = 5;
constexpr int SHOWN_ERRORS = 3;
constexpr int SHOWN_RESULT_ERRORS = 5;
constexpr int SHOWN_WARNINGS = 5;

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    return label;
}

// Joins the derivable columns' labels with 、 for the checkbox text.
QString derive_text(const QList<DerivedColumn>& columns) {
    QStringList labels;
    for (const DerivedColumn& column : columns) labels << column.label;
    return labels.join(QStringLiteral("、"));
}
}  // namespace

SmartImportDialog::SmartImportDialog(const QString& path, const QStringList& headers,
                                     const DataRows& rows, QWidget* parent)
    : QDialog(parent), m_path(path), m_headers(headers), m_rows(rows) {
    setObjectName(QStringLiteral("smartImportDialog"));
    setWindowTitle(QStringLiteral("智能导入 - AI识别"));
    setMinimumSize(700, 600);
    resize(760, 720);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(QStringLiteral("📥 智能导入"), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("文件：%1（%2行数据）")
                                     .arg(QFileInfo(path).fileName())
                                     .arg(rows.size()),
                                 this));

    auto* module_row = new QHBoxLayout;
    module_row->addWidget(new QLabel(QStringLiteral("业务模块："), this));
    m_modules = new QComboBox(this);
    m_modules->setObjectName(QStringLiteral("moduleCombo"));
    // Items are added in MODULES order, so a combo index is also a MODULES index, which the guess
    // and m_module rely on.
    for (const ModuleEntry& module : MODULES)
        m_modules->addItem(QStringLiteral("%1 > %2").arg(module.category, module.name));
    module_row->addWidget(m_modules, 1);
    layout->addLayout(module_row);

    m_detection = new QLabel(this);
    m_detection->setObjectName(QStringLiteral("detectionLabel"));
    m_detection->setWordWrap(true);
    layout->addWidget(m_detection);

    layout->addWidget(caption(QStringLiteral("字段映射（Excel列 → 系统字段）："), this));
    // One row per file column, in file order; column 1 gets its combo only once a register is
    // chosen.
    m_mapping = new QTableWidget(int(headers.size()), 2, this);
    m_mapping->setObjectName(QStringLiteral("mappingTable"));
    m_mapping->setHorizontalHeaderLabels({QStringLiteral("Excel列名"), QStringLiteral("系统字段")});
    m_mapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_mapping->verticalHeader()->setVisible(false);
    m_mapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The file's columns show before any register is chosen.
    for (int r = 0; r < headers.size(); ++r)
        m_mapping->setItem(r, 0, new QTableWidgetItem(headers.at(r)));
    layout->addWidget(m_mapping, 1);

    // Checked by default but hidden until update_derive_offer finds a mapped ID column.
    m_derive = new QCheckBox(this);
    m_derive->setObjectName(QStringLiteral("deriveCheck"));
    m_derive->setChecked(true);
    m_derive->setVisible(false);
    layout->addWidget(m_derive);

    layout->addWidget(caption(QStringLiteral("数据预览（前5行）："), this));
    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("previewTable"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setMinimumHeight(210);  // the five rows and the header
    layout->addWidget(m_preview, 1);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("resultLabel"));
    m_result->setWordWrap(true);
    m_result->setVisible(false);
    layout->addWidget(m_result);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_import = new QPushButton(QStringLiteral("开始导入"), this);
    m_import->setObjectName(QStringLiteral("btnSuccess"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_import);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_import, &QPushButton::clicked, this, &SmartImportDialog::start_import);

    // The selection is set before the change signal is connected at the end of the constructor, so
    // fill_mapping is called here directly and runs once.
    const ModuleGuess guess = SmartImporter::detect_module(headers);
    if (guess.found()) {
        m_module = guess.index;
        m_modules->setCurrentIndex(guess.index);
        m_detection->setText(QStringLiteral("✅ AI识别：%1（%2，置信度%3）")
                                 .arg(MODULES.at(guess.index).name, guess.reason)
                                 .arg(guess.confidence));
        m_detection->setStyleSheet(GOOD_STYLE);
        fill_mapping();
    } else {
        // Nothing counts as chosen until the clerk picks a register.
        m_modules->setCurrentIndex(-1);
        m_modules->setPlaceholderText(QStringLiteral("请选择业务模块"));
        m_detection->setText(QStringLiteral("⚠️ %1，请手动选择模块").arg(guess.reason));
        m_detection->setStyleSheet(WARN_STYLE);
    }
    // The preview helps the clerk choose even when no register was recognised.
    fill_preview();
    connect(m_modules, &QComboBox::currentIndexChanged, this, &SmartImportDialog::module_changed);
}

void SmartImportDialog::module_changed(int index) {
    m_module = index;
    fill_mapping();
}

void SmartImportDialog::fill_mapping() {
    // A negative or out-of-range index leaves the table as it is.
    if (m_module < 0 || m_module >= MODULES.size()) return;
    const ModuleEntry& module = MODULES.at(m_module);
    const ColumnMap proposed = SmartImporter::auto_map_fields(m_headers, m_module);
    for (int r = 0; r < m_headers.size(); ++r) {
        // Fresh combos every time: setCellWidget deletes the widget it replaces, so earlier
        // choices are lost when the register changes.
        auto* combo = new QComboBox(m_mapping);
        combo->addItem(NOT_IMPORTED);
        combo->addItems(module.labels());
        // A proposal reaches a row by exact header text, so duplicate file headers get the same
        // proposal.
        for (const ColumnMapping& entry : proposed)
            if (entry.header == m_headers.at(r))
                combo->setCurrentText(module.label_for(entry.column));
        // Each combo change re-checks the derive offer, since mapping or unmapping the ID column
        // shows or hides the checkbox.
        connect(combo, &QComboBox::currentIndexChanged, this,
                &SmartImportDialog::update_derive_offer);
        m_mapping->setCellWidget(r, 1, combo);
    }
    update_derive_offer();
}

void SmartImportDialog::fill_preview() {
    // Shows min(5, rows) rows, so a file of 3 rows shows 3; rows shorter than the header list get
    // empty cells.
    const int shown = int(std::min<qsizetype>(PREVIEW_ROWS, m_rows.size()));
    m_preview->setColumnCount(int(m_headers.size()));
    m_preview->setHorizontalHeaderLabels(m_headers);
    m_preview->setRowCount(shown);
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < m_headers.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(c < m_rows.at(r).size()
                                                              ? m_rows.at(r).at(c)
                                                              : QString()));
    m_preview->resizeColumnsToContents();
}

// Offers to fill birth date, gender and age from the ID numbers when the register has such
// columns that the file leaves unmapped or empty.
void SmartImportDialog::update_derive_offer() {
    if (m_module < 0) return;
    const ColumnMap mapping = current_mapping();
    bool has_id = false;
    // Either spelling of the ID column counts as mapped.
    for (const ColumnMapping& entry : mapping)
        if (entry.column == QStringLiteral("idcard") || entry.column == QStringLiteral("id_card"))
            has_id = true;
    // The offer also needs the register to have derivable columns; an empty list keeps the
    // checkbox hidden.
    const QList<DerivedColumn> columns = derivable_columns(MODULES.at(m_module).table);
    m_derive->setVisible(has_id && !columns.isEmpty());
    // The text is refreshed even while the checkbox stays hidden.
    m_derive->setText(QStringLiteral("用有效的身份证号补全空白的%1").arg(derive_text(columns)));
}

ColumnMap SmartImportDialog::current_mapping() const {
    ColumnMap mapping;
    if (m_module < 0) return mapping;
    const ModuleEntry& module = MODULES.at(m_module);
    for (int r = 0; r < m_headers.size(); ++r) {
        // Rows without a combo, rows set to 不导入 and rows with an empty file header are skipped, as
        // is a label column_for cannot resolve.
        const auto* combo = qobject_cast<QComboBox*>(m_mapping->cellWidget(r, 1));
        if (!combo || combo->currentIndex() <= 0 || m_headers.at(r).isEmpty()) continue;
        const QString column = module.column_for(combo->currentText());
        if (!column.isEmpty()) mapping.append({m_headers.at(r), column});
    }
    return mapping;
}

void SmartImportDialog::start_import() {
    // Both checks run before validation, so nothing is validated without a register or with an
    // empty mapping.
    if (m_module < 0) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请先选择业务模块"));
        return;
    }
    const ColumnMap mapping = current_mapping();
    if (mapping.isEmpty()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("请至少映射一个字段"));
        return;
    }
    const ModuleEntry& module = MODULES.at(m_module);
    const ValidationResult checked =
        SmartImporter::validate_data(m_headers, m_rows, mapping, module.table);
    QString warning_lines;
    // Up to five warnings, each on its own line, reused by both messages below.
    for (int i = 0; i < std::min<int>(SHOWN_WARNINGS, int(checked.warnings.size())); ++i)
        warning_lines += QLatin1Char('\n') + checked.warnings.at(i);
    DataRows rows = m_rows;
    // With errors the clerk chooses: yes imports only valid_rows, no returns with the dialog
    // unchanged. Warnings alone only inform, and all rows go in.
    if (!checked.errors.isEmpty()) {
        QString text = QStringLiteral("校验发现 %1 条错误数据，%2 条警告。\n\n是否跳过错误数据，"
                                      "仅导入 %3 条有效数据？\n\n错误示例：")
                           .arg(checked.errors.size())
                           .arg(checked.warnings.size())
                           .arg(checked.valid_rows.size());
        for (int i = 0; i < std::min<int>(SHOWN_ERRORS, int(checked.errors.size())); ++i)
            text += QLatin1Char('\n') + checked.errors.at(i);
        if (!warning_lines.isEmpty()) text += QStringLiteral("\n\n警告示例：") + warning_lines;
        if (!prompts().question(this, QStringLiteral("数据校验"), text)) return;
        rows = checked.valid_rows;
    } else if (!checked.warnings.isEmpty()) {
        prompts().information(this, QStringLiteral("数据校验"),
                              QStringLiteral("校验通过，共 %1 条数据。\n有 %2 条警告（不影响导入）。")
                                      .arg(m_rows.size())
                                      .arg(checked.warnings.size()) +
                                  QStringLiteral("\n\n警告示例：") + warning_lines);
    }
    // isHidden reads the checkbox's own hidden state whether or not the dialog is shown; the
    // columns come from validation, not from the offer.
    const QList<DerivedColumn> derive =
        !m_derive->isHidden() && m_derive->isChecked() ? checked.derivable
                                                       : QList<DerivedColumn>();
    // The controls are locked and the import button is never enabled again, so each dialog imports
    // once; Cancel stays usable.
    m_import->setText(QStringLiteral("导入中..."));
    m_import->setEnabled(false);
    m_modules->setEnabled(false);
    m_mapping->setEnabled(false);
    // A large file takes a moment: the window keeps painting meanwhile.
    QPointer<SmartImportDialog> self(this);
    const QString table = module.table;
    const QString name = module.name;
    const QStringList headers = m_headers;
    // Everything the worker needs is copied into the closure, so it reads nothing from the dialog.
    // self becomes null if the dialog is destroyed before the result comes back, and the result is
    // then dropped.
    run_off_window_thread([self, table, name, mapping, rows, headers, derive](const Post& post) {
        const SmartImportResult result =
            SmartImporter::import_data(table, mapping, rows, headers, true, derive, name);
        post([self, result] {
            if (self) self->show_result(result);
        });
    });
}

void SmartImportDialog::show_result(const SmartImportResult& result) {
    QString text = QStringLiteral("导入完成！成功 %1 条，失败 %2 条")
                       .arg(result.inserted)
                       .arg(result.failed);
    // Success needs both no failed rows and no error lines; otherwise up to five errors follow the
    // counts.
    if (result.failed == 0 && result.errors.isEmpty()) {
        m_result->setText(QStringLiteral("✅ ") + text);
        m_result->setStyleSheet(GOOD_STYLE);
    } else {
        for (int i = 0; i < std::min<int>(SHOWN_RESULT_ERRORS, int(result.errors.size())); ++i)
            text += QLatin1Char('\n') + result.errors.at(i);
        m_result->setText(QStringLiteral("⚠️ ") + text);
        m_result->setStyleSheet(WARN_STYLE);
    }
    m_result->setVisible(true);
    m_import->setText(QStringLiteral("导入完成"));
    // Renamed, the button still rejects the dialog.
    m_cancel->setText(QStringLiteral("关闭"));
}
