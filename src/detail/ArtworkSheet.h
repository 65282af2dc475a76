#pragma once

#include "detail/EntryFacts.h"
#include "metadata/MetadataProvider.h"
#include "models/Cancellation.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

// The pictures one grid of the artwork sheet offers: each with its address text, the caption
// under it (posters only) and whether it is the one the title shows now (its ring).
class ArtworkOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artwork sheet makes its own")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { UrlRole = Qt::UserRole + 1, ImageRole, SourceRole, ChosenRole };

    struct Option {
        QString url;
        QString source;
        bool operator==(const Option&) const = default;
    };

    explicit ArtworkOptionModel(QObject* parent = nullptr);

    int count() const { return int(m_options.size()); }
    const QList<Option>& options() const { return m_options; }
    bool isChosen(int row) const { return m_chosen.value(row); }

    // The options, and the one chosen (none: -1). A change of the ring alone is a change of
    // that role only.
    void set(const QList<Option>& options, int chosen);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Option> m_options;
    QList<bool> m_chosen;
};

// The rules of a title's artwork sheet: the load when it is shown (the stored framing, then the
// catalogue's hits), the poster and backdrop choices with their rings, the two framing values the
// sliders move, and the sheet's calls into the store, which keeps and saves every choice.
class ArtworkSheetFacts : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(double focal READ focal NOTIFY framingChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY framingChanged)
    Q_PROPERTY(bool hasBackdrop READ hasBackdrop NOTIFY changed)
    Q_PROPERTY(QUrl backdropURL READ backdropURL NOTIFY changed)
    Q_PROPERTY(bool hasCustomBackdrop READ hasCustomBackdrop NOTIFY changed)
    Q_PROPERTY(bool hasCustomPoster READ hasCustomPoster NOTIFY changed)
    Q_PROPERTY(ArtworkOptionModel* posters READ posters CONSTANT)
    Q_PROPERTY(ArtworkOptionModel* backdrops READ backdrops CONSTANT)
public:
    using PosterOption = ArtworkOptionModel::Option;

    // The most backdrop pictures the grid offers.
    static constexpr int backdropLimit = 18;
    static constexpr double focalMinimum = 0, focalMaximum = 1;
    static constexpr double zoomMinimum = 1, zoomMaximum = 2.5;

    // `store` null: the application's store.
    explicit ArtworkSheetFacts(LibraryStore* store = nullptr, QObject* parent = nullptr);
    ~ArtworkSheetFacts() override;

    // The caption of a title's own poster: "IMDB Rating" when the last non-empty piece of its
    // metadata id (split at ":"; the whole id when there is none) begins "tt", else "Rating".
    static QString metaSourceLabel(const MediaEntry& entry);
    // The title's own poster first, then each hit's poster not offered yet, captioned with the
    // hit's source, else its title.
    static QList<PosterOption> posterChoices(const MediaEntry& entry, const QList<MetadataCandidate>& hits);

    bool loading() const { return m_loading; }
    double focal() const { return m_focal; }
    double zoom() const { return m_zoom; }
    bool hasBackdrop() const { return m_backdropURL.has_value(); }
    QUrl backdropURL() const { return m_backdropURL.value_or(QUrl()); }
    bool hasCustomBackdrop() const { return m_hasCustomBackdrop; }
    bool hasCustomPoster() const { return m_hasCustomPoster; }
    ArtworkOptionModel* posters() { return &m_posters; }
    ArtworkOptionModel* backdrops() { return &m_backdrops; }

    // The sheet came on screen: back to the starting state, then the load task. Ended: the
    // running load ends without effect.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

    // A slider moved: the framing goes to the store at once.
    Q_INVOKABLE void moveFocal(double focal);
    Q_INVOKABLE void moveZoom(double zoom);
    // Both values back to 0.5 and 1 and no stored framing for the title.
    Q_INVOKABLE void resetFraming();

    Q_INVOKABLE void chooseBackdrop(const QString& url);
    Q_INVOKABLE void chooseBackdropFile();
    Q_INVOKABLE void resetBackdrop();
    Q_INVOKABLE void choosePoster(const QString& url);
    Q_INVOKABLE void choosePosterFile();
    Q_INVOKABLE void resetPoster();

Q_SIGNALS:
    void loadingChanged();
    void framingChanged();

protected:
    void update() override;

private:
    friend struct ArtworkSheetLoad;
    void finishLoad(const QString& entryID, QList<MetadataCandidate> hits);
    void setFraming(double focal, double zoom);
    void storeFraming();

    bool m_loading = true;
    double m_focal = 0.5;
    double m_zoom = 1;
    QList<MetadataCandidate> m_hits;
    // The title the hits were found for: another title shown meanwhile offers none of them.
    QString m_hitsFor;
    std::optional<QUrl> m_backdropURL;
    bool m_hasCustomBackdrop = false;
    bool m_hasCustomPoster = false;
    ArtworkOptionModel m_posters;
    ArtworkOptionModel m_backdrops;
    CancelToken m_load;
};
