/* Shared by the C peer drivers of bench/compare: reading the file, the
 * sampling loop and the key=value line, the same as vokra_run prints. */
#ifndef VOKRA_PEER_TIMING_H
#define VOKRA_PEER_TIMING_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static inline double peer_now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static inline long peer_peak_rss_kb(void) {
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    if (f == NULL) return -1;
    while (fgets(line, sizeof line, f) != NULL)
        if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
    fclose(f);
    return kb;
}

/* The whole file plus a NUL; exits on failure. */
static inline char *peer_read_file(const char *path, size_t *length) {
    FILE *f = fopen(path, "rb");
    char *buf;
    long n;
    if (f == NULL || fseek(f, 0, SEEK_END) != 0 || (n = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0) {
        perror(path);
        exit(1);
    }
    buf = malloc((size_t)n + 1);
    if (buf == NULL || fread(buf, 1, (size_t)n, f) != (size_t)n) {
        perror(path);
        exit(1);
    }
    fclose(f);
    buf[n] = '\0';
    *length = (size_t)n;
    return buf;
}

static inline int peer_cmp(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

/* Runs `parse` (which returns the entry count) as vokra_run does: each of
 * `runs` samples repeats it until `min_time` has passed by the clock. */
static inline void peer_measure(long (*parse)(void *), void *ctx, size_t bytes, int runs, double min_time) {
    double samples[64];
    long items, reps = 1;
    int r, m;
    double t0 = peer_now(), first, median;
    if (runs < 1) runs = 1;
    if (runs > 64) runs = 64;
    items = parse(ctx);
    first = peer_now() - t0;
    samples[0] = first;
    m = 1;
    if (runs > 1 || first < min_time) {
        reps = -1;
        for (r = 0; r < runs; ++r) {
            long k = 0;
            double s0 = peer_now(), elapsed;
            do {
                items = parse(ctx);
                ++k;
            } while ((elapsed = peer_now() - s0) < min_time);
            samples[r] = elapsed / (double)k;
            if (reps < 0 || k < reps) reps = k;
        }
        m = runs;
    }
    qsort(samples, (size_t)m, sizeof samples[0], peer_cmp);
    median = m % 2 ? samples[m / 2] : (samples[m / 2 - 1] + samples[m / 2]) / 2;
    printf("bytes=%zu items=%ld median_s=%.9f min_s=%.9f reps=%ld runs=%d rss_kb=%ld\n", bytes, items, median,
           samples[0], reps, runs, peer_peak_rss_kb());
}

/* FILE [--runs N] [--min-time S] */
static inline int peer_args(int argc, char **argv, int *runs, double *min_time) {
    int i;
    *runs = 1;
    *min_time = 0.05;
    if (argc < 2) return 0;
    for (i = 2; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--runs") == 0) *runs = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--min-time") == 0) *min_time = atof(argv[i + 1]);
        else return 0;
    }
    return i == argc;
}

#endif
