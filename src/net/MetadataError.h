#pragma once

#include <QString>

#include <stdexcept>

// Failures of the metadata catalogues, with the fixed English texts users see. Also raised for
// bad HTTP statuses by the shared JSON fetch, so other areas that use it see it too.
class MetadataError : public std::runtime_error {
public:
    enum class Case { notSupported, badResponse, missingKey, noResults };

    static MetadataError notSupported(const QString& text) {
        return MetadataError(Case::notSupported, text, 0);
    }
    static MetadataError badResponse(int status) { return MetadataError(Case::badResponse, {}, status); }
    static MetadataError missingKey() { return MetadataError(Case::missingKey, {}, 0); }
    static MetadataError noResults() { return MetadataError(Case::noResults, {}, 0); }

    Case kind() const { return m_case; }
    // The HTTP status of badResponse; 0 otherwise.
    int status() const { return m_status; }
    // The text shown to the user; what() is the same in UTF-8.
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    MetadataError(Case c, const QString& text, int status)
        : std::runtime_error(describe(c, text, status).toStdString()), m_case(c), m_status(status) {}
    static QString describe(Case c, const QString& text, int status) {
        switch (c) {
        case Case::notSupported:
            return text;
        case Case::badResponse:
            return QStringLiteral("The metadata service returned HTTP ") + QString::number(status) +
                   QLatin1Char('.');
        case Case::missingKey:
            return QStringLiteral("Add your TMDB API key in Settings, or switch to a keyless source.");
        case Case::noResults:
            return QStringLiteral("No match found.");
        }
        return {};
    }

    Case m_case;
    int m_status;
};
