// ask: one question to the assistant, its answer as one JSON object.
#include "cli/cli.h"

#include "assistant/local_query_engine.h"
#include "core/schema.h"

#include <cstdio>
#include <nlohmann/json.hpp>

int cli_ask(CliArgs& args) {
    if (args.args.size() != 1) return cli_fail(QStringLiteral("用法: ask \"问题\""), CLI_USAGE);
    // Every question is answered, failures included: they are inside the answer's message. A
    // database that cannot be brought up to date is still asked (and its failure reported so).
    try {
        init_db();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[知禾] 数据库初始化失败: %s\n", e.what());
    }
    cli_print_json(
        assistant::to_json(assistant::LocalQueryEngine::shared().query(args.args.first())));
    return CLI_OK;
}
