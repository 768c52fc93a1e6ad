/*
 * Defines the single process-wide CurrentUser instance that the header declares.
 */
#include "core/current_user.h"

CurrentUser CURRENT_USER;
