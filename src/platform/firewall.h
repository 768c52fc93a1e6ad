#pragma once
// The inbound firewall rule for the sync port. Windows keeps a named rule per port (netsh);
// on Linux the desktop has no firewall rule to manage, so none is needed and adding succeeds.
#include <QString>

// "禾邻通同步端口" + port.
QString firewall_rule_name(int port);
// False where this platform needs no rule for the server to be reachable.
bool firewall_rule_needed();
// Replaces the rule for PORT; true on success or when no rule is needed.
bool add_firewall_rule(int port);
// Whether the rule for PORT exists (true when no rule is needed).
bool firewall_rule_exists(int port);
