// The floor of storing one record per bar: a plain array that takes a record
// of the size of yolta's (64 bytes) or ebrin's (40 bytes) for every bar, or
// of the 88 and 64 bytes they took while they kept their prices in double
// precision, and does nothing else. Its memory is kept from one iteration to the next, as
// the heap keeps a library's blocks, so at 10^4 bars the array stays in the
// caches while at 10^6 every record goes to a line that has left them. The
// growth of these series is what that memory traffic alone costs per bar.
#include <vector>

#include "bench/series_bench.h"
#include "stochastic/perm_data.h"
#include "yolta/yolta.h"

namespace {

template <std::size_t Bytes>
struct Record {
    float high = 0.0f;
    float low = 0.0f;
    float close = 0.0f;
    std::int32_t bar = 0;
    double fields[(Bytes - 16) / sizeof(double)] = {};
};

template <std::size_t Bytes>
void BM_RecordStore(benchmark::State& state, bench::Shape shape) {
    static_assert(sizeof(Record<Bytes>) == Bytes, "the record has the size measured");
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    std::vector<Record<Bytes>> records;
    records.reserve(bars.size());
    bench::drive(state, bars.size(), [&] { records.clear(); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            Record<Bytes> r;
            r.high = bars[i].high;
            r.low = bars[i].low;
            r.close = bars[i].close;
            r.bar = static_cast<std::int32_t>(i + 1);
            records.push_back(r);
            benchmark::DoNotOptimize(records.back());
        }
    });
}

}  // namespace

BENCH_SERIES(RecordStore_88, BM_RecordStore<88>);
BENCH_SERIES(RecordStore_64, BM_RecordStore<64>);
BENCH_SERIES(RecordStore_40, BM_RecordStore<40>);
static_assert(sizeof(yolta::YoltaBar) == 64 && sizeof(stochastic::PermData) == 40,
              "RecordStore_64 and RecordStore_40 have the sizes of yolta's and ebrin's records");
