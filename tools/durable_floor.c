/* The disk's own cost of replacing files durably, without the program: for
 * COUNT files of SIZE bytes in DIRECTORY, each written to a temporary,
 * flushed to the disk and renamed over its name, as a report is replaced,
 * by THREADS threads at once (default 1), as the board-wide run has several
 * flushes under way. Prints the wall time in seconds. What a run writes
 * beyond another, in files, costs at least this much on the same disk.
 *
 *   durable_floor DIRECTORY COUNT SIZE [THREADS]
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char* directory;
static long count;
static size_t size;
static char* content;
static atomic_long next_file;
static atomic_int failed;

static void name_of(long i, char* temporary, char* name, size_t room) {
  snprintf(temporary, room, "%s/.FLOOR%ld.tmp", directory, i);
  snprintf(name, room, "%s/FLOOR%ld", directory, i);
}

static void* replace_files(void* unused) {
  (void)unused;
  for (long i; (i = atomic_fetch_add(&next_file, 1)) < count;) {
    char temporary[4096], name[4096];
    name_of(i, temporary, name, sizeof temporary);
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, content, size) != (ssize_t)size || fsync(fd) != 0 ||
        close(fd) != 0 || rename(temporary, name) != 0) {
      perror(temporary);
      atomic_store(&failed, 1);
      return NULL;
    }
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: durable_floor DIRECTORY COUNT SIZE [THREADS]\n");
    return 2;
  }
  directory = argv[1];
  count = strtol(argv[2], NULL, 10);
  size = (size_t)strtoul(argv[3], NULL, 10);
  const long threads = argc == 5 ? strtol(argv[4], NULL, 10) : 1;
  if (count < 0 || threads < 1 || threads > 256) return 2;
  content = malloc(size > 0 ? size : 1);
  if (content == NULL) return 1;
  memset(content, 'x', size);

  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pthread_t running[256];
  for (long t = 0; t < threads; ++t) {
    pthread_create(&running[t], NULL, replace_files, NULL);
  }
  for (long t = 0; t < threads; ++t) pthread_join(running[t], NULL);
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%.6f\n", (double)(end.tv_sec - start.tv_sec) +
                       (double)(end.tv_nsec - start.tv_nsec) / 1e9);

  for (long i = 0; i < count; ++i) {
    char temporary[4096], name[4096];
    name_of(i, temporary, name, sizeof temporary);
    unlink(name);
  }
  free(content);
  return atomic_load(&failed) ? 1 : 0;
}
