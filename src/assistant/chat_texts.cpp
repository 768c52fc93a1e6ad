/*
 * Produces the chat's fixed texts and the rich text of assistant bubbles. The welcome list, the
 * bold pattern and the badge palette are function-local statics, built on the first call and
 * reused after that.
 */
#include "assistant/chat_texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

QString chat_welcome_text() {
    // Each empty entry becomes an empty line after the join, so runs of three give the wider gaps
    // around the list.
    static const QStringList lines = {
        QStringLiteral("你好，我是知禾，你的禾邻通 👋"),
        QString(),
        QString(),
        QString(),
        QStringLiteral("我可以帮你："),
        QString(),
        QStringLiteral("📋 查询村民信息（输入姓名即可）"),
        QString(),
        QStringLiteral("👨\u200d👩\u200d👧 查看家庭成员和户信息"),
        QString(),
        QStringLiteral("🏷\ufe0f 多标签交叉查询（如\"党员里的残疾人\"）"),
        QString(),
        QStringLiteral("📊 数据统计（如\"有多少低保户\"）"),
        QString(),
        QStringLiteral("📎 上传Excel/Word智能导入数据"),
        QString(),
        QStringLiteral("📄 上传模板自动填充"),
        QString(),
        QStringLiteral("📝 开具证明（说\"给XX开居住证明\"）"),
        QString(),
        QStringLiteral("💾 导出查询结果为Excel/Word"),
        QString(),
        QString(),
        QString(),
        QStringLiteral("有什么可以帮你的？"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString chat_rich_text(const QString& text) {
    // Escaping comes first, so any <, > or & in the text shows literally, and only the tags added
    // below are markup.
    QString html = text.toHtmlEscaped();
    // Windows line ends are folded first, so the split on \n leaves no stray \r.
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Blanks that indent a line (the detail lines of an analysis) would fold away in rich text.
    QStringList lines = html.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' ')) ++blanks;
        // Only leading blanks are replaced: "  a b" becomes "&nbsp;&nbsp;a b", and the inner space
        // stays.
        if (blanks > 0) line = QStringLiteral("&nbsp;").repeated(blanks) + line.mid(blanks);
    }
    html = lines.join(QLatin1String("<br>"));
    // The match is lazy, so "**a** and **b**" gives two bold runs, not one. It runs after the
    // lines are joined, so a bold pair can span a <br>.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    html.replace(bold, QStringLiteral("<b>\\1</b>"));
    return QStringLiteral("<div style=\"line-height:1.6;\">") + html + QStringLiteral("</div>");
}

QString chat_error_text(const QString& error) {
    return QStringLiteral("⚠\ufe0f 抱歉，生成回答时出错：") + error +
           QStringLiteral("\n\n请检查模型是否已加载，或稍后重试。");
}

QString badge_colour(const QString& tag_colour, const QString& module_name) {
    // A tag's own colour wins; otherwise the module name picks one. For example, "" with "残疾人"
    // gives "#be185d", and an unknown name gets the grey default.
    if (!tag_colour.isEmpty()) return tag_colour;
    static const QHash<QString, QString> palette = {
        {QStringLiteral("党员管理"), QStringLiteral("#dc2626")},
        {QStringLiteral("发展对象管理"), QStringLiteral("#ea580c")},
        {QStringLiteral("两委干部"), QStringLiteral("#7c3aed")},
        {QStringLiteral("村民代表"), QStringLiteral("#0891b2")},
        {QStringLiteral("低保户"), QStringLiteral("#ca8a04")},
        {QStringLiteral("特困供养户"), QStringLiteral("#b45309")},
        {QStringLiteral("残疾人"), QStringLiteral("#be185d")},
        {QStringLiteral("高龄老人"), QStringLiteral("#0d9488")},
        {QStringLiteral("脱贫户"), QStringLiteral("#16a34a")},
        {QStringLiteral("监测户"), QStringLiteral("#2563eb")},
        {QStringLiteral("雨露计划"), QStringLiteral("#9333ea")},
        {QStringLiteral("公益岗"), QStringLiteral("#0891b2")},
        {QStringLiteral("临时救助"), QStringLiteral("#dc2626")},
        {QStringLiteral("就业务工"), QStringLiteral("#16a34a")},
        {QStringLiteral("退役军人"), QStringLiteral("#1e40af")},
        {QStringLiteral("现役军人"), QStringLiteral("#1d4ed8")},
        {QStringLiteral("学生管理"), QStringLiteral("#0284c7")},
        {QStringLiteral("妇女管理"), QStringLiteral("#db2777")},
        {QStringLiteral("儿童管理"), QStringLiteral("#f59e0b")},
    };
    return palette.value(module_name, QStringLiteral("#64748b"));
}

