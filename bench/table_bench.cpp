// BuildTable alone: one new table, as every Enter builds it.
#include <benchmark/benchmark.h>

#include <string>

#include "forms/random.h"
#include "table/symbol_table.h"

namespace {

void BM_BuildTable(benchmark::State& state) {
  forms::ClockRandom random(20240601);
  table::SymbolTable symbolTable;
  std::string magicSymbol;
  for (auto _ : state) {
    table::BuildTable(symbolTable, magicSymbol, random);
    benchmark::DoNotOptimize(symbolTable);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMicrosecond);

}  // namespace
