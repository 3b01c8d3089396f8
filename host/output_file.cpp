/*
 * Gives the caller a stream for a path and lets a disk file appear under its name only when
 * commit() succeeds. The constructor chooses among three routes: "-" is standard output, a device
 * or pipe is written through, and a disk file is written as a side file in the target's folder.
 * commit() flushes, syncs, closes and renames that side file over the target; without it the
 * destructor closes and deletes it. An empty side_ tells commit() and discard() that there is
 * nothing to rename or delete.
 */
#include "host/output_file.h"

#include <cerrno>
#include <cstring>
#include <streambuf>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host/host_error.h"

namespace host {

// The stream's bytes go straight to the C file, whose own buffer batches them.
struct OutputFile::Buffer : std::streambuf {
    // No put area is set, so single characters arrive in overflow and longer runs in xsputn, and
    // nothing is held back here.
    explicit Buffer(std::FILE* f) : file(f) {}
    int_type overflow(int_type c) override {
        // A call with eof carries no character to write; not_eof returns a value that means
        // success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, file) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // A short count makes the ostream set its bad bit, which commit() checks.
        return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file));
    }
    int sync() override { return std::fflush(file) == 0 ? 0 : -1; }
    std::FILE* file;
};

namespace {

[[noreturn]] void cannotWrite(const std::string& path, const std::string& why) {
    throw HostError("cannot write " + path + ": " + why);
}

#ifdef _WIN32

// The first call only measures and the second converts. An empty text measures 0 and gives an
// empty string.
std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0], n);
    return w;
}

// Must be called before another system call replaces the error code. System messages end in a
// period and line break, which are cut so the text fits into a sentence.
std::string lastError() {
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    std::string s(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "error " + std::to_string(code) : s;
}

// A path that opens as something other than a file on a disk: NUL, CON, a pipe.
bool isDevice(const std::wstring& path) {
    // Access 0 asks for neither reading nor writing, just enough to query the type. A path that
    // cannot be opened counts as no device and is treated as a file to create.
    const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type != FILE_TYPE_DISK;
}

// The file an existing path names after every symbolic link; empty for a
// path that does not exist yet.
std::wstring finalPath(const std::wstring& path) {
    const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too short the result is the size needed, otherwise the length without the
    // terminator; a result below the buffer's size therefore means success.
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, &final[0], static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= final.size()) return {};
    final.resize(n);
    return final;
}

#else

// The file a path names after following every symbolic link, even to a
// target that does not exist yet.
std::string finalTarget(std::string path) {
    // The limit ends a loop of links that point at each other.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // Some file systems report size 0 for a link, so 4096 is assumed then.
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), &link[0], link.size());
        if (n < 0) cannotWrite(path, std::strerror(errno));
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.find_last_of('/');
        // A relative link counts from the folder of the link itself: /a/b pointing to c gives
        // /a/c.
        path = link.front() == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    cannotWrite(path, "too many levels of symbolic links");
}

#endif

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path == "-") {
        standardOutput_ = true;
        file_ = stdout;
#ifdef _WIN32
        // Stops the C library from turning each line feed into a carriage return and line feed.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    } else {
#ifdef _WIN32
        const std::wstring w = wide(path);
        const DWORD attributes = GetFileAttributesW(w.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            cannotWrite(path, "it is a folder");
        }
        targetW_ = w;
        if (!isDevice(w)) {
            // A symbolic link is followed to the file it names.
            const std::wstring final = finalPath(w);
            if (!final.empty()) targetW_ = final;
            // Placed beside the final target, so the rename replaces the file and not the link to
            // it; the process id keeps simultaneous runs apart.
            sideW_ = targetW_ + L".partial-" + std::to_wstring(GetCurrentProcessId());
            side_ = path + ".partial-" + std::to_string(GetCurrentProcessId());
        }
        target_ = path;
        file_ = _wfopen((sideW_.empty() ? targetW_ : sideW_).c_str(), L"wb");
        if (file_ == nullptr) cannotWrite(path, std::strerror(errno));
#else
        struct stat st;
        const bool exists = stat(path.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) cannotWrite(path, "it is a folder");
        int fd;
        if (exists && !S_ISREG(st.st_mode)) {
            // A terminal, a pipe, a device: written through, as it is.
            target_ = path;
            fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) cannotWrite(path, std::strerror(errno));
        } else {
            target_ = finalTarget(path);
            mode_t mode;
            if (exists) {
                mode = st.st_mode & 07777;
            } else {
                // The mask can be read only by setting it, so it is put back at once. A mask of
                // 022 gives mode 0644.
                const mode_t mask = umask(0);
                umask(mask);
                mode = 0666 & ~mask;
            }
            const std::size_t slash = target_.find_last_of('/');
            const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
            // mkstemp fills in the six X. The same folder means the same file system, which rename
            // requires.
            std::string side = folder + "." + name + ".partial-XXXXXX";
            fd = mkstemp(&side[0]);
            if (fd < 0) cannotWrite(path, std::strerror(errno));
            side_ = side;
            // The owner and group stay too where the user may give them
            // (root; a group of the user's own); otherwise they are the user's.
            if (exists && fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
            // Follows fchown, which may clear the set-user and set-group bits. A throwing
            // constructor runs no destructor, so the side file is removed by hand here and below.
            if (fchmod(fd, mode) != 0) {
                const int e = errno;
                close(fd);
                unlink(side_.c_str());
                cannotWrite(path, std::strerror(e));
            }
        }
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int e = errno;
            close(fd);
            if (!side_.empty()) unlink(side_.c_str());
            cannotWrite(path, std::strerror(e));
        }
#endif
        // Must come before the first write; the buffer is 65536 bytes.
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    }
    buffer_ = std::make_unique<Buffer>(file_);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

std::ostream& OutputFile::stream() { return *stream_; }

// Clears file_ so that it is not closed twice, and leaves standard output open.
void OutputFile::discard() {
    if (file_ != nullptr && !standardOutput_) std::fclose(file_);
    file_ = nullptr;
    if (side_.empty()) return;
#ifdef _WIN32
    _wremove(sideW_.c_str());
#else
    unlink(side_.c_str());
#endif
}

void OutputFile::commit() {
    auto fail = [&](const std::string& why) {
        discard();
        committed_ = true;  // nothing left to discard
        cannotWrite(path_, why);
    };
    const bool written = !stream_->bad() && std::fflush(file_) == 0 && !std::ferror(file_);
    if (!written) fail(errno ? std::strerror(errno) : "the write failed");
    if (standardOutput_) {
        committed_ = true;
        return;
    }
    if (!side_.empty()) {
#ifdef _WIN32
        if (_commit(_fileno(file_)) != 0) fail(std::strerror(errno));
#else
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on an incomplete file.
        if (fsync(fileno(file_)) != 0) fail(std::strerror(errno));
#endif
    }
    std::FILE* f = file_;
    // Cleared first because a FILE may not be used after fclose, even a failed one, and fail()
    // calls discard().
    file_ = nullptr;
    if (std::fclose(f) != 0) fail(std::strerror(errno));
    if (!side_.empty()) {
#ifdef _WIN32
        if (!MoveFileExW(sideW_.c_str(), targetW_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fail(lastError());
        }
#else
        // Replaces an existing target in one step, so a reader finds either the old file or the
        // whole new one.
        if (std::rename(side_.c_str(), target_.c_str()) != 0) fail(std::strerror(errno));
#endif
    }
    committed_ = true;
}

}  // namespace host
