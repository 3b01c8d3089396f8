// Writing an output never destroys what its path names: a terminal and a
// named pipe are written through, a symbolic link's target is replaced with
// the link kept, a regular file is replaced whole keeping its mode, and a
// failure leaves the old file and no side file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/output_file.h"

namespace {

// A fresh folder of the test's own under the temporary folder.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "output-file-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string& p, const std::string& text) {
        host::OutputFile out(p);
        out.stream() << text;
        out.commit();
    }
    // The folder's entries, sorted: no side file may be left among them.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        DIR* d = opendir(folder_.c_str());
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder_;
};

TEST_F(OutputFileTest, ARegularFileIsReplacedWholeAndKeepsItsMode) {
    const std::string p = path("out.csv");
    std::ofstream(p) << "old\n";
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(p.c_str(), &before), 0);
    write(p, "new,contents\n");
    struct stat after;
    ASSERT_EQ(stat(p.c_str(), &after), 0);
    EXPECT_EQ(contents(p), "new,contents\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place, not the old one rewritten
    EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});

    // A new file gets the mode the umask allows.
    const mode_t mask = umask(027);
    write(path("fresh.csv"), "x");
    umask(mask);
    struct stat fresh;
    ASSERT_EQ(stat(path("fresh.csv").c_str(), &fresh), 0);
    EXPECT_EQ(fresh.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, ASymbolicLinkIsFollowedAndStays) {
    ASSERT_EQ(mkdir(path("real").c_str(), 0755), 0);
    std::ofstream(path("real/target.csv")) << "old\n";
    ASSERT_EQ(chmod(path("real/target.csv").c_str(), 0600), 0);
    ASSERT_EQ(symlink("real/target.csv", path("link.csv").c_str()), 0);
    ASSERT_EQ(symlink("link.csv", path("link2.csv").c_str()), 0);  // a link to a link
    write(path("link2.csv"), "new\n");
    struct stat st;
    ASSERT_EQ(lstat(path("link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(path("link2.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contents(path("real/target.csv")), "new\n");
    ASSERT_EQ(stat(path("real/target.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.csv", "link2.csv", "real"}));

    // A link whose target does not exist yet: the target is made.
    ASSERT_EQ(symlink("real/later.csv", path("dangling.csv").c_str()), 0);
    write(path("dangling.csv"), "made\n");
    ASSERT_EQ(lstat(path("dangling.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contents(path("real/later.csv")), "made\n");
}

TEST_F(OutputFileTest, ANamedPipeIsWrittenThrough) {
    const std::string p = path("pipe");
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = contents(p); });
    write(p, std::string(200000, 'x') + "end\n");  // more than a pipe holds at once
    reader.join();
    EXPECT_EQ(received, std::string(200000, 'x') + "end\n");
    struct stat st;
    ASSERT_EQ(lstat(p.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFileTest, ATerminalIsWrittenThrough) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    write(terminal, "row\n");
    char text[64] = {};
    std::string received;
    while (received.find('\n') == std::string::npos) {
        const ssize_t n = read(master, text, sizeof text);
        ASSERT_GT(n, 0);
        received.append(text, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(received, "row\r\n");  // the terminal's own line discipline
    struct stat st;
    ASSERT_EQ(stat(terminal.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    close(master);
}

TEST_F(OutputFileTest, AFailureLeavesTheOldFileAndNoSideFile) {
    const std::string p = path("out.csv");
    std::ofstream(p) << "old\n";
    // A run that stops before its output is complete.
    {
        host::OutputFile out(p);
        out.stream() << "half a";
    }
    EXPECT_EQ(contents(p), "old\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});

    // A folder, and a path in a folder that does not exist, are refused before anything is written.
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    EXPECT_THROW(host::OutputFile{path("folder")}, host::HostError);
    EXPECT_THROW(host::OutputFile{path("missing/out.csv")}, host::HostError);
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "out.csv"}));

}

}  // namespace
