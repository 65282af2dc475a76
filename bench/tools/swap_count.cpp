// Preloaded into a program a drawing benchmark runs: counts the program's buffer swaps (the
// frames it put on screen) in the first eight bytes of the file VANTILE_BENCH_SWAP_FILE names,
// which the benchmark reads while the program runs. The programs it starts inherit neither the
// library nor the file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t>* counter = nullptr;

__attribute__((constructor)) void mapCounter() {
    const char* path = getenv("VANTILE_BENCH_SWAP_FILE");
    if (path) {
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            void* shared = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (shared != MAP_FAILED) counter = static_cast<std::atomic<std::uint64_t>*>(shared);
            close(fd);
        }
    }
    unsetenv("VANTILE_BENCH_SWAP_FILE");
    unsetenv("LD_PRELOAD");
}

void count() {
    if (counter) counter->fetch_add(1, std::memory_order_relaxed);
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto real = next<void (*)(void*, unsigned long)>("glXSwapBuffers");
    if (real) real(display, drawable);
    count();
}

__attribute__((visibility("default"))) unsigned int eglSwapBuffers(void* display, void* surface) {
    static const auto real = next<unsigned int (*)(void*, void*)>("eglSwapBuffers");
    const unsigned int done = real ? real(display, surface) : 0;
    count();
    return done;
}
}
