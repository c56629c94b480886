/* mapwait NAME PROGRAM [ARGS...]: starts PROGRAM, waits until a top-level
 * window titled NAME is mapped on $DISPLAY, lets it settle for 300 ms, and
 * prints "<milliseconds to map> <resident kB> <CPU milliseconds to map>"
 * before ending the program. The CPU time is the program's own, all its
 * threads together (not the helpers it starts; -1 where it cannot be read);
 * it moves less with the machine's load. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int titled(Display* d, Window w, const char* name) {
  char* title = NULL;
  int match = 0;
  if (XFetchName(d, w, &title) && title) {
    match = strcmp(title, name) == 0;
    XFree(title);
  }
  return match;
}

static long rss_kb(pid_t pid) {
  char path[64], line[256];
  long kb = -1;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "VmRSS:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  }
  fclose(f);
  return kb;
}

// Time on a CPU of the whole program to now, threads that have ended
// included, from the kernel's nanosecond count; -1 when it cannot be read.
static double cpu_ms(pid_t pid) {
  clockid_t clock;
  struct timespec t;
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: mapwait NAME PROGRAM [ARGS...]\n");
    return 64;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) return 2;
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  double mapped = -1, cpu = -1;
  while (mapped < 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify && titled(d, e.xmap.window, argv[1])) {
      mapped = now_ms() - start;
      cpu = cpu_ms(pid);
    }
    if (e.type == PropertyNotify) continue;
  }
  usleep(300000);
  const long kb = rss_kb(pid);
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
  printf("%.2f %ld %.2f\n", mapped, kb, cpu);
  return 0;
}
