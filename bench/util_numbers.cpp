// Speed of the number routines every receipt line and stored amount goes
// through: NBR 5891 rounding, mask formatting and the money type's text.

#include <benchmark/benchmark.h>

#include <vector>

#include "Money.h"
#include "ZURoNumbers.h"

namespace
{

std::vector<double> amounts()
{
    // Each step adds a multiple of half a cent, so some values sit on a rounding tie: i = 7 gives
    // 679.945, while i = 1 gives 97.14. The largest, at i = 1023, is 99369.11.
    std::vector<double> v;
    for (int i = 0; i < 1024; ++i)
        v.push_back(i * 97.135 + 0.005 * (i % 7));
    return v;
}

void BM_RoundNBR5891(benchmark::State& state)
{
    // Built before the timed loop, so filling the vector stays out of the figure.
    const auto values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 1023 back to 0, which works because amounts() returns 1024
        // values, a power of two. DoNotOptimize keeps the compiler from dropping a result nobody
        // uses.
        benchmark::DoNotOptimize(RoundNBR5891(values[i++ & 1023], 2));
    }
}
BENCHMARK(BM_RoundNBR5891);

void BM_RoundToPowerOfTen(benchmark::State& state)
{
    const auto values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundToPowerOfTen(-2, values[i++ & 1023]));
    }
}
BENCHMARK(BM_RoundToPowerOfTen);

void BM_FormatDecimalComma(benchmark::State& state)
{
    const auto values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatDecimalComma(values[i++ & 1023]));
    }
}
BENCHMARK(BM_FormatDecimalComma);

void BM_FloatToTextWithSeparator(benchmark::State& state)
{
    const auto values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToTextWithSeparator(values[i++ & 1023], '.', "0.00"));
    }
}
BENCHMARK(BM_FloatToTextWithSeparator);

void BM_MoneyFromDoubleAndFormat(benchmark::State& state)
{
    const auto values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Money::FromDouble(values[i++ & 1023]).FormatBR());
    }
}
BENCHMARK(BM_MoneyFromDoubleAndFormat);

} // namespace
