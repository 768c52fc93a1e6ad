// The knowledge base on real files: text of every kind, chunking, the keyword search and the
// ranked search behind it, the full-text index kept in step, and files it must refuse.
#include "assistant/knowledge_base.h"
#include "assistant/knowledge_index.h"
#include "core/sqlite_db.h"
#include "office/python_fixture.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringEncoder>
#include <QDir>
#include <QtTest>

namespace {
// True only when the file opened and every byte was written; callers fail the test otherwise.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives the bytes a file has when it is saved in GB18030, which the import must detect when the
// file is not UTF-8.
QByteArray gb18030(const QString& text) {
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Each paragraph repeats a different character, 0x4E00 plus its index, so chunks can be told
// apart. Paragraphs are joined by a blank line, so the text holds count × length + 2 × (count − 1)
// characters.
QString paragraphs(int count, int length) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << QString(length, QChar(0x4E00 + i));
    return list.join(QStringLiteral("\n\n"));
}

QStringList contents(const QList<KnowledgeChunk>& chunks) {
    QStringList list;
    for (const KnowledgeChunk& chunk : chunks) list << chunk.content;
    return list;
}
}  // namespace

class TstKnowledgeBase : public QObject {
    Q_OBJECT

    TestDataDir* m_env = nullptr;
    QString file(const QString& name) const { return m_env->root() + QLatin1Char('/') + name; }

    // Writes the bytes under that name, imports the file, and returns all its stored chunks in
    // chunk_index order joined by blank lines; for a one-chunk document that is the stored text
    // itself. An empty string back means the file could not be written, which fails the
    // comparison.
    QString import_text(const QString& name, const QByteArray& bytes, OpResult* result) {
        const QString path = file(name);
        if (!write_file(path, bytes)) return QString();
        *result = KnowledgeBase(m_env->db_path()).import_document(path);
        SqliteConnection conn(m_env->db_path());
        QStringList chunks;
        for (const DbRow& row :
             conn.query(QStringLiteral("SELECT content FROM knowledge_docs WHERE doc_name = ? "
                                       "ORDER BY chunk_index"),
                        {name}))
            chunks << row.text(0);
        return chunks.join(QStringLiteral("\n\n"));
    }

private slots:
    // Runs before every test function and every data row, so each starts with an empty folder and
    // no database; the data directory is made so the database file can be created in it.
    void init() {
        m_env = new TestDataDir;
        QDir().mkpath(m_env->data_dir());
    }
    void cleanup() {
        delete m_env;
        m_env = nullptr;
    }

    void chunking_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("sizes");
        // The sizes show how paragraphs are grouped: two paragraphs of 300 joined would be 602
        // characters, too long, so each stands alone, while five of 80 fit together as 5 × 80 + 4
        // × 2 = 408.
        QTest::newRow("three paragraphs of 300") << paragraphs(3, 300) << QList<int>{300, 300, 300};
        QTest::newRow("five paragraphs of 80 in one") << paragraphs(5, 80) << QList<int>{408};
        // A single line has no break to cut at, so it stays one chunk of 700 even though that is
        // longer than the size that splits paragraphs.
        QTest::newRow("a long line stays whole") << QString(700, QChar(0x4E00)) << QList<int>{700};
        // A sheet or CSV file is one block of many lines: cut at its line breaks.
        QTest::newRow("a long block is cut at its lines")
            << QStringList(12, QString(99, QChar(0x4E00))).join(QLatin1Char('\n'))
            << QList<int>{499, 499, 199};
        // In the row above, twelve lines of 99 are joined by single newlines: five lines make 5 ×
        // 99 + 4 = 499 and a sixth would make 599, so the cuts give 499, 499, and the last two
        // lines as 99 + 1 + 99 = 199. Whitespace-only text gives no chunk at all.
        QTest::newRow("blank") << QStringLiteral(" \n\n \n") << QList<int>{};
        QTest::newRow("trimmed") << QStringLiteral("\n\n  甲乙  \n\n") << QList<int>{2};
    }
    void chunking() {
        QFETCH(QString, text);
        QFETCH(QList<int>, sizes);
        const QStringList chunks = split_into_chunks(text);
        QList<int> got;
        for (const QString& chunk : chunks) got << int(chunk.size());
        QCOMPARE(got, sizes);
        // Nothing is lost or reordered: the chunks hold the text's characters in order.
        QString kept = chunks.join(QString());
        kept.remove(QLatin1Char('\n'));
        QString all = text;
        all.remove(QLatin1Char('\n'));
        // Newlines are removed from both sides because the chunker may drop or keep separators at
        // its cuts. Every other character must survive in order, and the original is trimmed
        // because leading and trailing blanks are not kept.
        QCOMPARE(kept, all.trimmed());
    }

    void keywords_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keywords");
        // A single character, like a blank query, gives no keyword at all.
        QTest::newRow("one character") << QStringLiteral("低") << QStringList{};
        QTest::newRow("blank") << QStringLiteral("   ") << QStringList{};
        // Keywords are the query's pieces between blanks, whether ASCII space or the full-width
        // U+3000; a whole sentence without blanks stays one keyword.
        QTest::newRow("words") << QStringLiteral("低保 条件") << QStringList{"低保", "条件"};
        QTest::newRow("full-width blank")
            << QStringLiteral("低保\u3000标准") << QStringList{"低保", "标准"};
        QTest::newRow("a sentence is one word")
            << QStringLiteral("低保申请需要什么条件") << QStringList{"低保申请需要什么条件"};
        // When every piece is a lone character, two-character windows of the raw query are used
        // instead, blank included: "低 保" gives "低 " and " 保".
        QTest::newRow("short words give windows")
            << QStringLiteral("低 保") << QStringList{"低 ", " 保"};
        // Only the first five pieces are kept, so the sixth, 己己, is dropped.
        QTest::newRow("at most five") << QStringLiteral("甲甲 乙乙 丙丙 丁丁 戊戊 己己")
                                      << QStringList{"甲甲", "乙乙", "丙丙", "丁丁", "戊戊"};
    }
    void keywords() {
        QFETCH(QString, query);
        QFETCH(QStringList, keywords);
        QCOMPARE(search_keywords(query), keywords);
    }

    void terms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        // A run of Chinese characters becomes overlapping pairs, so four characters give three
        // terms. A character standing alone between punctuation stays a one-character term.
        QTest::newRow("pairs") << QStringLiteral("低保条件") << QStringList{"低保", "保条", "条件"};
        QTest::newRow("a lone character") << QStringLiteral("低，保") << QStringList{"低", "保"};
        // Letters and digits form whole terms of their own, lowercased, and they break the Chinese
        // run: 年满80周岁PDF splits into 年满, 80, 周岁 and pdf.
        QTest::newRow("letters and digits")
            << QStringLiteral("年满80周岁PDF") << QStringList{"年满", "80", "周岁", "pdf"};
    }
    void terms() {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QCOMPARE(knowledge_terms(text), terms);
    }

    void question_terms_drop_question_words() {
        // The expected list is what pairing 申请低保 and 条件是 gives. No pair crosses 的 or 什么, and the
        // trailing full-width question mark yields nothing.
        QCOMPARE(knowledge_query_terms(QStringLiteral("申请低保的条件是什么？")),
                 (QStringList{"申请", "请低", "低保", "条件", "件是"}));
    }

    // Text of every kind the office hands in, with its doc_type as written.
    void import_kinds() {
        OpResult result;
        // The UTF-8 byte order mark is stripped from the stored text, and the file's two
        // paragraphs stay within one chunk.
        QCOMPARE(import_text(QStringLiteral("说明.TXT"), "\xEF\xBB\xBF第一段\n\n第二段", &result),
                 QStringLiteral("第一段\n\n第二段"));
        QVERIFY(result.ok);
        QCOMPARE(result.message, QStringLiteral("导入成功，共1个分块"));
        // The document name keeps the file name as written, upper-case extension included;
        // doc_type below is likewise stored as ".TXT" and not lower-cased.
        QCOMPARE(KnowledgeBase(m_env->db_path()).list_documents().first().doc_name,
                 QStringLiteral("说明.TXT"));
        SqliteConnection conn(m_env->db_path());
        QCOMPARE(conn.scalar(QStringLiteral("SELECT doc_type FROM knowledge_docs")).toString(),
                 QStringLiteral(".TXT"));

        // Notepad on a Chinese Windows saves GB18030.
        QCOMPARE(import_text(QStringLiteral("通知.txt"),
                             gb18030(QStringLiteral("低保标准每月620元")), &result),
                 QStringLiteral("低保标准每月620元"));
        // CSV cells are joined by " | " and rows by a newline. Windows line ends are handled, and
        // a row whose cells are all empty is dropped.
        QCOMPARE(import_text(QStringLiteral("名单.csv"),
                             gb18030(QStringLiteral("姓名,金额\r\n张三,620\r\n,\r\n")), &result),
                 QStringLiteral("姓名 | 金额\n张三 | 620"));
        // Undecodable bytes of a file in neither encoding are dropped.
        QCOMPARE(import_text(QStringLiteral("坏.md"), "# 标题\xFF\xFE\x80", &result),
                 QStringLiteral("# 标题"));
        // UTF-8 with one damaged byte stays UTF-8.
        QCOMPARE(import_text(QStringLiteral("残.txt"), "低保标准\xE4每月620元", &result),
                 QStringLiteral("低保标准每月620元"));

        // The .docx is built with python-docx through run_python, with the output path passed as
        // the script's argument.
        const QString docx = file(QStringLiteral("规定.docx"));
        PY_OK(run_python(QStringLiteral("import sys, docx\n"
                                        "d = docx.Document()\n"
                                        "d.add_paragraph('第一条 总则'); d.add_paragraph('  ')\n"
                                        "d.add_paragraph('第二条 标准')\n"
                                        "t = d.add_table(rows=2, cols=2)\n"
                                        "t.cell(0,0).text = ' 类别 '; t.cell(0,1).text = '金额'\n"
                                        "d.save(sys.argv[1])\n"),
                         {docx}));
        result = KnowledgeBase(m_env->db_path()).import_document(docx);
        QVERIFY2(result.ok, qPrintable(result.message));
        // The blank paragraph is dropped, the cell's surrounding spaces are trimmed, and
        // paragraphs and the table row are separated by blank lines, all in one chunk.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT content FROM knowledge_docs WHERE doc_name = "
                                            "'规定.docx'"))
                     .toString(),
                 QStringLiteral("第一条 总则\n\n第二条 标准\n\n类别 | 金额"));

        const QString xlsx = file(QStringLiteral("标准.xlsx"));
        PY_OK(run_python(QStringLiteral("import sys, openpyxl\n"
                                        "wb = openpyxl.Workbook(); ws = wb.active\n"
                                        "ws.title = '低保'; ws.append(['类别', '标准'])\n"
                                        "ws.append(['农村', 620])\n"
                                        "wb.create_sheet('特困').append(['城市', 780])\n"
                                        "wb.save(sys.argv[1])\n"),
                         {xlsx}));
        // The second argument replaces the file name as doc_name, which is why the row is looked
        // up as 标准表.
        result = KnowledgeBase(m_env->db_path()).import_document(xlsx, QStringLiteral("标准表"));
        QVERIFY2(result.ok, qPrintable(result.message));
        // Each sheet is headed by its name inside 【工作表：…】, with its rows following and cells
        // joined by " | ". Both sheets share one chunk, separated by a single newline, and the
        // integer 620 is written without a decimal part.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT content FROM knowledge_docs WHERE doc_name = "
                                            "'标准表'"))
                     .toString(),
                 QStringLiteral(
                     "【工作表：低保】\n类别 | 标准\n农村 | 620\n【工作表：特困】\n城市 | 780"));

        // An old-format workbook is read by the .xls reader rather than refused.
        const QString xls = file(QStringLiteral("旧表.xls"));
        PY_OK(run_python(QStringLiteral("import sys, xlwt\n"
                                        "wb = xlwt.Workbook(); ws = wb.add_sheet('名单')\n"
                                        "ws.write(0, 0, '张三'); ws.write(0, 1, '党员')\n"
                                        "wb.save(sys.argv[1])\n"),
                         {xls}));
        result = KnowledgeBase(m_env->db_path()).import_document(xls);
        QVERIFY2(result.ok, qPrintable(result.message));
        // The .xls sheet is headed the same way as an .xlsx one.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT content FROM knowledge_docs WHERE doc_name = "
                                            "'旧表.xls'"))
                     .toString(),
                 QStringLiteral("【工作表：名单】\n张三 | 党员"));

        // The writer and painter live in their own block, so painting ends and the PDF is finished
        // on disk before it is imported.
        const QString pdf = file(QStringLiteral("公告.pdf"));
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
            painter.drawText(QPointF(200, 800), QStringLiteral("Page one notice"));
            // Each page's text is drawn at the same point; the import must separate the two pages
            // by a blank line.
            writer.newPage();
            painter.drawText(QPointF(200, 800), QStringLiteral("Page two notice"));
        }
        result = KnowledgeBase(m_env->db_path()).import_document(pdf);
        QVERIFY2(result.ok, qPrintable(result.message));
        const QString pdf_text =
            conn.scalar(QStringLiteral("SELECT content FROM knowledge_docs WHERE doc_name = "
                                       "'公告.pdf'"))
                .toString();
        // contains is used rather than an exact comparison, so whitespace or other text the
        // extractor adds around the pages does not fail the test.
        QVERIFY2(pdf_text.contains(QStringLiteral("Page one notice\n\nPage two notice")),
                 qPrintable(pdf_text));
    }

    // Files that cannot be imported say why and write nothing.
    void refused_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // A null QByteArray means no file is written at all. This differs from the "empty" row,
        // whose QByteArray("") is non-null and produces a zero-byte file.
        QTest::newRow("missing") << QStringLiteral("无.txt") << QByteArray() << "文件不存在";
        // The extension check refuses the file whatever its content, and the message lists the
        // seven accepted formats.
        QTest::newRow("unsupported")
            << QStringLiteral("程序.exe") << QByteArray("MZ")
            << "不支持的文件格式：.exe。支持的格式：.txt、.md、.docx、.pdf、.xlsx、.xls、.csv";
        QTest::newRow("empty") << QStringLiteral("空.txt") << QByteArray("")
                               << "文件内容为空或无法提取文本";
        QTest::newRow("blank") << QStringLiteral("空白.md") << QByteArray(" \r\n\r\n\t")
                               << "文件内容为空或无法提取文本";
        // Each broken-format message is only a prefix; the reader's own error follows it, which is
        // why the check uses startsWith.
        QTest::newRow("broken docx")
            << QStringLiteral("坏.docx") << QByteArray("not a zip") << "Word文档读取失败：";
        QTest::newRow("broken workbook")
            << QStringLiteral("坏.xlsx") << QByteArray("PK") << "Excel文件读取失败：";
        QTest::newRow("broken pdf")
            << QStringLiteral("坏.pdf") << QByteArray("%PDF-1.4 junk") << "PDF文档读取失败：";
        // A quote that is opened and never closed makes the CSV reader fail.
        QTest::newRow("quote left open")
            << QStringLiteral("坏.csv") << QByteArray("a,\"b\n") << "CSV文件读取失败：";
    }
    void refused_files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = file(name);
        if (!bytes.isNull()) QVERIFY(write_file(path, bytes));
        const OpResult result = KnowledgeBase(m_env->db_path()).import_document(path);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        // A refusal leaves the database without any document.
        QVERIFY(KnowledgeBase(m_env->db_path()).list_documents().isEmpty());
    }

    // A scanned PDF has pages but no text layer.
    void pdf_without_text() {
        const QString pdf = file(QStringLiteral("扫描件.pdf"));
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            // Only an image is painted, so the PDF has a page but no text to extract; the refusal
            // names that cause and not the generic empty-content one.
            QImage scan(200, 100, QImage::Format_RGB32);
            scan.fill(Qt::gray);
            painter.drawImage(QPointF(100, 100), scan);
        }
        const OpResult result = KnowledgeBase(m_env->db_path()).import_document(pdf);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(QStringLiteral("没有可提取的文字")),
                 qPrintable(result.message));
    }

    // A file over the limit is refused before a byte of it is read (the file is sparse).
    void huge_file() {
        const QString path = file(QStringLiteral("大.txt"));
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize extends the file to one byte past the limit without writing any data, so the
        // refusal must come from the size alone. The message shows that size in MB with one
        // decimal.
        QVERIFY(big.resize(KNOWLEDGE_MAX_FILE_BYTES + 1));
        big.close();
        const OpResult result = KnowledgeBase(m_env->db_path()).import_document(path);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith(QStringLiteral("文件过大（20.0 MB）")),
                 qPrintable(result.message));
    }

    // A second import of a name replaces the first; listing is newest first; deleting removes
    // every chunk from the table and from the ranked search.
    void replace_list_delete() {
        // The test clock fixes the import times. Each advance moves it 60 seconds, so the last
        // import of a.txt is stamped two minutes after the start, 09:02:00.
        TestClock clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        const KnowledgeBase kb(m_env->db_path());
        const QString a = file(QStringLiteral("a.txt")), b = file(QStringLiteral("b.txt"));
        QVERIFY(write_file(a, paragraphs(3, 300).toUtf8()));
        QVERIFY(write_file(b, "兵役登记在每年6月30日前完成"));
        // This first import of a.txt stores three chunks of 300.
        QVERIFY(kb.import_document(a).ok);
        clock.advance(60);
        QVERIFY(kb.import_document(b, QStringLiteral("征兵")).ok);
        clock.advance(60);
        QVERIFY(write_file(a, paragraphs(5, 80).toUtf8()));
        // Importing the same name again replaces its three chunks with the single 408-character
        // chunk of five short paragraphs.
        QCOMPARE(kb.import_document(a).message, QStringLiteral("导入成功，共1个分块"));

        const QList<KnowledgeDocument> docs = kb.list_documents();
        QCOMPARE(docs.size(), 2);
        // Newest first: a.txt, imported again last, comes before 征兵 even though it was first
        // imported earlier.
        QCOMPARE(docs.at(0).doc_name, QStringLiteral("a.txt"));
        QCOMPARE(docs.at(0).chunk_count, 1);
        QCOMPARE(docs.at(0).created_at, QStringLiteral("2025-03-01 09:02:00"));
        // b.txt is listed under the name given at import, not under its file name.
        QCOMPARE(docs.at(1).doc_name, QStringLiteral("征兵"));

        // The question shares no blank-separated keyword with the stored sentence, so this hit
        // comes from the ranked search.
        QCOMPARE(kb.search(QStringLiteral("兵役登记什么时候截止")).size(), 1);
        QVERIFY(kb.delete_document(QStringLiteral("征兵")));
        QCOMPARE(kb.list_documents().size(), 1);
        QVERIFY(kb.search(QStringLiteral("兵役登记什么时候截止")).isEmpty());
        SqliteConnection conn(m_env->db_path());
        // One row remains in the full-text table, the single chunk of a.txt: neither the replaced
        // chunks nor the deleted document stayed in it.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM knowledge_fts")).toInt(), 1);
    }

    // The keyword results come first and in their order; ranked ones fill up behind them.
    void keyword_results_first() {
        const KnowledgeBase kb(m_env->db_path());
        SqliteConnection conn(m_env->db_path());
        // The chunk table is created by hand, with no full-text table beside it, and holds four
        // chunks under one name; the searches below must cope with that.
        conn.exec(
            QStringLiteral("CREATE TABLE knowledge_docs (id INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, doc_name TEXT, doc_type TEXT, content TEXT, "
                           "chunk_index INTEGER DEFAULT 0, created_at TEXT)"));
        // doc_type and created_at stay null in these rows.
        for (const char* text : {"申请低保须具备的条件", "低保标准每人每月620元",
                                 "低保金按月发放到社会保障卡", "标准化建设"})
            conn.exec(QStringLiteral("INSERT INTO knowledge_docs (doc_name, content) VALUES "
                                     "('低保', ?)"),
                      {QString::fromUtf8(text)});
        // "标准" finds two chunks by keyword; the ranked ones follow without repeating them.
        QCOMPARE(contents(kb.keyword_search(QStringLiteral("标准 620"), 5)),
                 (QStringList{"低保标准每人每月620元", "标准化建设"}));
        // keyword_search matches 标准 in two chunks and 620 in one. Given room for five, search
        // returns only those two, so ranked results do not repeat a keyword hit and add nothing
        // here.
        const QStringList both = contents(kb.search(QStringLiteral("标准 620"), 5));
        QCOMPARE(both.mid(0, 2), (QStringList{"低保标准每人每月620元", "标准化建设"}));
        QCOMPARE(both.size(), 2);
        // A question as a sentence: nothing by keyword, the right chunk by rank.
        QVERIFY(kb.keyword_search(QStringLiteral("低保每月发多少钱标准")).isEmpty());
        // With a limit of one, the ranked search alone picks the 620 chunk.
        QCOMPARE(contents(kb.search(QStringLiteral("低保每月发多少钱标准"), 1)),
                 QStringList{"低保标准每人每月620元"});
        // LIKE's wildcards are literal: "%%" would otherwise match every chunk.
        QVERIFY(kb.search(QStringLiteral("%%"), 5).isEmpty());
        // "__" is a two-character keyword made of LIKE's single-character wildcard. The empty
        // result shows it is matched literally, and the ranked search finds nothing either.
        QVERIFY(kb.search(QStringLiteral("__"), 5).isEmpty());
        conn.exec(
            QStringLiteral("INSERT INTO knowledge_docs (doc_name, content) VALUES "
                           "('比例', '补助比例50%_以上')"));
        // A chunk that really contains 50%_ is still found, so the escaping keeps the literal
        // match.
        QCOMPARE(contents(kb.search(QStringLiteral("50%_"), 5)), QStringList{"补助比例50%_以上"});
    }

    // The index is built when missing and rebuilt when chunks were written behind its back.
    void index_rebuilt() {
        const KnowledgeBase kb(m_env->db_path());
        const QString path = file(QStringLiteral("高龄.txt"));
        QVERIFY(write_file(path, "年满80周岁的老人每月领取高龄津贴100元"));
        QVERIFY(kb.import_document(path).ok);
        SqliteConnection conn(m_env->db_path());
        // Dropping the full-text table leaves the chunks in place; the next search must create and
        // fill it again, which table_exists confirms.
        conn.exec(QStringLiteral("DROP TABLE knowledge_fts"));
        // The question says 八十岁 where the text has 80周岁; the hit comes through shared pairs such
        // as 高龄, 津贴 and 老人.
        QCOMPARE(kb.search(QStringLiteral("八十岁以上老人每月能领多少高龄津贴")).size(), 1);
        QVERIFY(table_exists(conn, QStringLiteral("knowledge_fts")));

        // This row is written straight into the chunk table, bypassing the import and the index.
        // Finding it shows that the search notices the table and the index are out of step and
        // rebuilds the index.
        conn.exec(
            QStringLiteral("INSERT INTO knowledge_docs (doc_name, content) VALUES "
                           "('征兵', '应征青年体检身高160厘米以上')"));
        QCOMPARE(contents(kb.search(QStringLiteral("当兵体检对身高有要求吗"))),
                 QStringList{"应征青年体检身高160厘米以上"});
        // A direct delete must likewise drop the chunk from the ranked results.
        conn.exec(QStringLiteral("DELETE FROM knowledge_docs WHERE doc_name = '征兵'"));
        QVERIFY(kb.search(QStringLiteral("当兵体检对身高有要求吗")).isEmpty());
    }

    // No table yet, or an unreadable database: empty answers, no failure.
    void no_database() {
        // The folder exists but the database has no tables yet, so search and listing give empty
        // lists rather than failing.
        const KnowledgeBase kb(m_env->db_path());
        QVERIFY(kb.search(QStringLiteral("低保")).isEmpty());
        QVERIFY(kb.list_documents().isEmpty());
        // A database in a directory that does not exist cannot be opened. Search is empty, delete
        // reports false, and import fails with a message starting 导入失败：.
        const KnowledgeBase broken(m_env->root() + QStringLiteral("/没有/这个/目录/v.db"));
        QVERIFY(broken.search(QStringLiteral("低保")).isEmpty());
        QVERIFY(!broken.delete_document(QStringLiteral("x")));
        QVERIFY(write_file(file(QStringLiteral("x.txt")), "内容"));
        QVERIFY(broken.import_document(file(QStringLiteral("x.txt")))
                    .message.startsWith(QStringLiteral("导入失败：")));
    }
};

// PDF fixtures are painted, which needs the GUI application.
QTEST_MAIN(TstKnowledgeBase)
#include "tst_knowledge_base.moc"
