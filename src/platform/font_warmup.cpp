#include "platform/font_warmup.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <fontconfig/fontconfig.h>
#endif

std::future<void> start_font_warmup() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // FcInit loads the default configuration once per process; Qt's font database later finds
    // it loaded. fontconfig guards that configuration itself, so this thread needs no lock.
    return std::async(std::launch::async, [] { FcInit(); });
#else
    std::promise<void> done;
    done.set_value();
    return done.get_future();
#endif
}
