// derive-households.
#include "cli/cli.h"

#include "core/schema.h"
#include "residents/household_derivation.h"

#include <nlohmann/json.hpp>

int cli_derive_households(CliArgs& args) {
    if (!args.args.isEmpty())
        return cli_fail(QStringLiteral("derive-households 不接受参数"), CLI_USAGE);
    init_db();
    const HouseholdSyncStats stats = sync_all_households();
    if (!stats.ok) return cli_fail(QStringLiteral("居户档案同步失败，详见 sync_log.txt"));
    nlohmann::ordered_json out;
    out["house_numbers"] = stats.house_numbers;
    out["inserted"] = stats.inserted;
    out["updated"] = stats.updated;
    cli_print_json(out);
    return CLI_OK;
}
