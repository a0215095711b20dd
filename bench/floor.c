/* The floor of an extraction: the tree a manifest describes, made with
 * only the calls it needs, its bytes copied from the image.
 *
 *   floor [-r|-x|-t|-u] DEST IMAGE MANIFEST [IMAGE MANIFEST ...]
 *
 * A manifest, one entry a line, paths relative to DEST, in the order of a
 * walk with each directory's children after it:
 *   R OFF:LEN..                  reads of the image: the FAT, a directory
 *   D PATH                       mkdir
 *   F PATH MTIME SIZE OFF:LEN..  a file: its runs of bytes in the image
 *   T PATH MTIME                 a directory's time, after its children
 * A new file costs openat, one copy_file_range a run (pread + pwrite
 * where the kernel refuses), futimens and close; a directory mkdirat and
 * utimensat by path. With -r every file replaces one already there the
 * way a whole-or-absent writer must: a temporary file beside it, renamed
 * over it once written and timed. With -x the temporary is exchanged with
 * the old file (renameat2 RENAME_EXCHANGE) and the old file, now under the
 * temporary's name, unlinked: whole-or-absent too, without the rename over
 * a file after which ext4 starts writing the new file back. With -t the
 * old file is opened with O_TRUNC and rewritten in place, which is not
 * whole-or-absent and is shown for reference only. With -u a new file is
 * made without a name (O_TMPFILE in its directory) and linked under its
 * name once written and timed (linkat AT_EMPTY_PATH): the least a new file
 * costs when a killed writer must leave nothing under the name. Exit
 * status 0, or 1 with a message. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum mode { NEW, REPLACE, EXCHANGE, TRUNCATE, UNNAMED };

static int fail(const char *what, const char *path) {
  fprintf(stderr, "floor: %s %s: %s\n", what, path, strerror(errno));
  return 1;
}

static char *slurp(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  char *text = malloc((size_t)st.st_size + 1);
  size_t got = 0;
  while (text && got < (size_t)st.st_size) {
    ssize_t n = read(fd, text + got, (size_t)st.st_size - got);
    if (n <= 0) {
      free(text);
      text = NULL;
      break;
    }
    got += (size_t)n;
  }
  close(fd);
  if (text) text[got] = '\0';
  *size = got;
  return text;
}

static int copy_run(int image, off_t off, int out, off_t at, size_t len) {
  static char buffer[1 << 16];
  while (len > 0) {
    ssize_t n = copy_file_range(image, &off, out, &at, len, 0);
    if (n > 0) {
      len -= (size_t)n;
      continue;
    }
    if (n == 0) {
      errno = EIO;
      return -1;
    }
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    while (len > 0) {
      size_t step = len < sizeof buffer ? len : sizeof buffer;
      ssize_t r = pread(image, buffer, step, off);
      if (r <= 0 || pwrite(out, buffer, (size_t)r, at) != r) return -1;
      off += r;
      at += r;
      len -= (size_t)r;
    }
  }
  return 0;
}

/* Reads " OFF:LEN..." of the image, as a reader of its FAT and its
 * directories must. */
static int read_runs(int image, char *runs) {
  static char buffer[1 << 16];
  char *end = runs;
  while (*end == ' ') {
    off_t off = strtoll(end + 1, &end, 10);
    size_t len = (size_t)strtoull(end + 1, &end, 10);
    while (len > 0) {
      size_t step = len < sizeof buffer ? len : sizeof buffer;
      ssize_t r = pread(image, buffer, step, off);
      if (r <= 0) return -1;
      off += r;
      len -= (size_t)r;
    }
  }
  return 0;
}

/* The temporary name beside PATH: same directory, another name. */
static void temporary_beside(const char *path, char *tmp, size_t size) {
  const char *slash = strrchr(path, '/');
  int dir = slash ? (int)(slash - path) + 1 : 0;
  snprintf(tmp, size, "%.*s.floor-%d.tmp", dir, path, (int)getpid());
}

static int extract(int dest, const char *image_path, char *manifest, enum mode mode) {
  int image = open(image_path, O_RDONLY | O_CLOEXEC);
  if (image < 0) return fail("open", image_path);
  int status = 0;
  char tmp[4096];
  for (char *line = strtok(manifest, "\n"); line && status == 0; line = strtok(NULL, "\n")) {
    char kind = line[0];
    if (kind == 'R') {
      if (read_runs(image, line + 1) != 0) status = fail("read", image_path);
      continue;
    }
    char *path = line + 2;
    char *rest = strchr(path, ' ');
    if (rest) *rest++ = '\0';
    if (kind == 'D') {
      if (mkdirat(dest, path, 0777) != 0 && !(mode != NEW && errno == EEXIST)) status = fail("mkdir", path);
      continue;
    }
    char *end;
    struct timespec times[2] = {{strtoll(rest, &end, 10), 0}, {0, 0}};
    times[1] = times[0];
    if (kind == 'T') {
      if (utimensat(dest, path, times, AT_SYMLINK_NOFOLLOW) != 0) status = fail("time", path);
      continue;
    }
    strtoll(end, &end, 10); /* the size: the runs add up to it */
    const char *name = path;
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (mode == REPLACE || mode == EXCHANGE) {
      temporary_beside(path, tmp, sizeof tmp);
      name = tmp;
    } else if (mode == TRUNCATE) {
      flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    }
    char parent[4096];
    if (mode == UNNAMED) {
      const char *slash = strrchr(path, '/');
      snprintf(parent, sizeof parent, "%.*s", slash ? (int)(slash - path) : 1, slash ? path : ".");
      name = parent;
      flags = O_WRONLY | O_TMPFILE | O_CLOEXEC;
    }
    int out = openat(dest, name, flags, 0666);
    if (out < 0) {
      status = fail("open", name);
      break;
    }
    off_t at = 0;
    while (status == 0 && *end == ' ') {
      off_t off = strtoll(end + 1, &end, 10);
      size_t len = (size_t)strtoull(end + 1, &end, 10);
      if (copy_run(image, off, out, at, len) != 0) status = fail("copy", path);
      at += (off_t)len;
    }
    if (status == 0 && futimens(out, times) != 0) status = fail("time", path);
    if (status == 0 && mode == UNNAMED && linkat(out, "", dest, path, AT_EMPTY_PATH) != 0) status = fail("link", path);
    if (close(out) != 0 && status == 0) status = fail("close", path);
    if (status == 0 && mode == REPLACE && renameat(dest, tmp, dest, path) != 0) status = fail("rename", path);
    if (status == 0 && mode == EXCHANGE &&
        (renameat2(dest, tmp, dest, path, RENAME_EXCHANGE) != 0 || unlinkat(dest, tmp, 0) != 0))
      status = fail("exchange", path);
  }
  close(image);
  return status;
}

int main(int argc, char **argv) {
  enum mode mode = NEW;
  int arg = 1;
  if (arg < argc && strcmp(argv[arg], "-r") == 0)
    mode = REPLACE, arg++;
  else if (arg < argc && strcmp(argv[arg], "-x") == 0)
    mode = EXCHANGE, arg++;
  else if (arg < argc && strcmp(argv[arg], "-t") == 0)
    mode = TRUNCATE, arg++;
  else if (arg < argc && strcmp(argv[arg], "-u") == 0)
    mode = UNNAMED, arg++;
  if (argc - arg < 3 || (argc - arg) % 2 != 1) {
    fprintf(stderr, "usage: floor [-r|-x|-t|-u] DEST IMAGE MANIFEST [IMAGE MANIFEST ...]\n");
    return 2;
  }
  const char *dest_path = argv[arg++];
  if (mkdir(dest_path, 0777) != 0 && errno != EEXIST) return fail("mkdir", dest_path);
  int dest = open(dest_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dest < 0) return fail("open", dest_path);
  for (; arg < argc; arg += 2) {
    size_t size;
    char *manifest = slurp(argv[arg + 1], &size);
    if (!manifest) return fail("read", argv[arg + 1]);
    int status = extract(dest, argv[arg], manifest, mode);
    free(manifest);
    if (status != 0) return status;
  }
  return 0;
}
