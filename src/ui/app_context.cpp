/*
 * Every context returns the same global prompts service.
 */
#include "ui/app_context.h"

#include "ui/prompts.h"

Prompts& AppContext::prompts() const {
    return ::prompts();
}
