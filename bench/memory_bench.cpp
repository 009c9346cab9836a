// Arena allocation and the checked copy, the two helpers every parse leans on.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/services/arena.h"
#include "common/services/memory.h"

// Times an arena's whole life (creation, 1000 equal allocations, destruction) and the checked copy
// between two equal buffers, each at the sizes registered below it; DoNotOptimize keeps the
// results in use.
static void BM_ArenaAlloc(benchmark::State& state)
{
    const SIZE_T size = static_cast<SIZE_T>(state.range(0));
    for (auto _ : state) {
        // A fresh arena for each pass keeps memory from growing with the iteration count; its
        // setup and teardown are timed and spread over the 1000 items.
        Arena* arena = ArenaCreate();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(ArenaAlloc(arena, size));
        ArenaDestroy(arena);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ArenaAlloc)->Arg(8)->Arg(72)->Arg(1000);

static void BM_MemCopy(benchmark::State& state)
{
    std::vector<BYTE> source(static_cast<size_t>(state.range(0)), 0x5A);
    std::vector<BYTE> destination(source.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(MemCopy(destination.data(), destination.size(), source.data(), source.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemCopy)->Arg(64)->Arg(4096)->Arg(65536);
