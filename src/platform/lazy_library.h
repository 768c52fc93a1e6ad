#pragma once
// OpenSSL's crypto library, libzip and libxlsxwriter serve passwords, sync and office files;
// SQLite is first needed by the database worker that start-up runs beside the window thread.
// Linked the usual way, every start would load and relocate them (and the libraries they pull
// in) on the window thread before the first window, most of them although most starts never
// call them. The program does not link them: the forwarding functions of the lazy_*.cpp files
// open each library the first time one of its functions is called and call the library's own
// function from then on.

// The named function of the library (its file name with the version, as the build found it),
// opening the library the first time. Throws std::runtime_error when either is missing.
void* lazy_library_function(const char* soname, const char* function);

// Defines the library function `name` with the signature its header declares, forwarding to
// the library's own; the function is looked up once per process.
#define HLT_FORWARD(soname, result, name, params, args)                                \
    extern "C" result name params {                                                    \
        static const auto real =                                                       \
            reinterpret_cast<decltype(&::name)>(lazy_library_function(soname, #name)); \
        return real args;                                                              \
    }
