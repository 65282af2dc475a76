/*
 * Rates catalogue hits against a query by title and year and picks the highest rated. For each
 * candidate best calls score, which compares normalised titles and falls back on similarity when
 * neither contains the other. An empty title on either side scores 0.0.
 */
#include "metadata/MetadataMatcher.h"

#include "library/FilenameParser.h"
#include "metadata/CatalogueSupport.h"

#include <QSet>

#include <cstdlib>

double MetadataMatcher::similarity(const QString& a, const QString& b) {
    const auto words = [](const QString& key) {
        const QStringList list = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QSet<QString>(list.begin(), list.end());
    };
    const QSet<QString> left = words(a);
    const QSet<QString> right = words(b);
    if (left.isEmpty() || right.isEmpty()) return 0.0;
    qsizetype shared = 0;
    for (const QString& word : left)
        if (right.contains(word)) ++shared;
    // Dividing by the larger set makes extra words on either side cost: "star wars new hope"
    // against "wars star" shares 2 of 4 words, 0.5.
    return double(shared) / double(std::max(left.size(), right.size()));
}

double MetadataMatcher::score(const MetadataCandidate& candidate, const MetadataQuery& query) {
    const QString a = FilenameParser::normalizeKey(candidate.title);
    const QString b = FilenameParser::normalizeKey(query.title);
    if (a.isEmpty() || b.isEmpty()) return 0.0;

    double s;
    // Strictest test first, since equal keys would also pass the prefix test, and a prefix also
    // passes contains.
    if (a == b)
        s = 1.0;
    else if (a.startsWith(b) || b.startsWith(a))
        s = 0.86;
    else if (a.contains(b) || b.contains(a))
        s = 0.74;
    else
        s = similarity(a, b);

    // A prefix match three years off falls to 0.86 - 0.28 = 0.58, below matchThreshold, while
    // equal titles keep 0.72. A gap of two years changes nothing.
    if (query.year && candidate.year) {
        if (const auto year = catalogue::leadingYear(candidate.year)) {
            const qint64 d = std::llabs(*year - *query.year);
            if (d == 0)
                s += 0.12;
            else if (d == 1)
                s += 0.03;
            else if (d >= 3)
                s -= 0.28;
        }
    }
    if (s <= 0) return 0.0;
    if (s > 1) return 1.0;
    return s;
}

std::optional<std::pair<MetadataCandidate, double>>
MetadataMatcher::best(const QList<MetadataCandidate>& candidates, const MetadataQuery& query) {
    if (candidates.isEmpty()) return std::nullopt;
    qsizetype kept = 0;
    double keptScore = score(candidates.front(), query);
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        const double s = score(candidates[i], query);
        // Strictly greater, so on a tie the earlier hit stays.
        if (s > keptScore) {
            kept = i;
            keptScore = s;
        }
    }
    return std::pair{candidates[kept], keptScore};
}
