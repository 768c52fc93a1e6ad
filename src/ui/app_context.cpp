#include "ui/app_context.h"

#include "shell/prompts.h"

Prompts& AppContext::prompts() const {
    return ::prompts();
}
