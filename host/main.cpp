// hostsim: drives one of the suite's libraries over a CSV price file the way
// the platform's scripts do, and writes one CSV row per bar, a chart page of
// the run, or both.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <CLI/CLI.hpp>

#include "host/bound_library.h"
#include "host/chart.h"
#include "host/description_json.h"
#include "host/host_error.h"
#include "host/library_description.h"
#include "host/module.h"
#include "host/price_file.h"
#include "host/simulation.h"
#include "host/text.h"

namespace {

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

const char* drawingName(const host::Drawing& d) {
    switch (d.kind) {
        case host::Drawing::Kind::Unset: return "no drawing described";
        case host::Drawing::Kind::NotDrawn: return "not drawn";
        case host::Drawing::Kind::PartOf: return "drawn by";
        case host::Drawing::Kind::OverlayLine: return "line over the price";
        case host::Drawing::Kind::PaneLine: return "line in pane";
        case host::Drawing::Kind::Histogram: return "histogram in pane";
        case host::Drawing::Kind::Band: return "band in pane";
        case host::Drawing::Kind::Markers: return "markers";
        case host::Drawing::Kind::Zigzag: return "zigzag of swing pivots";
        case host::Drawing::Kind::Divergence: return "divergence lines";
    }
    return "";
}

std::string drawingText(const host::Drawing& d) {
    std::string text = drawingName(d);
    switch (d.kind) {
        case host::Drawing::Kind::PaneLine:
        case host::Drawing::Kind::Histogram:
        case host::Drawing::Kind::Band: text += " " + std::to_string(d.pane); break;
        case host::Drawing::Kind::Markers:
            text += std::string(d.above ? " above" : " below") + " the bars, none " + d.none;
            break;
        case host::Drawing::Kind::Zigzag:
        case host::Drawing::Kind::Divergence:
            for (std::size_t k = 0; k < d.uses.size(); ++k) text += (k ? "," : ", using ") + d.uses[k];
            break;
        case host::Drawing::Kind::NotDrawn: text += ": " + d.note; break;
        case host::Drawing::Kind::PartOf: text += " " + d.note; break;
        default: break;
    }
    return text;
}

void describe(const host::LibraryDescription& desc) {
    std::cout << desc.name << " (" << desc.init.name << " parameters in order, with defaults)\n";
    for (const host::Param& p : desc.params) {
        std::cout << "  " << p.name << " = " << p.defaultValue << "  " << p.meaning << "\n";
    }
    std::cout << "getters:";
    for (const host::Getter& g : desc.getters) std::cout << " " << g.name;
    std::cout << "\n";
    std::cout << "chart:\n";
    if (desc.readingsDescribeBarBefore) std::cout << "  (readings are drawn at the bar before the one they are read at)\n";
    if (desc.calcDrawing.kind != host::Drawing::Kind::NotDrawn) {
        std::cout << "  " << desc.calc.name << ": " << drawingText(desc.calcDrawing) << "\n";
    }
    for (const host::Getter& g : desc.getters) std::cout << "  " << g.name << ": " << drawingText(g.drawing) << "\n";
}

// A few lines on standard output about a run whose results went to files.
void summarize(const host::SimulationResult& result, const host::PriceFile& prices, const host::ChartModel* chart) {
    std::cout << "bars read: " << prices.bars.size();
    if (!prices.skipped.empty()) std::cout << " (" << prices.skipped.size() << " rows skipped)";
    std::cout << "\n";
    if (result.bars > 0) {
        const std::size_t last = result.bars - 1;
        std::cout << "last bar (" << result.bars;
        if (last < prices.passThrough.size()) {
            for (const std::string& v : prices.passThrough[last]) std::cout << " " << v;
        }
        std::cout << "):";
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            std::cout << (c % 4 == 0 ? "\n  " : "  ") << result.columns[c].name << "=" << host::format(result.at(last, c));
        }
        std::cout << "\n";
    }
    if (chart != nullptr) {
        const std::size_t panes = chart->panes();
        std::cout << "chart: " << chart->series.size() << " series in " << panes << (panes == 1 ? " pane, " : " panes, ")
                  << chart->markers.size() << " markers";
        if (chart->zigzagPivots > 0) std::cout << ", " << chart->zigzagPivots << " swing pivots on the zigzag";
        if (!chart->segments.empty()) std::cout << ", " << chart->segments.size() << " divergence lines";
        std::cout << "\n";
        // The markers by what they mark, in column order: the signals and swings found.
        std::vector<std::pair<std::string, std::size_t>> counts;
        for (const host::ResultColumn& c : result.columns) counts.emplace_back(c.name, 0);
        for (const host::ChartMarker& m : chart->markers) {
            for (auto& c : counts) c.second += c.first == chart->markerKinds[m.kind].source ? 1 : 0;
        }
        std::size_t listed = 0;
        for (const auto& c : counts) {
            if (c.second == 0) continue;
            std::cout << (listed % 4 == 0 ? (listed ? "\n  " : "markers:\n  ") : "  ") << c.first << " " << c.second;
            ++listed;
        }
        if (listed > 0) std::cout << "\n";
    }
}

// How many lines and which: "lines 3, 5 and 9"; past twenty, the first twenty.
std::string skippedLines(const std::vector<host::SkippedRow>& skipped) {
    std::string text;
    const std::size_t listed = std::min<std::size_t>(skipped.size(), 20);
    for (std::size_t k = 0; k < listed; ++k) text += (k ? ", " : "") + std::to_string(skipped[k].line);
    if (skipped.size() > listed) text += ", ... (" + std::to_string(skipped.size() - listed) + " more)";
    return text;
}

int run(int argc, char** argv) {
    std::vector<std::string> names;
    for (const host::LibraryDescription* d : host::allLibraries()) names.push_back(d->name);

    CLI::App app{"Drives one of the suite's libraries over a price file the way the platform's scripts do,\n"
                 "and writes one CSV row per bar (CALC's result and every getter) and/or a chart page.",
                 "hostsim"};
    app.get_formatter()->column_width(26);
    std::string name, pricesPath, outPath, chartPath, libPath, multipliers;
    std::vector<std::string> paramLists;
    int forming = 1;
    std::size_t chartBars = host::kDefaultChartBars;
    bool describeOnly = false, json = false, skipInvalid = false, summary = false;
    app.add_option("LIBRARY", name, "one of the suite's libraries (only --describe --json may leave it out)")
        ->check(CLI::IsMember(names));
    app.add_option("--prices", pricesPath,
                   "CSV price file: a header naming open, high, low, close (comma, semicolon or tab;\n"
                   "quoted or not) (default: the bundled sample, data/sample-daily.csv)")
        ->option_text("FILE");
    app.add_option("--out", outPath, "write the CSV results to FILE (default: standard output, unless --chart is given)")
        ->option_text("FILE");
    app.add_option("--chart", chartPath, "write the run as a self-contained HTML chart page to FILE")->option_text("FILE");
    app.add_option("--chart-bars", chartBars, "draw the most recent N bars on the chart (default: 200000)")
        ->option_text("N")
        ->check(CLI::Range(std::size_t{1}, std::numeric_limits<std::size_t>::max()));
    app.add_option("--params", paramLists,
                   "INIT parameters of one instance, positional or name=value, comma-separated;\n"
                   "repeat for several instances side by side")
        ->option_text("LIST")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--multipliers", multipliers, "multipliers for the getters that take one (dunra, fenco)")->option_text("LIST");
    app.add_option("--forming", forming,
                   "feed every bar from bar 2 on N times as it forms, with CALC after each update\n"
                   "(bar 1 arrives complete, as on a chart)")
        ->option_text("N")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    app.add_option("--lib", libPath, "library file to load (default: the one beside this program)")->option_text("PATH");
    app.add_flag("--skip-invalid", skipInvalid,
                 "leave out the price rows that cannot be read (a holiday's null prices) and list them\n"
                 "on standard error, instead of stopping");
    app.add_flag("--summary", summary, "print the bars read, the last bar's readings and what the chart holds");
    CLI::Option* describeOption =
        app.add_flag("--describe", describeOnly, "print the library's parameters, getters and drawings, and stop");
    app.add_flag("--json", json,
                 "with --describe: as JSON, for programs that drive the libraries (without LIBRARY: every library)")
        ->needs(describeOption);

    if (argc < 2) {
        std::cerr << app.help();
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    if (name.empty()) {
        if (describeOnly && json) {
            std::cout << host::describeJson(host::allLibraries());
            return 0;
        }
        throw host::HostError("LIBRARY is required (one of the suite's libraries); --help lists the options");
    }
    const host::LibraryDescription* desc = host::findLibrary(name);
    if (describeOnly) {
        if (json) std::cout << host::describeJson({desc});
        else describe(*desc);
        return 0;
    }

    host::SimulationOptions options;
    options.formingSteps = forming;
    if (paramLists.empty()) paramLists.emplace_back();
    for (const std::string& list : paramLists) options.instances.push_back(host::parseParams(*desc, list));
    const std::string multiplierList = app.count("--multipliers") ? multipliers : desc->defaultMultipliers;
    if (!multiplierList.empty()) options.multipliers = host::splitCommas(multiplierList);

    const std::string source = pricesPath.empty() ? sampleFile() : pricesPath;
    const host::PriceFile prices = host::readPriceFile(source, skipInvalid);
    if (!prices.skipped.empty()) {
        std::cerr << "hostsim: skipped " << prices.skipped.size() << " row" << (prices.skipped.size() == 1 ? "" : "s")
                  << " that cannot be read, lines " << skippedLines(prices.skipped) << "; the first: "
                  << prices.skipped.front().reason << "\n";
    }
    const host::BoundLibrary library(*desc, libPath.empty() ? host::defaultLibraryPath(desc->name) : libPath);
    const host::SimulationResult result = host::run(library, prices.bars, options);

    host::ChartModel chart;
    if (!chartPath.empty()) {
        chart = host::chartModel(*desc, result, prices, forming, chartBars);
        const std::string notice = host::chartNotice(chart);
        if (!notice.empty()) std::cerr << "hostsim: " << notice << "\n";
        std::string file = source;
        const auto slash = file.find_last_of("/\\");
        if (slash != std::string::npos) file = file.substr(slash + 1);
        writeOutput(host::toChartHtml(chart, desc->name + " over " + file), chartPath);
    }
    if (chartPath.empty() || !outPath.empty()) writeOutput(host::toCsv(result, prices), outPath);
    if (summary) summarize(result, prices, chartPath.empty() ? nullptr : &chart);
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
