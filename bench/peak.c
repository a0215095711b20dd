/* peak COMMAND...: runs COMMAND, its output to /dev/null (input as given), and prints the
 * peak resident set of it (and its children) in KiB, from wait4. Stands in
 * for `/usr/bin/time -f %M` on a machine without the `time` package. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: peak COMMAND...\n");
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    perror("peak");
    return 1;
  }
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
