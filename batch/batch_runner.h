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
/* suite_batch_step: the bar's prices are refused (suite_batch_check_prices
 * says why); nothing was fed. */
#define SUITE_BATCH_REFUSED 2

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

/* The run of suite_batch_run with every bar fed once (`forming` 1), made by
 * the library's whole-series entry, which is linked into the batch runner:
 * no library file is loaded and no instance of a loaded library is touched,
 * so runs in several threads at once never meet. The same arguments, the
 * same columns, the same bits. `threads`: the threads one run may use, the
 * caller's included (0: as the entry chooses, at most the machine's cores;
 * 1: the caller's alone, for a caller that runs many series at once). */
SUITE_BATCH_API int suite_batch_series(const char* library, size_t instances, const double* params,
                                       size_t paramCount, const char* multipliers, const float* open,
                                       const float* high, const float* low, const float* close, size_t bars,
                                       size_t threads, void* const* columns, size_t columnCount, char* error,
                                       size_t errorSize);

/* Every library's description as JSON: {"libraries": [...]} exactly as
 * hostsim --describe --json writes it, and "readings": per library what its
 * readings mean beyond their types, [{"name", "warmUp": whether CALC's
 * result reports the warm-up (any result but 1 is a bar still in it),
 * "getters": [{"export", "drawing" (overlay, line, histogram, band, markers,
 * zigzag, divergence, partOf, notDrawn), "none": [the readings that mean
 * "nothing at this bar" for a line, as numbers], "note"}]}, ...]. `needed`
 * gets the text's size with its terminator; the text is written only when
 * `size` holds it all. */
SUITE_BATCH_API int suite_batch_describe(char* text, size_t size, size_t* needed, char* error, size_t errorSize);

/* The library's warm-up for one set of INIT's arguments but the identifier
 * (`paramCount` values, each as suite_batch_run takes them): the bars at the
 * start of a series, fed once in order from bar 1, whose CALC does not give
 * the library's ready result; INT64_MAX for parameters that never leave it. */
SUITE_BATCH_API int suite_batch_warm_up(const char* library, const double* params, size_t paramCount,
                                        int64_t* bars, char* error, size_t errorSize);

/* The first of the bars `from`, ..., `bars`-1 whose prices the library is
 * not meant to be given, by the one rule the host simulator applies (a price
 * DATA takes that is not a number, infinite, or not above 0; a high below
 * the low): its index into `found` (`bars` when every bar is sound) and what
 * is wrong into `problem` ("high is not a number"). */
SUITE_BATCH_API int suite_batch_check_prices(const char* library, const float* open, const float* high,
                                             const float* low, const float* close, size_t bars, size_t from,
                                             size_t* found, char* problem, size_t problemSize, char* error,
                                             size_t errorSize);

/* Streaming: instance `id` of a library loaded from `path` (the same file
 * as the caller's own load shares its instances), read at these multipliers
 * by its bar-and-multiplier getters. The streamer keeps the readings of the
 * last step (suite_batch_readings) and the history of every call it was
 * told of, so a copy of the instance can be made by replaying it.
 * `*streamer` is released by suite_batch_close. */
SUITE_BATCH_API int suite_batch_open(const char* library, const char* path, const char* multipliers, int32_t id,
                                     void** streamer, char* error, size_t errorSize);
SUITE_BATCH_API void suite_batch_close(void* streamer);

/* Where the streamer's readings are: 4 bytes each, in the columns' order of
 * a one-instance run (CALC's result, then the getters, one per multiplier),
 * int32 or float32 as suite_batch_columns types them. */
SUITE_BATCH_API const void* suite_batch_readings(const void* streamer);

/* One bar in one call: DATA with these prices (those DATA takes), CALC and
 * every getter into the readings, and the bar into the history. A repeated
 * bar number is the bar still forming, as for DATA. Prices that
 * suite_batch_check_prices refuses are not fed: SUITE_BATCH_REFUSED. */
SUITE_BATCH_API int suite_batch_step(void* streamer, int32_t bar, float open, float high, float low, float close);

/* The history: one event per call, six 4-byte fields each: what (0 a step,
 * 1 a DATA, 2 a CALC, made by the caller itself and recorded here), the
 * bar number (int32), and the open, high, low and close (float32; 0 where
 * the call takes none). suite_batch_record appends the caller's own DATA
 * or CALC; suite_batch_history copies up to `capacity` events into
 * `events` and gives their number in `count` (with no `events` and no
 * `capacity`, only the number). */
SUITE_BATCH_API int suite_batch_record(void* streamer, int32_t what, int32_t bar, float open, float high, float low,
                                       float close);
SUITE_BATCH_API int suite_batch_history(const void* streamer, void* events, size_t capacity, size_t* count);

#ifdef __cplusplus
}
#endif

#endif
