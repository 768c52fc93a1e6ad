// helintong-cli knowledge add | list | search | delete on a throw-away data folder.
#include "support/cli_run.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TstKnowledgeCli : public QObject {
    Q_OBJECT

private slots:
    // Every call passes --data-dir, so the CLI works in the test's own throw-away folder.
    void add_list_search_delete() {
        TestDataDir env;
        const QString dir = QStringLiteral("--data-dir");
        const QString data = env.data_dir();
        const QString policy = env.root() + QStringLiteral("/征兵通知.txt");
        QFile file(policy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two paragraphs separated by a blank line, short enough together to make one chunk, as
        // the add message reports.
        file.write(
            "凡年满18周岁的男性公民，均应当在当年6月30日前进行初次兵役登记。\n\n"
            "应征青年统一到县人民医院参加体格检查，男性身高160厘米以上。");
        file.close();

        // --name stores the document as 征兵; list and delete then use that name, not the file name.
        CliRun run = run_cli({dir, data, QStringLiteral("knowledge"), QStringLiteral("add"), policy,
                              QStringLiteral("--name"), QStringLiteral("征兵")});
        QCOMPARE(run.code, 0);
        QCOMPARE(QString::fromStdString(run.json()["message"].get<std::string>()),
                 QStringLiteral("导入成功，共1个分块"));

        // list prints a JSON array with one object per document, with its chunk count under
        // "chunks".
        run = run_cli({dir, data, QStringLiteral("knowledge"), QStringLiteral("list")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json().size(), 1u);
        QCOMPARE(run.json()[0]["doc_name"].get<std::string>(), std::string("征兵"));
        QCOMPARE(run.json()[0]["chunks"].get<int>(), 1);

        // A natural question finds the chunk through the ranked search.
        run = run_cli({dir, data, QStringLiteral("knowledge"), QStringLiteral("search"),
                       QStringLiteral("兵役登记什么时候截止")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json().size(), 1u);
        QVERIFY(QString::fromStdString(run.json()[0]["content"].get<std::string>())
                    .contains(QStringLiteral("6月30日")));
        // A query made only of LIKE wildcards returns an empty array instead of every chunk.
        run = run_cli({dir, data, QStringLiteral("knowledge"), QStringLiteral("search"),
                       QStringLiteral("%_")});
        QCOMPARE(run.json().size(), 0u);

        run = run_cli({dir, data, QStringLiteral("knowledge"), QStringLiteral("delete"),
                       QStringLiteral("征兵")});
        QCOMPARE(run.code, 0);
        // delete reports how many chunks it removed. A second delete of the same name exits with 1
        // and names the missing document on stderr.
        QCOMPARE(run.json()["chunks"].get<int>(), 1);
        run = run_cli({dir, data, QStringLiteral("knowledge"), QStringLiteral("delete"),
                       QStringLiteral("征兵")});
        QCOMPARE(run.code, 1);
        QVERIFY(QString::fromUtf8(run.err).contains(QStringLiteral("知识库中没有文档：征兵")));
    }

    void refusals() {
        TestDataDir env;
        const QString data = env.data_dir();
        // The library's refusal message reaches stderr with exit code 1.
        CliRun run = run_cli({QStringLiteral("--data-dir"), data, QStringLiteral("knowledge"),
                              QStringLiteral("add"), env.root() + QStringLiteral("/无.txt")});
        QCOMPARE(run.code, 1);
        QVERIFY(QString::fromUtf8(run.err).contains(QStringLiteral("文件不存在")));
        run = run_cli({QStringLiteral("--data-dir"), data, QStringLiteral("knowledge"),
                       QStringLiteral("search")});
        // search with no query exits with 2, distinct from the 1 of a refused operation.
        QCOMPARE(run.code, 2);
    }
};

QTEST_GUILESS_MAIN(TstKnowledgeCli)
#include "tst_knowledge_cli.moc"
