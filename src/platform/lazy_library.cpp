/*
 * Opens each shared library once per process and resolves symbols from the cached handle. The
 * handles are kept in a map keyed by file name and guarded by one mutex. Handles are never closed,
 * so returned addresses stay valid.
 */
#include "platform/lazy_library.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

void* lazy_library_function(const char* soname, const char* function) {
    static std::mutex mutex;
    static std::map<std::string, void*> opened;
    const std::lock_guard<std::mutex> lock(mutex);
    // operator[] inserts a null handle on first lookup, so after a failed dlopen the entry stays
    // null and the next call tries to open the library again.
    void*& handle = opened[soname];
    if (!handle) {
        handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            throw std::runtime_error(std::string("无法加载程序库 ") + soname + ": " +
                                     (reason ? reason : "未知原因"));
        }
    }
    void* address = dlsym(handle, function);
    if (!address)
        throw std::runtime_error(std::string("程序库 ") + soname + " 缺少函数 " + function);
    return address;
}
