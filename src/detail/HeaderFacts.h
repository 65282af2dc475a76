#pragma once

#include "detail/EntryFacts.h"

#include <QList>
#include <QUrl>

// What the top of a title's page shows: the backdrop with its framing, the poster, and whether
// the light-on-dark variant is on; and the poster's two calls into the store.
class HeaderFacts : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasBackdrop READ hasBackdrop NOTIFY changed)
    Q_PROPERTY(bool modern READ modern NOTIFY changed)
    Q_PROPERTY(QUrl backdropURL READ backdropURL NOTIFY changed)
    Q_PROPERTY(double focal READ focal NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)
    Q_PROPERTY(QUrl posterURL READ posterURL NOTIFY changed)
    Q_PROPERTY(bool hasCustomPoster READ hasCustomPoster NOTIFY changed)
public:
    struct Framing {
        double focal = 0.5;
        double zoom = 1;
    };

    // `store` null: the application's store.
    explicit HeaderFacts(LibraryStore* store = nullptr, QObject* parent = nullptr);

    // The framing of a stored list: the focal point first (0.5 without one), the zoom second,
    // never below 1 (1 without one). An absent list reads like an empty one.
    static Framing framing(const QList<double>& stored);
    // The light-on-dark variant: the style named exactly "modern", over a backdrop.
    static bool isModern(const QString& style, bool hasBackdrop);

    bool hasBackdrop() const { return m_hasBackdrop; }
    bool modern() const { return m_modern; }
    QUrl backdropURL() const { return m_backdropURL; }
    double focal() const { return m_framing.focal; }
    double zoom() const { return m_framing.zoom; }
    QUrl posterURL() const { return m_posterURL; }
    bool hasCustomPoster() const { return m_hasCustomPoster; }

    // The open panel for a poster file; the store keeps and saves the choice.
    Q_INVOKABLE void choosePosterFile();
    // Back to the title's own poster; the store saves the remaining choices.
    Q_INVOKABLE void resetPoster();

protected:
    void update() override;

private:
    bool m_hasBackdrop = false;
    bool m_modern = false;
    QUrl m_backdropURL;
    Framing m_framing;
    QUrl m_posterURL;
    bool m_hasCustomPoster = false;
};
