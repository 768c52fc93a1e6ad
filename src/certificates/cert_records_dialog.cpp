/*
 * Two dialogs over issued certificates: a searchable table of records and a read-only detail view
 * of one record. CertRecordsDialog loads on construction and again on each search, passing the
 * search text to list_cert_records and rebuilding the table. Each row's action buttons capture a
 * copy of the record, so showing details and opening the file work from the loaded data without
 * another query.
 */
#include "certificates/cert_records_dialog.h"

#include "core/database.h"
#include "platform/open_with_desktop.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CertRecordsDialog::CertRecordsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("certRecordsDialog"));
    setWindowTitle(QStringLiteral("开具记录"));
    resize(860, 560);
    auto* layout = new QVBoxLayout(this);
    auto* search_row = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("record_search"));
    m_search->setPlaceholderText(QStringLiteral("输入姓名、身份证号或证明类型搜索..."));
    // Enter and the search button both reload with the current text; empty text lists the newest
    // records.
    connect(m_search, &QLineEdit::returnPressed, this, &CertRecordsDialog::load_records);
    search_row->addWidget(m_search, 1);
    QPushButton* search = page_button(QStringLiteral("搜索"), QStringLiteral("btnInfo"), this);
    // Auto-default is off so that Enter in the search box reloads the list without also pressing
    // the close button.
    search->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, &CertRecordsDialog::load_records);
    search_row->addWidget(search);
    layout->addLayout(search_row);

    const QStringList headers = {QStringLiteral("ID"),       QStringLiteral("证明类型"),
                                 QStringLiteral("开具对象"), QStringLiteral("开具时间"),
                                 QStringLiteral("操作账号"), QStringLiteral("操作")};
    m_table = list_table(headers, QStringLiteral("cert_records_table"), this);
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 140);
    // Only the subject column stretches to take spare width; the others start at fixed widths.
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(3, 160);
    m_table->setColumnWidth(4, 90);
    m_table->setColumnWidth(5, 150);
    layout->addWidget(m_table, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Loading at the end of construction fills the table before the dialog is first shown.
    load_records();
}

void CertRecordsDialog::load_records() {
    QList<CertRecord> records;
    try {
        auto conn = open_db();
        records = list_cert_records(*conn, m_search->text());
    } catch (const std::exception& e) {
        // On a load failure the table keeps the rows it already showed.
        prompts().critical(this, QStringLiteral("错误"),
                           QStringLiteral("加载记录失败：") + QString::fromUtf8(e.what()));
        return;
    }
    // The row count is set to the new result size, and every row's cells and action widget are
    // then set again.
    m_table->setRowCount(int(records.size()));
    for (int r = 0; r < records.size(); ++r) {
        const CertRecord& record = records.at(r);
        // Five text cells fill columns 0 to 4; column 5 receives the button widget built below.
        const QStringList cells = {QString::number(record.id), record.template_name,
                                   cert_subject_text(record), record.create_time,
                                   record.operator_name};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // Only the subject column is left-aligned; every other cell is centred.
            item->setTextAlignment(c == 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            m_table->setItem(r, c, item);
        }
        auto* actions = new QWidget(m_table);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
        QPushButton* details = page_button(QStringLiteral("详情"), QStringLiteral("btnInfo"), actions);
        // The lambdas capture the record by value, so the buttons keep working after records goes
        // out of scope.
        connect(details, &QPushButton::clicked, this, [this, record] { show_details(record); });
        row->addWidget(details);
        QPushButton* open = page_button(QStringLiteral("打开"), QStringLiteral("btnSuccess"), actions);
        connect(open, &QPushButton::clicked, this, [this, record] { open_file(record); });
        row->addWidget(open);
        m_table->setCellWidget(r, 5, actions);
    }
}

void CertRecordsDialog::open_file(const CertRecord& record) {
    // The stored path is checked first, so a moved or deleted file gets its own message rather
    // than a failed open.
    if (!QFileInfo(record.output_path).isFile()) {
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("文件不存在"));
        return;
    }
    if (!open_with_desktop(record.output_path))
        prompts().warning(this, QStringLiteral("提示"),
                          QStringLiteral("无法打开文件：") + record.output_path);
}

void CertRecordsDialog::show_details(const CertRecord& record) {
    // The detail view runs modally, parented to this dialog.
    CertRecordDetailDialog dialog(record, this);
    dialog.exec();
}

CertRecordDetailDialog::CertRecordDetailDialog(const CertRecord& record, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("certRecordDetailDialog"));
    setWindowTitle(QStringLiteral("开具详情 - #%1").arg(record.id));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    // The subject line joins the name and ID number without trimming, and without the marker
    // cert_subject_text uses, so an empty pair shows as blank.
    for (const QString& line :
         {QStringLiteral("证明类型：") + record.template_name,
          QStringLiteral("开具对象：") + record.resident_name + QLatin1Char(' ') + record.id_card,
          QStringLiteral("开具时间：") + record.create_time,
          QStringLiteral("操作账号：") + record.operator_name})
        layout->addWidget(new QLabel(line, this));
    layout->addWidget(text_label(QStringLiteral("变量数据："), QStringLiteral("sectionTitle"), this));
    auto* values = new QFormLayout();
    // Values appear in their stored order; an empty value shows a marker, and each value is
    // selectable for copying.
    for (const auto& [name, value] : record.values) {
        auto* shown = new QLabel(value.isEmpty() ? QStringLiteral("（空）") : value, this);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values->addRow(name + QStringLiteral("："), shown);
    }
    layout->addLayout(values);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
