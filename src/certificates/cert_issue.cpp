/*
 * Turns a template file and a list of placeholder values into a saved Word certificate and a
 * stored record. fill_certificate opens the template and builds replacements with
 * placeholder_replacements, which consults written_placeholders for spaced variants. It then
 * replaces them in memory, picks a non-clashing name through certificate_file_name and free_path,
 * and saves. issue_certificate and issue_chat_certificate both wrap it and differ in where values
 * and the output folder come from, and in how a failed record insert is reported: the page path
 * returns a warning and logs, the chat path prints to the console and logs nothing.
 */
#include "certificates/cert_issue.h"

#include "certificates/cert_files.h"
#include "certificates/cert_values.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/database.h"
#include "core/logs.h"
#include "office/docx_document.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {
// The fixed operator name stored on every record the assistant issues.
const QString CHAT_OPERATOR = QStringLiteral("知禾AI");

// Every placeholder as written in the body and the tables, by its trimmed name.
QHash<QString, QStringList> written_placeholders(const DocxDocument& doc) {
    // The lazy match makes "{{a}} and {{b}}" yield two placeholders rather than one spanning both.
    static const QRegularExpression pattern(QStringLiteral("\\{\\{(.+?)\\}\\}"));
    QHash<QString, QStringList> written;
    auto scan = [&](const QString& text) {
        auto it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            // Keyed by the trimmed name, so "{{ 姓名 }}" and "{{姓名}}" share one entry. Each distinct
            // written form is kept once, in order of first appearance.
            QStringList& forms = written[match.captured(1).trimmed()];
            if (!forms.contains(match.captured(0))) forms << match.captured(0);
        }
    };
    for (const QString& paragraph : doc.paragraphs()) scan(paragraph);
    for (int t = 0; t < doc.table_count(); ++t)
        for (const QStringList& row : doc.table_rows(t))
            for (const QString& cell : row) scan(cell);
    return written;
}

QString file_name_part(QString text) {
    // Path separators, the characters Windows forbids in names and control characters 0x00 to 0x1f
    // each become "_". For example, "户籍/证明" gives "户籍_证明".
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    return text.replace(unsafe, QStringLiteral("_"));
}

// Returns dir/file_name when no such file exists, else tries base_2.ext, base_3.ext and so on
// until one is free. completeBaseName keeps everything before the last dot, so "a.b.docx" becomes
// "a.b_2.docx".
QString free_path(const QString& dir, const QString& file_name) {
    const QFileInfo info(file_name);
    QString path = dir + QLatin1Char('/') + file_name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir + QStringLiteral("/%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
    return path;
}
}  // namespace

QList<QPair<QString, QString>> placeholder_replacements(const DocxDocument& doc,
                                                        const CertValues& values) {
    const QHash<QString, QStringList> written = written_placeholders(doc);
    QList<QPair<QString, QString>> replacements;
    // Each value adds its exact form first, then any other forms the document writes under the
    // same trimmed name. For example, value 姓名→A in a document holding "{{姓名}}" and "{{ 姓名 }}"
    // gives two pairs, both mapping to A. A name absent from the document still yields its plain
    // pair.
    for (const auto& [name, value] : values) {
        const QString plain = QStringLiteral("{{") + name + QStringLiteral("}}");
        replacements << qMakePair(plain, value);
        for (const QString& form : written.value(name.trimmed()))
            if (form != plain) replacements << qMakePair(form, value);
    }
    return replacements;
}

QString certificate_file_name(const QString& template_name, const QString& resident_name,
                              const QDateTime& moment) {
    // An empty resident name is replaced by a fixed word. For example, template "居住证明" with no
    // resident gives "居住证明_未命名_" followed by the timestamp and ".docx".
    const QString resident = resident_name.isEmpty() ? QStringLiteral("未命名") : resident_name;
    return file_name_part(template_name) + QLatin1Char('_') + file_name_part(resident) +
           QLatin1Char('_') + moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".docx");
}

CertFile fill_certificate(const QString& template_path, const CertValues& values,
                          const QString& output_dir, const QString& template_name,
                          const QString& resident_name) {
    CertFile out;
    // A missing or non-file path fails before any open attempt, so callers can tell it apart from
    // a file that exists but cannot be read.
    if (template_path.isEmpty() || !QFileInfo(template_path).isFile()) {
        out.failure = CertFile::Failure::TEMPLATE_MISSING;
        return out;
    }
    DocxDocument doc;
    if (!doc.open(template_path, &out.detail)) {
        out.failure = CertFile::Failure::TEMPLATE_UNREADABLE;
        return out;
    }
    // Replacement happens on the opened copy in memory. The template file is not saved to, since
    // the result goes to a new path.
    doc.replace_texts(placeholder_replacements(doc, values), false);
    // free_path only checks existence, so computing the name before the folder exists simply
    // yields the unsuffixed name.
    const QString path = free_path(
        output_dir, certificate_file_name(template_name, resident_name, now_local()));
    if (!QDir().mkpath(output_dir)) {
        out.failure = CertFile::Failure::SAVE_FAILED;
        out.detail = QStringLiteral("无法创建文件夹 ") + output_dir;
        return out;
    }
    if (!doc.save(path, &out.detail)) {
        out.failure = CertFile::Failure::SAVE_FAILED;
        return out;
    }
    out.output_path = path;
    return out;
}

CertIssueResult issue_certificate(const CertTemplate& tmpl, const CertValues& values,
                                  const QString& operator_name) {
    CertIssueResult result;
    const CertSubject subject = cert_subject_of(values);
    const CertFile file =
        fill_certificate(tmpl.file_path, values, cert_output_dir(), tmpl.template_name, subject.name);
    // On the page, a missing and an unreadable template share one message; only a save failure
    // passes the office layer's detail through.
    switch (file.failure) {
        case CertFile::Failure::NONE:
            break;
        case CertFile::Failure::TEMPLATE_MISSING:
        case CertFile::Failure::TEMPLATE_UNREADABLE:
            result.failure = {QStringLiteral("error"), QStringLiteral("错误"),
                              QStringLiteral("模板文件读取失败，请确认文件存在且未损坏")};
            return result;
        case CertFile::Failure::SAVE_FAILED:
            result.failure = {QStringLiteral("error"), QStringLiteral("保存失败"),
                              QStringLiteral("保存证明文件失败：") + file.detail};
            return result;
    }
    // The path is set before the record insert, so a failed insert still returns the made file
    // together with a warning, with record_id left at 0.
    result.output_path = file.output_path;
    try {
        auto conn = open_db();
        result.record_id = add_cert_record(
            *conn, {0, tmpl.id, tmpl.template_name, subject.name, subject.id_card, values,
                    file.output_path, QString(), operator_name});
    } catch (const std::exception& e) {
        result.warning = {QStringLiteral("warning"), QStringLiteral("记录警告"),
                          QStringLiteral("证明已生成，但保存记录失败：") + QString::fromUtf8(e.what())};
        // Returning here skips the log row, so an issue whose record failed is not logged.
        return result;
    }
    add_log(operator_name, QStringLiteral("开具证明"),
            QStringLiteral("开具：%1（%2）")
                .arg(tmpl.template_name,
                     subject.name.isEmpty() ? QStringLiteral("未知") : subject.name));
    return result;
}

ChatCertificate issue_chat_certificate(const CertTemplate& tmpl, const QString& person_name) {
    std::optional<ResidentCertValues> resident;
    try {
        auto conn = open_db();
        // The resident's values are built as of today's date; nullopt means no resident was found
        // for that name.
        resident = resident_cert_values(*conn, person_name, now_local().date());
    } catch (const std::exception& e) {
        return {std::nullopt, QStringLiteral("查询人员信息失败：") + QString::fromUtf8(e.what())};
    }
    if (!resident)
        return {std::nullopt, QStringLiteral("未找到名为\"%1\"的居民信息").arg(person_name)};
    // person_name, not a field of the values, names both the file and the record.
    const CertFile file = fill_certificate(tmpl.file_path, resident->values, chat_cert_output_dir(),
                                           tmpl.template_name, person_name);
    switch (file.failure) {
        case CertFile::Failure::NONE:
            break;
        case CertFile::Failure::TEMPLATE_MISSING:
            return {std::nullopt, QStringLiteral("模板文件不存在：") + tmpl.file_path};
        case CertFile::Failure::TEMPLATE_UNREADABLE:
            return {std::nullopt, QStringLiteral("模板文件读取失败：") + file.detail};
        case CertFile::Failure::SAVE_FAILED:
            return {std::nullopt, QStringLiteral("保存证明文件失败：") + file.detail};
    }
    // A failed insert is only printed to the console: the file exists, so the assistant still
    // reports success with its path.
    try {
        auto conn = open_db();
        add_cert_record(*conn, {0, tmpl.id, tmpl.template_name, person_name, resident->idcard,
                                resident->values, file.output_path, QString(), CHAT_OPERATOR});
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[CertGen] 保存记录失败: ") + QString::fromUtf8(e.what()));
    }
    return {file.output_path,
            QStringLiteral("已为%1生成%2").arg(person_name, tmpl.template_name)};
}
