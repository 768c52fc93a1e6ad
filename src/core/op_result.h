#pragma once
// The outcome of an operation that either worked or has a message for the clerk.

#include <QString>

struct OpResult {
    bool ok = false;
    QString message;
};
