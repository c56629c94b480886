/* spawn_time RUNS A... --vs B...: runs the two commands alternately RUNS
 * times each (output to /dev/null) and prints the median wall time from
 * start to exit of each, in microseconds, and their ratio. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double RunOnce(char** argv) {
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "spawn_time: %s failed\n", argv[0]);
    exit(1);
  }
  return (b.tv_sec - a.tv_sec) * 1e6 + (b.tv_nsec - a.tv_nsec) / 1e3;
}

static int Compare(const void* x, const void* y) {
  double a = *(const double*)x, b = *(const double*)y;
  return (a > b) - (a < b);
}

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  int runs = atoi(argv[1]);
  char** first = argv + 2;
  char** second = NULL;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--vs") == 0) {
      argv[i] = NULL;
      second = argv + i + 1;
    }
  }
  if (!second || runs < 1) return 2;
  double* ta = calloc(runs, sizeof *ta);
  double* tb = calloc(runs, sizeof *tb);
  RunOnce(first);  /* warm-up, not counted */
  RunOnce(second);
  for (int i = 0; i < runs; ++i) {
    ta[i] = RunOnce(first);
    tb[i] = RunOnce(second);
  }
  qsort(ta, runs, sizeof *ta, Compare);
  qsort(tb, runs, sizeof *tb, Compare);
  double ma = ta[runs / 2], mb = tb[runs / 2];
  printf("%.0f %.0f %.3f\n", ma, mb, ma / mb);
  return 0;
}
