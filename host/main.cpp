// hostsim: drives one of the suite's libraries over a CSV price file the way
// the platform's scripts do, and writes one CSV row per bar, a chart page of
// the run, or both.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "frame/warm_up.h"
#include "host/bound_library.h"
#include "host/chart.h"
#include "host/description_json.h"
#include "host/file_check.h"
#include "host/host_error.h"
#include "host/library_description.h"
#include "host/module.h"
#include "host/output_file.h"
#include "host/price_file.h"
#include "host/simulation.h"
#include "host/text.h"

namespace {

// Tries the name under the working folder first, then one, two and three levels above the
// program's folder, and last the path compiled in as SUITE_SAMPLE_FILE when that is defined. The
// first that opens wins, so a data/sample-daily.csv in the working folder hides the others.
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
        // The temporary stream only tests that the file opens, and closes at the end of the
        // condition; PriceReader later gets the path, not the stream.
        if (std::ifstream(c)) return c;
    }
    throw host::HostError("cannot find the bundled sample " + name + "; give a price file with --prices");
}

// Gives the fixed start of the phrase that drawingText completes, which is why "drawn by" and
// "line in pane" stop short. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a new Kind here; the empty string after it serves a value outside the
// list.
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

// Appends to drawingName's phrase whatever that kind carries: a histogram with pane 2 reads
// "histogram in pane 2", and a zigzag using a and b reads "zigzag of swing pivots, using a,b". A
// new Kind with details of its own needs a case here as well as in drawingName, since the default
// adds nothing.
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
    std::cout << "getters (type, what a reading means):\n";
    for (const host::Getter& g : desc.getters) {
        // Only Float is tested, so a getter with any other result type is printed as int32.
        std::cout << "  " << g.name << " (" << (g.result == host::ResultType::Float ? "float32" : "int32")
                  << (g.boolean ? ", boolean 0 or 1" : "")
                  << (g.args == host::GetterArgs::Id ? "" : "; bar, multiplier") << "): " << g.meaning
                  << "; unknown id: " << g.noInstance << "\n";
    }
    std::cout << "chart:\n";
    if (desc.readingsDescribeBarBefore) std::cout << "  (readings are drawn at the bar before the one they are read at)\n";
    // CALC is left out of the chart list when it has no drawing, while the getters below are
    // listed whether drawn or not, with the note that says why.
    if (desc.calcDrawing.kind != host::Drawing::Kind::NotDrawn) {
        std::cout << "  " << desc.calc.name << ": " << drawingText(desc.calcDrawing) << "\n";
    }
    for (const host::Getter& g : desc.getters) std::cout << "  " << g.name << ": " << drawingText(g.drawing) << "\n";
}

// The last bar's readings, for the summary of a run.
struct RunSummary {
    std::size_t bars = 0;
    std::vector<std::string> lastPassThrough;
    std::vector<host::Reading> lastCells;

    // Called for each bar and overwrites the bar before, so after the run it holds the last one.
    // The row's cells come as a bare pointer, so their number is taken from columns; both must
    // come from the same run. The readings are copied, so the summary does not depend on the row
    // after the callback returns.
    void add(const std::vector<host::ResultColumn>& columns, const host::BarRow& row) {
        bars = row.bar;
        lastPassThrough = row.passThrough;
        lastCells.assign(row.cells, row.cells + columns.size());
    }
};

// A few lines on standard output about a run whose results went to files.
void summarize(const host::LibraryDescription& desc, const host::SimulationOptions& options,
               const std::vector<host::ResultColumn>& columns, const RunSummary& run, std::size_t skipped,
               const host::ChartModel* chart) {
    std::cout << "bars read: " << run.bars;
    if (skipped > 0) std::cout << " (" << skipped << " rows skipped)";
    std::cout << "\n";
    // The warm-up of each instance's parameters, as the library gives it.
    std::cout << "warm-up: ";
    for (std::size_t k = 0; k < options.instances.size(); ++k) {
        // The count can be the marker kWarmUpNeverEnds, which must be tested before it is printed
        // as a number of bars.
        const std::int64_t bars = host::warmUpBars(desc, options.instances[k]);
        std::cout << (k ? ", " : "");
        if (bars == frame::kWarmUpNeverEnds) std::cout << "never ends";
        else std::cout << bars << " bar" << (bars == 1 ? "" : "s");
        // With several instances each figure gets its position, counted from 1 in the order of the
        // --params options: "12 bars [1], 30 bars [2]".
        if (options.instances.size() > 1) std::cout << " [" << k + 1 << "]";
    }
    if (host::calcReportsWarmUp(desc)) {
        std::cout << " (" << desc.calc.name << " not yet " << desc.calcResults.front() << ")\n";
    } else {
        std::cout << " (" << desc.calc.name << " gives a result computed from the prices)\n";
    }
    // lastCells stays empty until a bar has been added, and the loop below indexes it once per
    // column, so this guard must stay around it.
    if (run.bars > 0) {
        std::cout << "last bar (" << run.bars;
        for (const std::string& v : run.lastPassThrough) std::cout << " " << v;
        std::cout << "):";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Four readings to a line: columns 0 to 3 share the first line and column 4 starts the
            // next.
            std::cout << (c % 4 == 0 ? "\n  " : "  ") << columns[c].name << "=" << host::format(run.lastCells[c]);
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
        for (const host::ResultColumn& c : columns) counts.emplace_back(c.name, 0);
        for (const host::ChartMarker& m : chart->markers) {
            // A marker holds an index into markerKinds, and that entry's source is the name of the
            // column it came from; the count is matched on that name.
            for (auto& c : counts) c.second += c.first == chart->markerKinds[m.kind].source ? 1 : 0;
        }
        std::size_t listed = 0;
        for (const auto& c : counts) {
            if (c.second == 0) continue;
            // Lines break on the number of entries printed, not on the column index, because
            // columns without markers are passed over. Entry 0 brings the heading, entry 4 starts
            // a new line, and the others follow after two spaces. With no markers at all the
            // heading never appears.
            std::cout << (listed % 4 == 0 ? (listed ? "\n  " : "markers:\n  ") : "  ") << c.first << " " << c.second;
            ++listed;
        }
        if (listed > 0) std::cout << "\n";
    }
}

// How many lines and which: "lines 3, 5 and 9"; past twenty, the first twenty.
std::string lineList(const std::vector<const host::SkippedRow*>& rows) {
    std::string text;
    const std::size_t listed = std::min<std::size_t>(rows.size(), 20);
    for (std::size_t k = 0; k < listed; ++k) text += (k ? ", " : "") + std::to_string(rows[k]->line);
    // With 25 rows the first twenty line numbers are followed by ", ... (5 more)".
    if (rows.size() > listed) text += ", ... (" + std::to_string(rows.size() - listed) + " more)";
    return text;
}

// The rows the reader left out, on standard error.
void reportSkipped(const std::vector<host::SkippedRow>& skipped) {
    // Two passes over the same rows, first those left out for their content, then the repeated
    // ones, so each group gets one message with its own count and its own first reason.
    for (bool repeat : {false, true}) {
        std::vector<const host::SkippedRow*> rows;
        for (const host::SkippedRow& r : skipped) {
            if (r.repeat == repeat) rows.push_back(&r);
        }
        // An empty group prints nothing; rows.front() below needs at least one row.
        if (rows.empty()) continue;
        std::cerr << "hostsim: skipped " << rows.size() << " row" << (rows.size() == 1 ? "" : "s")
                  << (repeat ? " identical to the row before them" : " that cannot be read or hold prices a library must not be given")
                  << ", lines " << lineList(rows) << "; the first: " << rows.front()->reason << "\n";
    }
}

// Cuts at the last separator of either kind, so both "a/b.csv" and "a\b.csv" give "b.csv"; a path
// without one is returned whole. Used for the chart's title.
std::string fileName(std::string path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Goes from the command line to one of three ends: a description, a check of the price file, or a
// run of the library. It returns 0 on success, 1 when the file check fails, 2 when called without
// arguments and CLI11's own code for a bad command line. Other failures leave as exceptions, which
// main turns into exit code 1.
int run(int argc, char** argv) {
    std::vector<std::string> names;
    for (const host::LibraryDescription* d : host::allLibraries()) names.push_back(d->name);

    CLI::App app{"Drives one of the suite's libraries over a price file the way the platform's scripts do,\n"
                 "and writes one CSV row per bar (CALC's result and every getter) and/or a chart page.",
                 "hostsim"};
    app.get_formatter()->column_width(26);
    // The options below are bound to these variables by reference and parse() fills them in. An
    // option that is not given leaves its variable as initialised here, so these values are the
    // defaults.
    std::string name, pricesPath, outPath, chartPath, libPath, multipliers;
    std::vector<std::string> paramLists;
    int forming = 1;
    std::string symbol;
    std::size_t chartBars = host::kDefaultChartBars;
    bool describeOnly = false, json = false, skipInvalid = false, feedAsIs = false, summary = false;
    bool sortBars = false, dropDuplicates = false;
    // The parser accepts a command line without LIBRARY, since two uses need none; whether it may
    // be missing is decided after parsing. A name that is given must be one of the list, so
    // findLibrary is asked only for known names.
    app.add_option("LIBRARY", name,
                   "one of the suite's libraries (left out: --describe --json describes them all,\n"
                   "--prices FILE checks the file)")
        ->check(CLI::IsMember(names));
    app.add_option("--prices", pricesPath,
                   "CSV price file: a header naming open, high, low, close (comma, semicolon or tab;\n"
                   "quoted or not) (default: the bundled sample, data/sample-daily.csv)")
        ->option_text("FILE");
    app.add_option("--out", outPath,
                   "write the CSV results to FILE, - for standard output (default: standard output,\n"
                   "unless --chart is given)")
        ->option_text("FILE");
    app.add_option("--chart", chartPath, "write the run as a self-contained HTML chart page to FILE")->option_text("FILE");
    app.add_option("--chart-bars", chartBars, "draw the most recent N bars on the chart (default: 200000)")
        ->option_text("N")
        ->check(CLI::Range(std::size_t{1}, std::numeric_limits<std::size_t>::max()));
    // Each occurrence takes exactly one value, so in "--params 5,2 NAME" the name is still read as
    // LIBRARY and not swallowed as a second list. take_all keeps the lists of repeated options,
    // one for each instance.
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
    // The pointer is kept so that --feed-as-is can exclude this flag: a bar cannot be both left
    // out and fed.
    CLI::Option* skipOption = app.add_flag(
        "--skip-invalid", skipInvalid,
        "leave out the rows that cannot be read (a holiday's null prices) and the bars with\n"
        "prices a library must not be given (not a number, infinite, not above 0, a high\n"
        "below the low), listing them on standard error, instead of stopping");
    app.add_flag("--feed-as-is", feedAsIs,
                 "give the bars with prices a library must not be given to the library as they are,\n"
                 "as the platform would, instead of stopping")
        ->excludes(skipOption);
    app.add_flag("--sort", sortBars,
                 "put the bars in time order, oldest first, instead of refusing a file that is not\n"
                 "(holds the whole file in memory); a repeated time is still refused");
    app.add_flag("--drop-duplicates", dropDuplicates,
                 "leave out a row identical to the one before it with the same time (a repeated\n"
                 "download); rows with the same time and other values are still refused");
    app.add_option("--symbol", symbol, "run only the rows of this symbol, of a file with a symbol or ticker column")
        ->option_text("NAME");
    app.add_flag("--summary", summary,
                 "print the bars read, the warm-up of the parameters, the last bar's readings and what the\n"
                 "chart holds");
    CLI::Option* describeOption =
        app.add_flag("--describe", describeOnly, "print the library's parameters, getters and drawings, and stop");
    app.add_flag("--json", json,
                 "with --describe: as JSON, for programs that drive the libraries (without LIBRARY: every library)")
        ->needs(describeOption);

    // Caught before parsing, as an empty command line would parse and then fail with only the
    // message that LIBRARY is required.
    if (argc < 2) {
        std::cerr << app.help();
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 raises --help as a ParseError too; exit() prints the help and returns 0 for it, or
        // prints the error and returns a nonzero code.
        return app.exit(e);
    }

    const host::LibraryDescription* desc = nullptr;
    // Without a library, --describe --json describes them all and ends here, while --describe
    // alone or no price file is an error. What remains is --prices FILE, which goes on with desc
    // still null and ends in the file check below. Code after that check may rely on desc being
    // set.
    if (name.empty()) {
        if (describeOnly && json) {
            std::cout << host::describeJson(host::allLibraries());
            return 0;
        }
        if (pricesPath.empty() || describeOnly) {
            throw host::HostError("LIBRARY is required (one of the suite's libraries); --help lists the options");
        }
    } else {
        desc = host::findLibrary(name);
    }
    if (describeOnly) {
        if (json) std::cout << host::describeJson({desc});
        else describe(*desc);
        return 0;
    }

    host::ReadOptions read;
    // --skip-invalid and --feed-as-is exclude each other at parsing, so the order of the tests
    // does not matter; with neither, such a bar stops the run.
    read.invalid = skipInvalid ? host::InvalidPrices::Skip : feedAsIs ? host::InvalidPrices::Feed : host::InvalidPrices::Stop;
    read.sort = sortBars;
    read.dropDuplicates = dropDuplicates;
    read.symbol = symbol;

    if (desc == nullptr) {
        // hostsim --prices FILE: the check of the file.
        for (const char* option : {"--out", "--chart", "--params", "--multipliers", "--forming", "--lib", "--summary",
                                   "--feed-as-is"}) {
            if (app.count(option) > 0) throw host::HostError(std::string(option) + " needs a LIBRARY to run; without one hostsim checks the file");
        }
        read.inspect = true;
        host::PriceReader reader(pricesPath, read);
        // The exit code carries the outcome, so a script can test a file without reading the text.
        return host::checkFile(reader, std::cout) ? 0 : 1;
    }

    host::SimulationOptions options;
    options.formingSteps = forming;
    // Without --params one empty list is put in, so the loop below always makes at least one
    // instance.
    if (paramLists.empty()) paramLists.emplace_back();
    for (const std::string& list : paramLists) options.instances.push_back(host::parseParams(*desc, list));
    // Asks whether the option was given, not whether its text is empty, so a list on the command
    // line replaces the library's default whatever it holds.
    const std::string multiplierList = app.count("--multipliers") ? multipliers : desc->defaultMultipliers;
    if (!multiplierList.empty()) options.multipliers = host::splitCommas(multiplierList);
    for (const std::string& m : options.multipliers) {
        float x;
        // Only the success of the parse counts and x is dropped; the options keep the text. The
        // library's default list passes through the same test.
        if (!host::parseFloat(m, x)) {
            throw host::HostError("--multipliers: '" + m + "' is not a number; it takes numbers within single precision, comma-separated");
        }
    }
    // Both would write into the same stream and mix the CSV rows with the page.
    if (outPath == "-" && chartPath == "-") throw host::HostError("--out and --chart cannot both be standard output (-)");

    const std::string source = pricesPath.empty() ? sampleFile() : pricesPath;
    // Set here and not with the other read options, because it comes from the library's
    // description and the file check has none.
    read.prices = desc->dataPrices;
    host::PriceReader reader(source, read);
    // With --forming 1 each bar is fed once, complete, so a file without an open column can still
    // run. Both tests for the column stand ahead of loading the library and opening any output.
    if (forming > 1 && !reader.hasOpen()) {
        throw host::HostError(source + ": --forming " + std::to_string(forming) +
                              " needs an open column (a forming bar grows from its open)");
    }
    if (!chartPath.empty() && !reader.hasOpen()) {
        throw host::HostError(source + ": --chart draws each bar from its open, and the file has no open column");
    }
    const host::BoundLibrary library(*desc, libPath.empty() ? host::defaultLibraryPath(desc->name) : libPath);
    const std::vector<host::ResultColumn> columns = host::resultColumns(*desc, options);

    // Every output is opened before the run, so a path that cannot be
    // written stops it before it starts; none is put in place unless the
    // whole run succeeded.
    std::unique_ptr<host::OutputFile> csvFile, chartFile;
    std::unique_ptr<host::CsvWriter> csv;
    // CSV is written unless only --chart was given: no output option sends it to standard output,
    // --out alone or with --chart to the named file, and --chart alone leaves csv null.
    if (chartPath.empty() || !outPath.empty()) {
        csvFile = std::make_unique<host::OutputFile>(outPath.empty() ? "-" : outPath);
        // The writer works on the stream that csvFile owns. csvFile is declared first and
        // therefore destroyed last, an order to keep.
        csv = std::make_unique<host::CsvWriter>(csvFile->stream(), reader.passThroughNames(), columns);
    }
    if (!chartPath.empty()) chartFile = std::make_unique<host::OutputFile>(chartPath);

    // The chart keeps only the bars it draws.
    std::unique_ptr<host::ChartBuilder> chartBuilder;
    // From here on a non-null chartFile stands for "a chart was asked for", and chartBuilder
    // exists exactly when it does.
    if (chartFile) {
        chartBuilder = std::make_unique<host::ChartBuilder>(*desc, columns, reader.passThroughNames(), forming, chartBars);
    }

    RunSummary runSummary;
    // The callback receives one row per bar and passes it to whichever of the three takers this
    // run has. Its cells follow the order of columns, the same list given to the CSV writer, the
    // chart and the summary.
    const std::size_t bars = host::run(library, reader, options, columns, [&](const host::BarRow& row) {
        if (csv) csv->add(row);
        if (chartBuilder) chartBuilder->add(row);
        if (summary) runSummary.add(columns, row);
    });
    // Reported before the test for an empty run, so when every row was left out the reasons are
    // printed ahead of the error.
    reportSkipped(reader.skipped());
    // An empty run is an error, and throwing here leaves both output files uncommitted, so their
    // destructors discard them. The message names the symbol when one was asked for, since that is
    // then the filter that matched nothing.
    if (bars == 0) {
        if (!symbol.empty()) throw host::HostError(source + ": no row has the symbol '" + symbol + "' (--symbol)");
        throw host::HostError(source + (reader.skipped().empty() ? ": no bars after the header row" : ": no row could be read"));
    }
    if (reader.fedAsIs() > 0) {
        std::cerr << "hostsim: fed " << reader.fedAsIs() << " bar" << (reader.fedAsIs() == 1 ? "" : "s")
                  << " with prices a library must not be given as they are (--feed-as-is)\n";
    }

    // Declared outside the block because the summary further down takes its address.
    host::ChartModel chart;
    if (chartFile) {
        chart = chartBuilder->finish();
        const std::string notice = host::chartNotice(chart);
        // Goes to standard error, as the page itself may be going to standard output.
        if (!notice.empty()) std::cerr << "hostsim: " << notice << "\n";
        host::writeChartHtml(chartFile->stream(), chart, desc->name + " over " + fileName(source));
        chartFile->commit();
    }
    if (csvFile) csvFile->commit();
    // Comes after the commits, so a summary is printed only once the outputs are in place. A null
    // chart pointer leaves out the chart lines.
    if (summary) summarize(*desc, options, columns, runSummary, reader.skipped().size(), chartFile ? &chart : nullptr);
    return 0;
}

}  // namespace

// By the time the handler runs, leaving run() has destroyed its output files, so uncommitted side
// files are already discarded when the message is printed.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "hostsim: " << e.what() << "\n";
        return 1;
    }
}
