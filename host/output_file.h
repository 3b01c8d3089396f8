// Where the host simulator writes what it makes (the CSV results, the chart
// page): written as a stream, and never at the cost of what the path names.
//
// - "-" is standard output.
// - A path that names something other than a regular file or a folder (a
//   terminal, a named pipe, a device) is written through: it is opened and
//   written, never removed or renamed over.
// - A symbolic link is followed: its target is replaced and the link stays
//   (on Windows too, as the system resolves the path of the open file).
// - A regular file (or a new one) is written to a side file in the same
//   folder, flushed to the disk and renamed over the file in one step, so a
//   reader sees either the old file or the whole new one; the new file keeps
//   the old one's mode. On Windows the rename is MoveFileExW, replacing the
//   file and writing through.
// - On any failure (the write, the flush, the rename, or the run stopping
//   before commit()) the old file is left as it was and no side file stays.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

namespace host {

class OutputFile {
public:
    // Opens the output; throws HostError naming the path when it cannot be
    // written (a folder, a missing folder, no permission).
    explicit OutputFile(const std::string& path);
    // Without commit(): discards the side file, the old file untouched.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream();
    // Flushes everything written and puts it in place; throws HostError
    // naming the path on failure (the old file then untouched).
    void commit();

    const std::string& path() const { return path_; }

private:
    void discard();

    std::string path_;     // as given
    std::string target_;   // the file replaced (a link's target), or the path written through
    std::string side_;     // the side file; empty when written through
#ifdef _WIN32
    std::wstring targetW_, sideW_;  // the same as the system's wide paths
#endif
    std::FILE* file_ = nullptr;
    bool standardOutput_ = false;
    bool committed_ = false;
    struct Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

}  // namespace host
