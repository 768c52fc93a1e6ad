/*
 * Builds the certificate page: a title, a card with usage steps, four action buttons, and a table
 * of stored templates with issue, edit and delete buttons on each row. load_templates fills the
 * table from the database and runs again after each successful upload, accepted edit or delete.
 * Each row's buttons capture the template id. Issue and edit re-read the template by that id
 * through read_template before opening their modal dialog, so they work on the stored row rather
 * than on the table's text. Storage and logging go through cert_template_actions, and every
 * message is shown through prompts().
 */
#include "certificates/certificate_page.h"

#include "certificates/cert_guide_dialog.h"
#include "certificates/cert_issue_dialog.h"
#include "certificates/cert_records_dialog.h"
#include "certificates/cert_template_dialog.h"
#include "certificates/cert_files.h"
#include "certificates/cert_template_actions.h"
#include "certificates/cert_templates.h"
#include "core/current_user.h"
#include "core/database.h"
#include "ui/page_parts.h"
#include "ui/prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString WORD_FILTER = QStringLiteral("Word文件 (*.docx)");

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The row of a template, or the message why the dialog cannot open.
std::optional<CertTemplate> read_template(QWidget* parent, qint64 id) {
    try {
        auto conn = open_db();
        if (auto tmpl = get_cert_template(*conn, id)) return tmpl;
        prompts().warning(parent, QStringLiteral("提示"), QStringLiteral("模板不存在"));
    } catch (const std::exception& e) {
        prompts().critical(parent, QStringLiteral("错误"), QStringLiteral("读取模板信息失败：") + error_text(e));
    }
    return std::nullopt;
}
}  // namespace

CertificatePage::CertificatePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("certificatePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("开具证明"), QStringLiteral("pageTitle"), this));

    QVBoxLayout* guide = nullptr;
    QFrame* guide_card = card_frame(this, &guide);
    guide->addWidget(text_label(QStringLiteral("使用说明"), QStringLiteral("sectionTitle"), guide_card));
    for (const QString& line :
         {QStringLiteral("1. 点击「下载模板示例」下载标准证明模板到本地"),
          QStringLiteral("2. 用Word打开模板，在需要动态填写的位置使用 {{变量名}} 格式标注（如 {{姓名}}、{{身份证号}}）"),
          QStringLiteral("3. 保存修改后的Word文件"),
          QStringLiteral("4. 点击「上传模板」上传修改后的Word，系统自动识别变量"),
          QStringLiteral("5. 点击模板的「开具」按钮，填写变量值后生成证明")})
        guide->addWidget(text_label(line, QStringLiteral("hintText"), guide_card));
    layout->addWidget(guide_card);

    auto* buttons = new QHBoxLayout();
    // The slot is a member-function pointer, called through (this->*slot)() when the button is
    // clicked.
    const auto add_button = [&](const QString& text, const QString& style, void (CertificatePage::*slot)()) {
        QPushButton* button = page_button(text, style, this);
        connect(button, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        buttons->addWidget(button);
    };
    add_button(QStringLiteral("下载模板示例"), QStringLiteral("btnInfo"), &CertificatePage::download_sample);
    add_button(QStringLiteral("上传模板"), QStringLiteral("btnSuccess"), &CertificatePage::upload_template);
    add_button(QStringLiteral("开具记录"), QStringLiteral("btnPurple"), &CertificatePage::show_records);
    add_button(QStringLiteral("使用说明"), QStringLiteral("btnDefault"), &CertificatePage::show_guide);
    buttons->addStretch();
    layout->addLayout(buttons);

    const QStringList headers = {QStringLiteral("模板名称"), QStringLiteral("变量数量"),
                                 QStringLiteral("创建时间"), QStringLiteral("操作")};
    // Columns 0 to 2 hold text items; column 3 holds a widget of row buttons.
    m_table = list_table(headers, QStringLiteral("cert_templates_table"), this);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setColumnWidth(1, 90);
    m_table->setColumnWidth(2, 170);
    // Wide enough for the three row buttons; column 0 stretches to take the rest.
    m_table->setColumnWidth(3, 240);
    layout->addWidget(m_table, 1);
    load_templates();
}

void CertificatePage::load_templates() {
    QList<CertTemplate> templates;
    try {
        auto conn = open_db();
        templates = list_cert_templates(*conn);
    } catch (const std::exception& e) {
        prompts().critical(this, QStringLiteral("错误"), QStringLiteral("加载模板列表失败：") + error_text(e));
        // On a failure the table keeps the rows it already had.
        return;
    }
    // Setting the row count to the new size drops rows left over from a longer earlier list; every
    // remaining row is filled again below.
    m_table->setRowCount(int(templates.size()));
    for (int r = 0; r < templates.size(); ++r) {
        const CertTemplate& tmpl = templates.at(r);
        const QStringList cells = {tmpl.template_name, QString::number(tmpl.fields.size()), tmpl.created_at};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // The name is left-aligned; the variable count and creation time are centred.
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            m_table->setItem(r, c, item);
        }
        auto* actions = new QWidget(m_table);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
        // A local copy, so each button's lambda captures its own template's id by value. The add
        // lambda captures by reference, but it runs at once within this iteration.
        const qint64 id = tmpl.id;
        const auto add = [&](const QString& text, const QString& style, void (CertificatePage::*slot)(qint64)) {
            QPushButton* button = page_button(text, style, actions);
            button->setFlat(true);
            connect(button, &QPushButton::clicked, this, [this, id, slot] { (this->*slot)(id); });
            row->addWidget(button);
        };
        add(QStringLiteral("开具"), QStringLiteral("btnSuccess"), &CertificatePage::issue);
        add(QStringLiteral("编辑"), QStringLiteral("btnWarning"), &CertificatePage::edit_template);
        add(QStringLiteral("删除"), QStringLiteral("btnDanger"), &CertificatePage::delete_template);
        // setCellWidget puts the buttons into column 3 in place of a text item.
        m_table->setCellWidget(r, 3, actions);
    }
}

void CertificatePage::download_sample() {
    const SampleTemplate sample = ensure_sample_template();
    // An empty path means the sample could not be produced, and sample.error holds the reason.
    if (sample.path.isEmpty()) {
        prompts().critical(this, QStringLiteral("生成失败"), QStringLiteral("生成示例模板失败：") + sample.error);
        return;
    }
    QString target = prompts().save_file_name(this, QStringLiteral("保存示例模板"),
                                              QString::fromUtf8(CERT_SAMPLE_NAME), WORD_FILTER);
    if (target.isEmpty()) return;
    // The check ignores case, so a typed name ending in .DOCX is kept as it is.
    if (!target.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive)) target += QStringLiteral(".docx");
    // The save dialog has already asked before replacing a file of that name.
    if (QFileInfo(target) != QFileInfo(sample.path)) {
        // QFile::copy does not overwrite, so an existing target is removed first. When the target
        // is the sample file itself this block is skipped, which also keeps the sample from being
        // deleted.
        QFile::remove(target);
        QFile source(sample.path);
        if (!source.copy(target)) {
            prompts().critical(this, QStringLiteral("下载失败"),
                               QStringLiteral("下载示例模板失败：") + source.errorString());
            return;
        }
    }
    // Shown also when the target was the sample file and no copy was made.
    prompts().information(this, QStringLiteral("下载成功"), QStringLiteral("示例模板已保存到：\n") + target);
}

void CertificatePage::upload_template() {
    const QString source =
        prompts().open_file_name(this, QStringLiteral("选择Word模板"), QString(), WORD_FILTER);
    if (source.isEmpty()) return;
    const UiMessage refused = check_template_file(source);
    if (!refused.empty()) {
        prompts().show(this, refused);
        return;
    }
    const TemplateCopy copy = copy_template_file(source, false);
    if (copy.path.isEmpty()) {
        prompts().show(this, copy.error);
        return;
    }
    const auto name = prompts().get_text(this, QStringLiteral("模板名称"), QStringLiteral("请输入模板名称："),
                                         QFileInfo(copy.path).completeBaseName());
    // Cancelling or giving a blank name deletes the copy just made, since no row will refer to it.
    if (!name || name->trimmed().isEmpty()) {
        discard_template_copy(copy.path);
        return;
    }
    const TemplateAdded added = add_template_from_copy(copy, *name, CURRENT_USER.get());
    prompts().show(this, added.message);
    // The message is shown either way; the table reloads only when a row id came back.
    if (added.id) load_templates();
}

void CertificatePage::issue(qint64 template_id) {
    const auto tmpl = read_template(this, template_id);
    if (!tmpl) return;
    // This is only a warning: the issue dialog still opens for a template with no variables.
    if (tmpl->fields.isEmpty())
        prompts().warning(this, QStringLiteral("提示"), QStringLiteral("该模板没有变量，无需填写"));
    CertIssueDialog dialog(*tmpl, this);
    dialog.exec();
}

void CertificatePage::edit_template(qint64 template_id) {
    const auto tmpl = read_template(this, template_id);
    if (!tmpl) return;
    CertTemplateDialog dialog(*tmpl, this);
    // A rejected dialog stored nothing, so only an accepted edit reloads the table.
    if (dialog.exec() == QDialog::Accepted) load_templates();
}

void CertificatePage::delete_template(qint64 template_id) {
    // Nothing is deleted unless the user confirms.
    if (!prompts().question(this, QStringLiteral("确认删除"),
                            QStringLiteral("确定删除该模板吗？\n已开具的记录不受影响。")))
        return;
    const UiResult result = remove_template(template_id, CURRENT_USER.get());
    prompts().show(this, result.message);
    // The result message is shown on success and on failure; only success reloads the table.
    if (result.ok) load_templates();
}

void CertificatePage::show_records() {
    // Opens modally; the template table is not reloaded afterwards.
    CertRecordsDialog dialog(this);
    dialog.exec();
}

void CertificatePage::show_guide() {
    // Modal like the other dialogs; the page waits until it closes.
    CertGuideDialog dialog(this);
    dialog.exec();
}
