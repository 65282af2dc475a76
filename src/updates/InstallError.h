#pragma once

#include <QString>

#include <exception>

// Why an update could not be installed. `message()` is the text the user sees.
class InstallError : public std::exception {
public:
    enum class Kind { mountFailed, noApp, notOurs, cannotWrite };

    explicit InstallError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind kind() const { return m_kind; }
    // For mountFailed: the archive reader's message or the refused entry.
    const QString& detail() const { return m_detail; }

    QString message() const {
        switch (m_kind) {
        case Kind::mountFailed:
            return QStringLiteral("Couldn't open the update archive. ") + m_detail;
        case Kind::noApp:
            return QStringLiteral("The update archive doesn't contain Vantile.");
        case Kind::notOurs:
            return QStringLiteral(
                "The downloaded app isn't signed by Vantile's developer, so it wasn't installed.");
        case Kind::cannotWrite:
            return QStringLiteral("Vantile can't replace itself where it's installed.");
        }
        return {};
    }
    const char* what() const noexcept override { return "update install failed"; }

private:
    Kind m_kind;
    QString m_detail;
};
