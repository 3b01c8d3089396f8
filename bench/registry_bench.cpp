// The instance registry with many instances, as strategy scripts and
// optimisers create them: INIT of a new identifier, and the lookup every
// DATA, CALC and getter makes, alternating between identifiers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "frame/registry.h"

namespace {

struct Instance {
    explicit Instance(std::int32_t id) : id(id) {}
    std::int32_t id;
    std::int64_t calls = 0;
};

void BM_RegistryInit(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        frame::Registry<Instance> registry;
        for (std::int32_t id = 0; id < count; ++id) registry.replace(std::make_unique<Instance>(id * 7919));
        benchmark::DoNotOptimize(registry.size());
    }
    state.counters["ns_per_init"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegistryInit)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Two identifiers in turn, the newest and the oldest, so the remembered last
// instance never helps.
void BM_RegistryLookup(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    frame::Registry<Instance> registry;
    for (std::int32_t id = 0; id < count; ++id) registry.replace(std::make_unique<Instance>(id * 7919));
    const std::int32_t ids[] = {(count - 1) * 7919, 0};
    std::size_t k = 0;
    for (auto _ : state) {
        Instance* instance = registry.find(ids[k++ & 1]);
        ++instance->calls;
        benchmark::DoNotOptimize(instance);
    }
}
BENCHMARK(BM_RegistryLookup)->Arg(1)->Arg(1000)->Arg(100000);

}  // namespace
