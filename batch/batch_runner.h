/* The batch runner: runs one of the suite's libraries over arrays of prices
 * and fills arrays of results, through the host simulator's bar loop, so a
 * caller from another language (the Python package, through ctypes) makes a
 * handful of calls per run instead of several per bar.
 *
 * A plain C interface with the C calling convention on every build. No
 * exception leaves it: every function returns SUITE_BATCH_OK or
 * SUITE_BATCH_FAILED, and on failure writes a message (cut to fit, always
 * terminated) into the caller's buffer.
 */
#ifndef SUITE_BATCH_RUNNER_H
#define SUITE_BATCH_RUNNER_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define SUITE_BATCH_API __declspec(dllexport)
#else
#define SUITE_BATCH_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define SUITE_BATCH_OK 0
#define SUITE_BATCH_FAILED 1

/* Column types. */
#define SUITE_BATCH_INT32 0
#define SUITE_BATCH_FLOAT32 1

/* The columns a run of `library` with `instances` instances and these
 * multipliers (comma-separated as typed, e.g. "1.5,3"; "" for none) gives,
 * in order, exactly as the host simulator heads them. The names are written
 * into `names` separated by '\n' (the buffer must hold them all), their
 * types into `types` (room for `capacity`), their number into `count`. */
SUITE_BATCH_API int suite_batch_columns(const char* library, size_t instances, const char* multipliers,
                                        char* names, size_t namesSize, int32_t* types, size_t capacity,
                                        size_t* count, char* error, size_t errorSize);

/* Runs `library`, loaded from the file `path`, over `bars` bars: INIT for
 * each of `instances` instances (identifiers 1, 2, ...) with its parameters
 * in INIT order from `params` (instances x parameter count values, each
 * converted to the parameter's declared type: an int32 or bool parameter
 * must be an integer within int32), then per bar DATA and CALC `forming`
 * times as the bar forms (bar 1 once), and every column after the bar's
 * last CALC. Column c is written to `columns[c]`, an array of `bars` int32
 * or float32 values as suite_batch_columns gives its type; `columnCount`
 * must equal its count. The instances are restarted afterwards, so a run
 * keeps no bars in the loaded library. */
SUITE_BATCH_API int suite_batch_run(const char* library, const char* path, size_t instances, const double* params,
                                    size_t paramCount, const char* multipliers, int32_t forming, const float* open,
                                    const float* high, const float* low, const float* close, size_t bars,
                                    void* const* columns, size_t columnCount, char* error, size_t errorSize);

#ifdef __cplusplus
}
#endif

#endif
