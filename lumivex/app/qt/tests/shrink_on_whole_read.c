/* Preloaded into the program by a check: another program shortening one
 * file while this one reads it. The file named by LUMIVEX_SHRINK_FILE is
 * cut to nothing the first time the process maps it or reads it whole from
 * its start, just before the map or the read is made, as a rewrite at that
 * moment would. Every other call goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static int shrunk;

static void shrink_if_whole(int fd, size_t count, off_t offset) {
    const char* target = getenv("LUMIVEX_SHRINK_FILE");
    if (target == NULL || fd < 0 || offset != 0 || __atomic_load_n(&shrunk, __ATOMIC_ACQUIRE)) return;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    struct stat st;
    if (strcmp(path, target) != 0 || fstat(fd, &st) != 0 || st.st_size <= 0 || (off_t)count < st.st_size) return;
    if (__atomic_exchange_n(&shrunk, 1, __ATOMIC_ACQ_REL)) return;
    if (truncate(target, 0) == 0) fprintf(stderr, "shrink_on_whole_read: %s cut to 0 bytes\n", target);
}

typedef void* (*map_fn)(void*, size_t, int, int, int, off_t);
typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    static map_fn real;
    if (real == NULL) real = (map_fn)dlsym(RTLD_NEXT, "mmap");
    shrink_if_whole(fd, length, offset);
    return real(addr, length, prot, flags, fd, offset);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    static map_fn real;
    if (real == NULL) real = (map_fn)dlsym(RTLD_NEXT, "mmap64");
    shrink_if_whole(fd, length, offset);
    return real(addr, length, prot, flags, fd, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static pread_fn real;
    if (real == NULL) real = (pread_fn)dlsym(RTLD_NEXT, "pread");
    shrink_if_whole(fd, count, offset);
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static pread_fn real;
    if (real == NULL) real = (pread_fn)dlsym(RTLD_NEXT, "pread64");
    shrink_if_whole(fd, count, offset);
    return real(fd, buffer, count, offset);
}
