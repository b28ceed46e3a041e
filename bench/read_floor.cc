// read_floor: reads a filebase as fast as this machine lets a program read
// it, for a floor to hold the scan against: THREADS threads each read
// their own contiguous share of whole 567-byte records with positioned
// reads, in blocks of 192 records as the scan's shares do, and sum each
// record's size field, nothing else.
//
//   read_floor FILE THREADS
//
// Prints the sum, so that no compiler leaves the reading out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kRecordSize = 567;
constexpr int64_t kBlockRecords = 192;
constexpr int64_t kSizeOffset = 15;

uint64_t read_share(int file, int64_t first, int64_t end) {
  std::vector<unsigned char> block(kBlockRecords * kRecordSize);
  uint64_t sum = 0;
  for (int64_t at = first; at < end;) {
    const int64_t records = end - at < kBlockRecords ? end - at : kBlockRecords;
    const ssize_t got =
        ::pread(file, block.data(), static_cast<size_t>(records * kRecordSize),
                at * kRecordSize);
    if (got <= 0) break;
    const int64_t whole = got / kRecordSize;
    for (int64_t i = 0; i < whole; ++i) {
      uint32_t size;
      std::memcpy(&size, &block[i * kRecordSize + kSizeOffset], sizeof size);
      sum += size;
    }
    at += whole;
    if (whole < records) break;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_floor FILE THREADS\n");
    return 2;
  }
  const int file = ::open(argv[1], O_RDONLY);
  struct stat info {};
  const int threads = std::atoi(argv[2]);
  if (file < 0 || ::fstat(file, &info) != 0 || threads < 1) {
    std::perror(argv[1]);
    return 1;
  }
  const int64_t records = info.st_size / kRecordSize;
  std::vector<uint64_t> sums(static_cast<size_t>(threads));
  std::vector<std::thread> started;
  for (int i = 1; i < threads; ++i) {
    started.emplace_back([&, i] {
      sums[i] =
          read_share(file, records * i / threads, records * (i + 1) / threads);
    });
  }
  sums[0] = read_share(file, 0, records / threads);
  uint64_t sum = 0;
  for (std::thread& thread : started) thread.join();
  for (const uint64_t share : sums) sum += share;
  std::printf("%llu\n", static_cast<unsigned long long>(sum));
  return 0;
}
