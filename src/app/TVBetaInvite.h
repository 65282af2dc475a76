#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The TV beta invitation's two answers: joining opens the beta's invitation link with the
// desktop's default handler (whether that works is not checked) and records the answer; "later"
// only records it. The answer is the user default "offeredTVBeta" = true, which the sheet itself
// never reads.
class TVBetaInvite : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl link READ link CONSTANT)
public:
    using Opener = std::function<bool(const QUrl&)>;

    explicit TVBetaInvite(QObject* parent = nullptr);

    // The deployment's TV beta link.
    QUrl link() const;

    Q_INVOKABLE void join();
    Q_INVOKABLE void later();

    // For tests: what opens the link (default: QDesktopServices::openUrl).
    static void setOpenerForTesting(Opener opener);
};
