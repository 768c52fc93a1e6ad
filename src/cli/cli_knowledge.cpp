// knowledge add | list | search | delete: the assistant's knowledge base from the command line.
#include "cli/cli.h"

#include "assistant/knowledge_base.h"
#include "core/json_text.h"
#include "core/schema.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
// Usage text shared by every knowledge subcommand for a wrong argument count or an unknown action.
const QString USAGE = QStringLiteral(
    "用法: knowledge add FILE [--name NAME] | knowledge list | knowledge search TEXT "
    "[--limit N] | knowledge delete NAME");

int knowledge_add(CliArgs& args, const KnowledgeBase& kb) {
    // Without --name an empty string is passed to import_document.
    const QString name = args.take_option(QStringLiteral("--name")).value_or(QString());
    if (args.args.size() != 1) return cli_fail(USAGE, CLI_USAGE);
    const OpResult result = kb.import_document(args.args.first(), name);
    if (!result.ok) return cli_fail(result.message);
    cli_print_json({{"message", to_std(result.message)}});
    return CLI_OK;
}

int knowledge_list(const KnowledgeBase& kb) {
    json out = json::array();
    for (const KnowledgeDocument& document : kb.list_documents())
        out.push_back({{"doc_name", to_std(document.doc_name)},
                       {"chunks", document.chunk_count},
                       {"created_at", to_std(document.created_at)}});
    cli_print_json(out);
    return CLI_OK;
}

int knowledge_search(CliArgs& args, const KnowledgeBase& kb) {
    // Three results are returned by default. The --limit text must parse as an int of at least 1,
    // so "0" and "abc" are both rejected with a usage error.
    int limit = 3;
    if (const auto text = args.take_option(QStringLiteral("--limit"))) {
        bool ok = false;
        limit = text->toInt(&ok);
        if (!ok || limit < 1) return cli_fail(QStringLiteral("--limit 需要正整数"), CLI_USAGE);
    }
    // The option is removed before this count, so the search text must be the one word left.
    if (args.args.size() != 1) return cli_fail(USAGE, CLI_USAGE);
    json out = json::array();
    for (const KnowledgeChunk& chunk : kb.search(args.args.first(), limit))
        out.push_back({{"doc_name", to_std(chunk.doc_name)}, {"content", to_std(chunk.content)}});
    cli_print_json(out);
    return CLI_OK;
}

int knowledge_delete(CliArgs& args, const KnowledgeBase& kb) {
    if (args.args.size() != 1) return cli_fail(USAGE, CLI_USAGE);
    const QString name = args.args.first();
    // -1 marks "not found", since a real document's chunk count is taken from the listing. The
    // count is read before deletion so it can be reported afterwards.
    int chunks = -1;
    for (const KnowledgeDocument& document : kb.list_documents())
        if (document.doc_name == name) chunks = document.chunk_count;
    if (chunks < 0) return cli_fail(QStringLiteral("知识库中没有文档：") + name);
    if (!kb.delete_document(name)) return cli_fail(QStringLiteral("删除文档失败：") + name);
    cli_print_json({{"deleted", to_std(name)}, {"chunks", chunks}});
    return CLI_OK;
}
}  // namespace

int cli_knowledge(CliArgs& args) {
    if (args.args.isEmpty()) return cli_fail(USAGE, CLI_USAGE);
    // takeFirst removes the action word, so each handler counts only its own arguments.
    const QString action = args.args.takeFirst();
    init_db();
    // The knowledge base is constructed only after init_db.
    const KnowledgeBase kb;
    if (action == QStringLiteral("add")) return knowledge_add(args, kb);
    // list takes no further words; "list x" falls through to the usage error like an unknown
    // action.
    if (action == QStringLiteral("list") && args.args.isEmpty()) return knowledge_list(kb);
    if (action == QStringLiteral("search")) return knowledge_search(args, kb);
    if (action == QStringLiteral("delete")) return knowledge_delete(args, kb);
    return cli_fail(USAGE, CLI_USAGE);
}
