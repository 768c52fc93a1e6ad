#pragma once
// The sub-account's manual synchronisation from the master, started by the top bar's quick
// sync button.

#include "core/op_result.h"

class AppContext;

// Runs one synchronisation with the master; the message says what happened.
OpResult run_manual_sync(AppContext& context);
