// vantile-relaunch PID EXECUTABLE
//
// Waits until the process PID has ended (looking every 0.2 s), waits 0.6 s more, then up to six
// times starts EXECUTABLE with no arguments, waits 1.5 s and ends as soon as the process it
// started is still running. No shell is involved: the path is passed to the system as it is.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void pause(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool stillThere(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// The started process, or -1.
pid_t start(const char* executable) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        char* const arguments[] = {const_cast<char*>(executable), nullptr};
        execv(executable, arguments);
        _exit(127);
    }
    return child;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    char* end = nullptr;
    errno = 0;
    const long long pid = std::strtoll(argv[1], &end, 10);
    if (errno != 0 || end == argv[1] || *end != '\0' || pid <= 0 || pid != pid_t(pid)) return 64;
    const char* executable = argv[2];

    while (stillThere(pid_t(pid)))
        pause(200);
    pause(600);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const pid_t child = start(executable);
        pause(1500);
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) return 0;
    }
    return 1;
}
