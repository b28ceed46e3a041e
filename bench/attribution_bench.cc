// Records per second of the scan's inner step, attributing filebase records
// to area-table entries, for tables of 2, 30 and 300 areas. The records are
// spread over the table's codes, codes of other conferences and codes that
// match nothing, as on a large board.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input/filebase_scan.h"
#include "input/record_layout.h"
#include "stats/area_table.h"
#include "tools/board_records.h"

namespace {

std::string code_number(const char* prefix, int n) {
  char code[8];
  std::snprintf(code, sizeof code, "%s%02d", prefix, n % 100);
  return std::string(code).substr(0, 4);
}

void BM_AttributeRecords(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  AreaTable table{};
  std::vector<std::string> codes;
  for (int i = 0; i < areas; ++i) {
    // Codes of 2 to 4 characters, all different.
    std::string code = std::string(1, static_cast<char>('A' + i % 26)) +
                       std::string(1, static_cast<char>('A' + i / 26 % 26));
    if (i % 3 == 1) code += "X";
    if (i % 3 == 2) code += "YZ";
    codes.push_back(code);
    area_table_append(&table, code.data(), code.size());
  }
  constexpr int kRecords = 4096;
  std::vector<char> records(kRecords * kFilebaseRecordSize);
  for (int i = 0; i < kRecords; ++i) {
    std::string code;
    switch (i % 10) {
      case 0:
        code = code_number("O", i);
        break;  // another conference
      case 1:
        code = code_number("NO", i);
        break;  // matches nothing
      default:
        code = codes[(i * 7919) % codes.size()];
    }
    put_filebase_record(records.data() + i * kFilebaseRecordSize,
                        static_cast<uint32_t>(i * 1000), 3, code);
  }
  Attribution attribution;
  prepare_attribution(&attribution, table);
  // Blocks of the scan's size, from a set of records that stays in cache
  // as a freshly read block does.
  constexpr int kBlock = static_cast<int>(kScanBlockRecords);
  int at = 0;
  for (auto _ : state) {
    attribute_records(&attribution,
                      reinterpret_cast<const unsigned char*>(records.data()) +
                          at * kFilebaseRecordSize,
                      kBlock);
    at = (at + kBlock) % (kRecords - kBlock);
  }
  finish_attribution(&attribution, &table);
  benchmark::DoNotOptimize(table.entries[0].bytes);
  state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK(BM_AttributeRecords)->Arg(2)->Arg(30)->Arg(300);

}  // namespace

BENCHMARK_MAIN();
