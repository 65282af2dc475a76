/*
 * Answers each switch from a function-local static, which C++ initialises once even when several
 * threads make the first call, so later calls never go back to the store.
 */
#include "player/CRT.h"

#include "platform/core/UserDefaults.h"

namespace CRT {

bool layout() {
    // standard() hands out the installed store, so the first call has to come after that
    // installation.
    static const bool value = UserDefaults::standard().get(DefaultsKeys::crtLayout);
    return value;
}

bool video() {
    static const bool value = UserDefaults::standard().get(DefaultsKeys::crtVideo);
    return value;
}

bool sdVideo() {
    static const bool value = UserDefaults::standard().get(DefaultsKeys::crtSDVideo);
    return value;
}

bool interlaceSafe() {
    static const bool value = UserDefaults::standard().get(DefaultsKeys::crtInterlaceSafe);
    return value;
}

const QList<std::pair<QString, QString>>& sdVideoOptions() {
    static const QList<std::pair<QString, QString>> options{
        {QStringLiteral("target-trc"), QStringLiteral("gamma2.2")},
        {QStringLiteral("target-prim"), QStringLiteral("bt.601-525")},
        {QStringLiteral("video-output-levels"), QStringLiteral("limited")},
    };
    return options;
}

} // namespace CRT
