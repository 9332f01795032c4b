/* What other local users and a crash can catch of a seed given on the
 * command line of `orsolan-cli portfolio account create --seed HEX`.
 *
 *   exposure scan  PROGRAM RUNS   a plain scanner of /proc, on another
 *                                 thread, reads the command line of every
 *                                 process it finds while the runs go on one
 *                                 after another; prints how many runs it
 *                                 caught and in how many it saw the seed.
 *   exposure crash PROGRAM RUNS   each run gets SIGSEGV after a random delay
 *                                 of 0-4 ms, with no core size limit, in a
 *                                 folder of its own (core_pattern "core");
 *                                 prints how many left a core file and how
 *                                 many of those hold the seed.
 *
 * Built and run by bench/exposure.sh. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char kSeed[] = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
static const char* program;
static atomic_int stop;

enum { kMaxPids = 1 << 22 };
static unsigned char caught[kMaxPids];   /* 1: seen, 2: seen with the seed */
static atomic_int current = 0;           /* the pid of the run going on */

static void* scanner(void* unused) {
  (void)unused;
  char path[64], buffer[4096];
  while (!atomic_load(&stop)) {
    DIR* proc = opendir("/proc");
    if (proc == NULL) continue;
    for (struct dirent* e; (e = readdir(proc)) != NULL;) {
      const int pid = atoi(e->d_name);
      if (pid <= 0 || pid >= kMaxPids) continue;
      snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
      const int fd = open(path, O_RDONLY);
      if (fd < 0) continue;
      const ssize_t n = read(fd, buffer, sizeof buffer - 1);
      close(fd);
      if (n <= 0 || strcmp(buffer, program) != 0) continue;
      buffer[n] = '\0';
      if (caught[pid] == 0) caught[pid] = 1;
      if (memmem(buffer, (size_t)n, kSeed, 16) != NULL) caught[pid] = 2;
    }
    closedir(proc);
  }
  return NULL;
}

static pid_t spawn(char* const* argv, const char* folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (folder != NULL) posix_spawn_file_actions_addchdir_np(&actions, folder);
  pid_t pid = -1;
  char* envp[] = {NULL};
  if (posix_spawn(&pid, program, &actions, NULL, argv, envp) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

static int holdsSeed(const char* file) {
  FILE* f = fopen(file, "rb");
  if (f == NULL) return 0;
  static char data[64 << 20];
  const size_t n = fread(data, 1, sizeof data, f);
  fclose(f);
  return memmem(data, n, kSeed, 16) != NULL;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  program = argv[2];
  const int runs = atoi(argv[3]);
  char* words[] = {(char*)program, "portfolio", "account", "create", "--seed", (char*)kSeed, "--index", "0", NULL};
  if (strcmp(argv[1], "scan") == 0) {
    pthread_t thread;
    pthread_create(&thread, NULL, scanner, NULL);
    for (int i = 0; i < runs; ++i) {
      const pid_t pid = spawn(words, NULL);
      atomic_store(&current, pid);
      waitpid(pid, NULL, 0);
    }
    atomic_store(&stop, 1);
    pthread_join(thread, NULL);
    int seen = 0, seed = 0;
    for (int p = 0; p < kMaxPids; ++p) {
      seen += caught[p] != 0;
      seed += caught[p] == 2;
    }
    printf("scan: %d runs, %d caught by the scanner, the seed seen in %d\n", runs, seen, seed);
    return 0;
  }
  const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &unlimited);
  char folder[] = "/tmp/exposure-XXXXXX";
  if (mkdtemp(folder) == NULL) return 1;
  char core[128];
  snprintf(core, sizeof core, "%s/core", folder);
  srand(12381);
  int cores = 0, seed = 0;
  for (int i = 0; i < runs; ++i) {
    unlink(core);
    const long delay = (long)(rand() % 4001) * 1000; /* 0-4 ms in ns */
    const pid_t pid = spawn(words, folder);
    const struct timespec wait = {0, delay};
    nanosleep(&wait, NULL);
    kill(pid, SIGSEGV);
    int status = 0;
    waitpid(pid, &status, 0);
    if (access(core, F_OK) == 0) {
      ++cores;
      seed += holdsSeed(core);
    }
  }
  unlink(core);
  rmdir(folder);
  printf("crash: %d runs, %d core files, %d holding the seed\n", runs, cores, seed);
  return 0;
}
