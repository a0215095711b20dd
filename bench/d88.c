/* d88 OUT RAW...: one D88 file OUT holding each RAW in turn as a disk of
 * its own, one after another as D88 files of several disks are laid out.
 * Each RAW is a plain dump of a 2HD floppy: 1024-byte sectors, 8 a track,
 * 2 heads, so 1232 sectors make 77 cylinders. Each disk has a 0x2B0-byte
 * header (its name DISKnnn at 0x00, media 0x20 (2HD) at 0x1B, its size at
 * 0x1C, the 164 track offsets from 0x20), then each track's sectors in R
 * order, each behind a 16-byte sector header (C, H, R, N, the u16 count of
 * the track's sectors at 4, the u16 data length at 0x0E). Written apart
 * from brv's own code, so that the bench does not measure brv against a
 * file it made itself. Exit status 0, or 1 with a message. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kHeader = 0x2B0, kTracks = 164, kSector = 1024, kPerTrack = 8, kSectorHeader = 16 };

static void put_le16(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

static void put_le32(unsigned char *p, uint32_t v) {
  put_le16(p, v & 0xFFFF);
  put_le16(p + 2, v >> 16);
}

static int fail(const char *what, const char *path) {
  fprintf(stderr, "d88: %s %s\n", what, path);
  return 1;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: d88 OUT RAW...\n");
    return 2;
  }
  FILE *out = fopen(argv[1], "wb");
  if (out == NULL) return fail("cannot write", argv[1]);
  static unsigned char raw[kTracks * kPerTrack * kSector];
  for (int k = 2; k < argc; ++k) {
    FILE *in = fopen(argv[k], "rb");
    if (in == NULL) return fail("cannot read", argv[k]);
    const size_t size = fread(raw, 1, sizeof raw, in);
    fclose(in);
    const size_t tracks = size / (kPerTrack * kSector);
    if (tracks == 0 || size % (kPerTrack * kSector) != 0) return fail("not whole tracks:", argv[k]);
    const size_t track_bytes = kPerTrack * (kSectorHeader + kSector);
    unsigned char header[kHeader];
    memset(header, 0, sizeof header);
    snprintf((char *)header, 17, "DISK%03d", k - 1);
    header[0x1B] = 0x20;
    put_le32(header + 0x1C, (uint32_t)(kHeader + tracks * track_bytes));
    for (size_t t = 0; t < tracks; ++t) put_le32(header + 0x20 + 4 * t, (uint32_t)(kHeader + t * track_bytes));
    fwrite(header, 1, sizeof header, out);
    for (size_t t = 0; t < tracks; ++t) {
      for (int s = 0; s < kPerTrack; ++s) {
        unsigned char h[kSectorHeader];
        memset(h, 0, sizeof h);
        h[0] = (unsigned char)(t / 2);
        h[1] = (unsigned char)(t % 2);
        h[2] = (unsigned char)(s + 1);
        h[3] = 3; /* 128 << 3 = 1024 */
        put_le16(h + 4, kPerTrack);
        put_le16(h + 0x0E, kSector);
        fwrite(h, 1, sizeof h, out);
        fwrite(raw + (t * kPerTrack + (size_t)s) * kSector, 1, kSector, out);
      }
    }
  }
  if (fclose(out) != 0) return fail("cannot write", argv[1]);
  return 0;
}
