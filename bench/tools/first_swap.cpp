// Preloaded into a program the start-up benchmark launches: reports the moment of the program's
// first buffer swap (its first frame on screen) as "<pid> <monotonic ns>\n" on the descriptor
// VANTILE_BENCH_SWAP_FD names. The programs it starts inherit neither the library nor the
// descriptor.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

int reportFd = -1;
std::atomic<bool> reported{false};

__attribute__((constructor)) void takeDescriptor() {
    const char* fd = getenv("VANTILE_BENCH_SWAP_FD");
    if (fd) {
        reportFd = atoi(fd);
        fcntl(reportFd, F_SETFD, FD_CLOEXEC);
    }
    unsetenv("VANTILE_BENCH_SWAP_FD");
    unsetenv("LD_PRELOAD");
}

void report() {
    if (reportFd < 0 || reported.exchange(true)) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%d %lld\n", int(getpid()),
                                (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (write(reportFd, line, size_t(n)) != n) reportFd = -1;
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto real = next<void (*)(void*, unsigned long)>("glXSwapBuffers");
    if (real) real(display, drawable);
    report();
}

__attribute__((visibility("default"))) unsigned int eglSwapBuffers(void* display, void* surface) {
    static const auto real = next<unsigned int (*)(void*, void*)>("eglSwapBuffers");
    const unsigned int done = real ? real(display, surface) : 0;
    report();
    return done;
}
}
