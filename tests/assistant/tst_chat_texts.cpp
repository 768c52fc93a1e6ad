// The assistant bubble's rich text: escaping, line breaks, bold and indented lines.
#include "assistant/chat_texts.h"

#include <QtTest>

class TstChatTexts : public QObject {
    Q_OBJECT

private slots:
    // Rows pair plain text with the markup expected inside the wrapper div.
    void rich_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        QTest::newRow("escaped") << "a<b>&c"
                                 << "a&lt;b&gt;&amp;c";
        // Both \r\n and \n become a single <br>, so a Windows line end gives one break, not two.
        QTest::newRow("line breaks") << "一\r\n二\n三"
                                     << "一<br>二<br>三";
        // Each pair of ** becomes its own <b>…</b>, so two pairs on one line give two separate
        // bold runs.
        QTest::newRow("bold") << "**共3人**，其中**2**人"
                              << "<b>共3人</b>，其中<b>2</b>人";
        // Each leading space of a line becomes one &nbsp;, two for two and four for four, so the
        // indent survives HTML's blank collapsing.
        QTest::newRow("indented lines keep their blanks")
            << "📊 结果：\n  - 段落数：6\n    深一层"
            << "📊 结果：<br>&nbsp;&nbsp;- 段落数：6<br>"
               "&nbsp;&nbsp;&nbsp;&nbsp;深一层";
        QTest::newRow("inner blanks stay as they are") << "a  b"
                                                       << "a  b";
    }
    void rich_text() {
        QFETCH(QString, text);
        QFETCH(QString, body);
        // Every result is wrapped in the same div with line-height 1.6.
        QCOMPARE(chat_rich_text(text), QStringLiteral("<div style=\"line-height:1.6;\">") + body +
                                           QStringLiteral("</div>"));
    }
};

QTEST_GUILESS_MAIN(TstChatTexts)
#include "tst_chat_texts.moc"
