#pragma once

#include "browse/CandidateModel.h"
#include "metadata/MetadataProvider.h"
#include "models/Library.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LibraryStore;

// The hits of one catalogue search as rows.
class MatchCandidateModel : public CandidateModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MatchPicker makes it")

public:
    using CandidateModel::CandidateModel;
    void apply(const QList<MetadataCandidate>& candidates) { applyRows(candidates); }
};

// The state of the match picker of one title: the search term and type, the hits of the last
// search, and the hit being applied. open() takes a copy of the title named by entryID and runs
// the first search; the sheet calls close() as it goes.
//
// Searches and applies run as tasks of their own and may end after the sheet closed or went:
// only the newest search writes the hits, `loading` and `error`, an earlier one ends without
// effect, and nothing lands once the sheet is closed or destroyed. While a hit is applied a tap
// on another starts nothing.
class MatchPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString entryID READ entryID WRITE setEntryID NOTIFY entryIDChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(QString parsedTitle READ parsedTitle NOTIFY stateChanged)
    Q_PROPERTY(QString intro READ intro NOTIFY stateChanged)
    Q_PROPERTY(QString term READ term WRITE setTerm NOTIFY termChanged)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(MatchCandidateModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString applying READ applying NOTIFY stateChanged)
    Q_PROPERTY(bool isApplying READ isApplying NOTIFY stateChanged)
    Q_PROPERTY(QString applyFailure READ applyFailure NOTIFY stateChanged)
    Q_PROPERTY(Shows shows READ shows NOTIFY stateChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY sourceChanged)

public:
    enum Kind { Movie, Show };
    Q_ENUM(Kind)
    // What the result list shows: the first that applies of a search running, a message, no
    // hits, the hits.
    enum Shows { Spinner, Message, Empty, Rows };
    Q_ENUM(Shows)

    // `store` null: the application's store.
    explicit MatchPicker(LibraryStore* store = nullptr, QObject* parent = nullptr);
    ~MatchPicker() override;

    QString entryID() const { return m_entryID; }
    void setEntryID(const QString& id);

    bool active() const { return m_entry.has_value(); }
    const std::optional<MediaEntry>& entry() const { return m_entry; }
    QString parsedTitle() const { return m_entry ? m_entry->parsedTitle : QString(); }
    QString intro() const { return m_entry ? introFor(*m_entry) : QString(); }

    QString term() const { return m_term; }
    void setTerm(const QString& term);
    Kind kind() const { return m_kind; }
    // Another type than the current one starts a search.
    void setKind(Kind kind);

    MatchCandidateModel* candidates() const { return m_model; }
    // The last search's hits, also while a newer search runs.
    const QList<MetadataCandidate>& hits() const { return m_hits; }
    int count() const { return m_model->rowCount(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    const std::optional<QString>& errorValue() const { return m_error; }
    QString applying() const { return m_applying.value_or(QString()); }
    const std::optional<QString>& applyingValue() const { return m_applying; }
    bool isApplying() const { return m_applying.has_value(); }
    QString applyFailure() const { return m_applyFailure; }
    Shows shows() const;
    QString sourceName() const;
    QString placeholder() const { return QStringLiteral("Search ") + sourceName(); }

    // Takes a copy of the title named by entryID (nothing happens when there is none): the term
    // starts as its parsed title, the type as its kind, no hits; then the first search starts.
    Q_INVOKABLE void open();
    // Ends the sheet's state: a search or apply still running afterwards writes nothing.
    Q_INVOKABLE void close();
    // One search of the current catalogue with the term and the type.
    Q_INVOKABLE void search();
    // Applies the hit of a row as the current type; false (and nothing starts) while another hit
    // is applied or when there is no such row.
    Q_INVOKABLE bool choose(int row);

    // The header's sentence about the name read from disk.
    static QString introFor(const MediaEntry& entry);
    // The line shown when the chosen hit could not be applied.
    static QString applyFailureText();
    static MediaKind mediaKind(Kind kind) { return kind == Show ? MediaKind::Show : MediaKind::Movie; }
    static Kind kindOf(MediaKind kind) { return kind == MediaKind::Show ? Show : Movie; }

Q_SIGNALS:
    void entryIDChanged();
    void termChanged();
    void kindChanged();
    void stateChanged();
    void sourceChanged();
    // The chosen hit was applied: the sheet closes.
    void applied();

private:
    static QCoro::Task<> runSearch(QPointer<MatchPicker> self, QPointer<LibraryStore> store, MediaEntry entry,
                                   QString term, MediaKind kind, quint64 generation);
    static QCoro::Task<> runApply(QPointer<MatchPicker> self, QPointer<LibraryStore> store,
                                  MetadataCandidate candidate, QString entryID, MediaKind kind,
                                  quint64 session);
    void land(const QList<MetadataCandidate>& found);

    QPointer<LibraryStore> m_store;
    MatchCandidateModel* m_model;
    QString m_entryID;
    std::optional<MediaEntry> m_entry;
    QString m_term;
    Kind m_kind = Movie;
    QList<MetadataCandidate> m_hits;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_applying;
    QString m_applyFailure;
    // Counts searches: only the newest one's answer lands. Raised by close() too.
    quint64 m_searchGeneration = 0;
    // Counts opens and closes: an apply's end lands only in the session it started in.
    quint64 m_session = 0;
};
