// A library loaded by file name, used and unloaded, again and again, as a
// platform does when scripts are added to and removed from charts. Many
// instances are created, fed, re-INITed and left registered at unload: the
// unload must release them all (in the sanitizer build the leak checker
// fails the test for any block left behind once the image is gone), and it
// must really unload the image. Two loads of one library, one after the
// other or side by side from two files, give bit-identical results and know
// nothing of each other's instances.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "host/module.h"
#include "tests/robustness/session.h"

namespace host {
void PrintTo(const LibraryDescription* desc, std::ostream* os) { *os << desc->name; }
}  // namespace host

namespace {

using robustness::Call;
using robustness::Loaded;

constexpr std::int32_t kInstances = 1000;

// Whether the image of the file is still loaded in this process.
bool stillLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// Every result of the session run on two instances side by side, one with
// each parameter set, and every getter after each CALC, as raw bits.
std::vector<std::uint32_t> transcript(const Loaded& lib, const std::vector<Call>& session) {
    const std::int32_t lastBar = robustness::highestBar(session);
    std::vector<std::uint32_t> bits;
    for (const Call& call : session) {
        for (std::int32_t id : {11, 12}) {
            Call c = call;
            if (c.kind == Call::Kind::Init && id == 12) c.alternative = !c.alternative;
            bits.push_back(static_cast<std::uint32_t>(lib.apply(c, id)));
            if (c.kind != Call::Kind::Calc) continue;
            const auto readings = lib.readings(id, lastBar);
            bits.insert(bits.end(), readings.begin(), readings.end());
        }
    }
    return bits;
}

class Loads : public ::testing::TestWithParam<const host::LibraryDescription*> {
protected:
    const host::LibraryDescription& desc() const { return *GetParam(); }
    std::string path() const { return robustness::libraryPath(desc()); }
};

TEST_P(Loads, ManyInstancesAreReleasedWhenTheLibraryIsUnloaded) {
    const auto& bars = robustness::sampleBars();
    for (int cycle = 0; cycle < 3; ++cycle) {
        {
            const Loaded lib(desc(), path());
            auto params = [&](std::int32_t id) { return id % 3 == 0 ? lib.alternative : lib.defaults; };
            auto feed = [&](std::int32_t id, std::int32_t from, std::int32_t to) {
                for (std::int32_t b = from; b <= to; ++b) {
                    ASSERT_EQ(lib.lib.data(bars[static_cast<std::size_t>(b - 1)], b, id), 1);
                    lib.lib.calc(b, id);
                }
            };
            // Identifiers on both sides of 0.
            const std::int32_t first = -kInstances / 2;
            for (std::int32_t id = first; id < first + kInstances; ++id) ASSERT_EQ(lib.lib.init(params(id), id), 1);
            for (std::int32_t id = first; id < first + kInstances; ++id) feed(id, 1, 40 + id % 7);
            // Every fifth restarted and fed again, every tenth restarted twice.
            for (std::int32_t id = first; id < first + kInstances; id += 5) {
                ASSERT_EQ(lib.lib.init(params(id + 1), id), 1);
                if (id % 10 == 0) {
                    ASSERT_EQ(lib.lib.init(params(id), id), 1);
                }
                feed(id, 1, 12);
            }
        }
        EXPECT_FALSE(stillLoaded(path())) << "cycle " << cycle << ": the image stayed loaded after the unload";
    }
}

TEST_P(Loads, SecondLoadGivesTheSameBits) {
    const auto session = robustness::chartSession(300);
    std::vector<std::uint32_t> first;
    {
        const Loaded lib(desc(), path());
        first = transcript(lib, session);
    }
    ASSERT_FALSE(stillLoaded(path()));
    const Loaded lib(desc(), path());
    EXPECT_EQ(transcript(lib, session), first);
}

TEST_P(Loads, TwoImagesSideBySideGiveTheSameBitsAndShareNoInstance) {
    // A copy under another name: the loader maps it as a second image with
    // its own registry.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("robustness-" + std::to_string(getpid()) + "-" + desc().name);
    std::filesystem::create_directories(folder);
    const std::string copy = (folder / ("lib" + desc().name + "-copy.so")).string();
    std::filesystem::copy_file(path(), copy, std::filesystem::copy_options::overwrite_existing);
    {
        const Loaded a(desc(), path());
        const Loaded b(desc(), copy);
        const host::Module ma(path()), mb(copy);
        EXPECT_NE(ma.symbol(desc().init.name), mb.symbol(desc().init.name)) << "the copy was not loaded apart";

        ASSERT_EQ(a.lib.init(a.defaults, 7), 1);
        EXPECT_EQ(b.lib.data(robustness::sampleBars()[0], 1, 7), -1) << "an instance of one image is known to the other";
        EXPECT_EQ(b.lib.calc(1, 7), -1);

        const auto session = robustness::chartSession(300);
        const std::int32_t lastBar = robustness::highestBar(session);
        for (const Call& call : session) {
            ASSERT_EQ(a.apply(call, 21), b.apply(call, 21)) << call.what;
            if (call.kind == Call::Kind::Calc) {
                ASSERT_EQ(a.readings(21, lastBar), b.readings(21, lastBar)) << call.what;
            }
        }
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Loads, ::testing::ValuesIn(host::allLibraries()),
                         [](const auto& info) { return info.param->name; });

}  // namespace
