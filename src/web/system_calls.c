/* The few system calls that the os layer and mirvo-cli's code use and Emscripten's C library
   lacks, in the terms it has: randomness from getentropy (the browser's crypto source), and
   one processor, since the page and the module run on one thread. */
#define _GNU_SOURCE
#include <errno.h>
#include <sched.h>
#include <stddef.h>
#include <sys/types.h>
#include <unistd.h>

ssize_t getrandom(void* buffer, size_t length, unsigned flags) {
    (void)flags;
    /* getentropy gives at most 256 bytes a call. */
    const size_t part = length < 256 ? length : 256;
    if (getentropy(buffer, part) != 0) return -1;
    return (ssize_t)part;
}

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
    (void)pid;
    (void)size;
    (void)set;
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(size_t size, const cpu_set_t* set) {
    (void)size;
    (void)set;
    return 1;
}
