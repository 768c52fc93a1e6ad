#pragma once
// Runs the built helintong-cli as a script would and keeps what it said.

#include "support/test_env.h"

#include <QProcess>
#include <QStringList>
#include <nlohmann/json.hpp>

struct CliRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
    nlohmann::ordered_json json() const {
        return nlohmann::ordered_json::parse(out.toStdString(), nullptr, false);
    }
};

// INPUT goes to its standard input, which is then closed.
inline CliRun run_cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(built_program("helintong-cli"), args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) qFatal("helintong-cli did not finish");
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
