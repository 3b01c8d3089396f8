// hostsim: drives one of the suite's libraries over a CSV price file the way
// the platform's scripts do, and writes one CSV row per bar.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "host/bound_library.h"
#include "host/description_json.h"
#include "host/host_error.h"
#include "host/library_description.h"
#include "host/module.h"
#include "host/price_file.h"
#include "host/simulation.h"
#include "host/text.h"

namespace {

const char* kUsage =
    "usage: hostsim LIBRARY [options]\n"
    "  LIBRARY             one of the suite's libraries (dunra, fenco, ...)\n"
    "  --prices FILE       CSV price file with open, high, low, close columns\n"
    "                      (default: the bundled sample, data/sample-daily.csv)\n"
    "  --out FILE          write the results to FILE (default: standard output)\n"
    "  --params LIST       INIT parameters of one instance, positional or name=value,\n"
    "                      comma-separated; repeat for several instances side by side\n"
    "  --multipliers LIST  multipliers for the getters that take one (dunra, fenco)\n"
    "  --forming N         feed every bar from bar 2 on N times as it forms, with CALC\n"
    "                      after each update (bar 1 arrives complete, as on a chart)\n"
    "  --lib PATH          library file to load (default: the one beside this program)\n"
    "  --describe          print the library's parameters and getters and stop\n"
    "  --json              with --describe: as JSON (hostsim --describe --json: every library)\n";

std::string sampleFile() {
    const std::string name = "data/sample-daily.csv";
    const std::string folder = host::programFolder();
    const std::vector<std::string> candidates = {
        name, folder + "/../" + name, folder + "/../../" + name, folder + "/../../../" + name,
#ifdef SUITE_SAMPLE_FILE
        SUITE_SAMPLE_FILE,
#endif
    };
    for (const std::string& c : candidates) {
        if (std::ifstream(c)) return c;
    }
    throw host::HostError("cannot find the bundled sample " + name + "; give a price file with --prices");
}

void writeOutput(const std::string& text, const std::string& path) {
    if (path.empty()) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    // Written whole to a side file and moved into place, so a failure never
    // leaves half an output behind.
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            throw host::HostError("cannot write " + path);
        }
    }
    std::remove(path.c_str());
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw host::HostError("cannot write " + path);
    }
}

void describe(const host::LibraryDescription& desc) {
    std::cout << desc.name << " (" << desc.init.name << " parameters in order, with defaults)\n";
    for (const host::Param& p : desc.params) {
        std::cout << "  " << p.name << " = " << p.defaultValue << "  " << p.meaning << "\n";
    }
    std::cout << "getters:";
    for (const host::Getter& g : desc.getters) std::cout << " " << g.name;
    std::cout << "\n";
}

int run(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cerr << kUsage;
        return argc < 2 ? 2 : 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--describe") == 0 && std::strcmp(argv[2], "--json") == 0) {
        std::cout << host::describeJson(host::allLibraries());
        return 0;
    }
    const std::string name = argv[1];
    const host::LibraryDescription* desc = host::findLibrary(name);
    if (desc == nullptr) {
        std::string known;
        for (const host::LibraryDescription* s : host::allLibraries()) known += " " + s->name;
        throw host::HostError("unknown library '" + name + "'; known:" + known);
    }

    std::string pricesPath, outPath, libPath;
    std::vector<std::string> paramLists;
    std::string multipliers = desc->defaultMultipliers;
    int forming = 1;
    bool describeOnly = false;
    bool json = false;
    for (int a = 2; a < argc; ++a) {
        const std::string opt = argv[a];
        auto value = [&]() -> std::string {
            if (a + 1 >= argc) throw host::HostError(opt + " needs a value");
            return argv[++a];
        };
        if (opt == "--prices") pricesPath = value();
        else if (opt == "--out") outPath = value();
        else if (opt == "--lib") libPath = value();
        else if (opt == "--params") paramLists.push_back(value());
        else if (opt == "--multipliers") multipliers = value();
        else if (opt == "--forming") {
            const std::string v = value();
            forming = host::parseValue(v, host::ParamType::Int, "--forming").i;
            if (forming < 1) throw host::HostError("--forming must be at least 1");
        } else if (opt == "--describe") describeOnly = true;
        else if (opt == "--json") json = true;
        else throw host::HostError("unknown option " + opt + "\n" + kUsage);
    }
    if (describeOnly) {
        if (json) std::cout << host::describeJson({desc});
        else describe(*desc);
        return 0;
    }

    host::SimulationOptions options;
    options.formingSteps = forming;
    if (paramLists.empty()) paramLists.emplace_back();
    for (const std::string& list : paramLists) options.instances.push_back(host::parseParams(*desc, list));
    if (!multipliers.empty()) options.multipliers = host::splitCommas(multipliers);

    const host::PriceFile prices = host::readPriceFile(pricesPath.empty() ? sampleFile() : pricesPath);
    const host::BoundLibrary library(*desc, libPath.empty() ? host::defaultLibraryPath(desc->name) : libPath);
    writeOutput(host::simulate(library, prices, options), outPath);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "hostsim: " << e.what() << "\n";
        return 1;
    }
}
