// libzip, opened on first use (see lazy_library.h).
#include "platform/lazy_library.h"

#include <zip.h>

// Binds HLT_FORWARD to libzip's file name, in the same way as the other forwarding files.
#define ZIP_FORWARD(result, name, params, args) \
    HLT_FORWARD(HLT_SONAME_ZIP, result, name, params, args)

// Each forward keeps zip.h's signature, so archive code written against libzip compiles and calls
// unchanged while the library loads on the first call. Errors that libzip itself reports still
// come back through its usual return values and error structures. Only a library or symbol that
// cannot be found turns into a std::runtime_error, thrown from the first call of that function.
// Every function the archive code uses needs its own line, including helpers such as
// zip_error_init and zip_source_free, since none of them are linked.
ZIP_FORWARD(zip_t*, zip_open, (const char* path, int flags, int* error), (path, flags, error))
ZIP_FORWARD(zip_t*, zip_open_from_source, (zip_source_t * source, int flags, zip_error_t* error),
            (source, flags, error))
ZIP_FORWARD(int, zip_close, (zip_t * archive), (archive))
ZIP_FORWARD(void, zip_discard, (zip_t * archive), (archive))
ZIP_FORWARD(int, zip_delete, (zip_t * archive, zip_uint64_t index), (archive, index))
ZIP_FORWARD(const char*, zip_strerror, (zip_t * archive), (archive))
ZIP_FORWARD(void, zip_error_init, (zip_error_t * error), (error))
ZIP_FORWARD(void, zip_error_init_with_code, (zip_error_t * error, int code), (error, code))
ZIP_FORWARD(void, zip_error_fini, (zip_error_t * error), (error))
ZIP_FORWARD(const char*, zip_error_strerror, (zip_error_t * error), (error))
ZIP_FORWARD(zip_int64_t, zip_get_num_entries, (zip_t * archive, zip_flags_t flags),
            (archive, flags))
ZIP_FORWARD(const char*, zip_get_name, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
            (archive, index, flags))
ZIP_FORWARD(zip_int64_t, zip_name_locate, (zip_t * archive, const char* name, zip_flags_t flags),
            (archive, name, flags))
ZIP_FORWARD(void, zip_stat_init, (zip_stat_t * stat), (stat))
ZIP_FORWARD(int, zip_stat_index,
            (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat),
            (archive, index, flags, stat))
ZIP_FORWARD(zip_file_t*, zip_fopen_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
            (archive, index, flags))
ZIP_FORWARD(zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length),
            (file, buffer, length))
ZIP_FORWARD(int, zip_fclose, (zip_file_t * file), (file))
ZIP_FORWARD(const char*, zip_file_strerror, (zip_file_t * file), (file))
ZIP_FORWARD(zip_int64_t, zip_file_add,
            (zip_t * archive, const char* name, zip_source_t* source, zip_flags_t flags),
            (archive, name, source, flags))
ZIP_FORWARD(zip_source_t*, zip_source_buffer,
            (zip_t * archive, const void* data, zip_uint64_t length, int free_data),
            (archive, data, length, free_data))
ZIP_FORWARD(zip_source_t*, zip_source_buffer_create,
            (const void* data, zip_uint64_t length, int free_data, zip_error_t* error),
            (data, length, free_data, error))
ZIP_FORWARD(void, zip_source_free, (zip_source_t * source), (source))
