/*
 * Defines the fixed table of settings sections and exposes it as a list model. Row numbers are
 * positions in that table and do not move when the library source changes; a section that does not
 * apply merely reports its shown role as false. The model caches the source, and when the store
 * announces a new one it updates the cache first and then signals the rows whose visibility
 * flipped.
 */
#include "settings/SettingsSections.h"

#include "store/LibraryStore.h"

// Built once and shared by the model and the id list, so both agree on the order. The last field
// limits a section to one source. The first entry has no title or description because that section
// draws its own heading.
const QList<SettingsSections::Section>& SettingsSections::all() {
    static const QList<Section> sections{
        {QStringLiteral("ticket"), {}, {}, std::nullopt},
        {QStringLiteral("appearance"), QStringLiteral("Appearance"),
         QStringLiteral("Light, dark, or whatever the system is using."), std::nullopt},
        {QStringLiteral("librarySource"), QStringLiteral("Library source"),
         QStringLiteral("Local files on this computer, or a Plex server."), std::nullopt},
        {QStringLiteral("folders"), QStringLiteral("Library folders"),
         QStringLiteral("Read-only. Nothing here is renamed, moved or deleted."), LibrarySource::Local},
        {QStringLiteral("sources"), QStringLiteral("Metadata source"),
         QStringLiteral("Where posters, ratings and episode lists come from."), LibrarySource::Local},
        {QStringLiteral("offline"), QStringLiteral("Offline"),
         QStringLiteral("Watch from a drive when the server is away."), LibrarySource::Plex},
        {QStringLiteral("playback"), QStringLiteral("Playback"),
         QStringLiteral("How titles open, and how your place is kept."), std::nullopt},
        {QStringLiteral("updates"), QStringLiteral("Updates"),
         QStringLiteral("How new versions reach this computer."), std::nullopt},
        {QStringLiteral("commandLine"), QStringLiteral("Command line"),
         QStringLiteral("The library from the terminal."), std::nullopt},
        {QStringLiteral("storage"), QStringLiteral("Artwork cache"),
         QStringLiteral("Posters and stills kept on disk so relaunches are instant."), std::nullopt},
        {QStringLiteral("about"), QStringLiteral("About"),
         QStringLiteral("Open-source software, licences and notices."), std::nullopt},
        {QStringLiteral("advanced"), QStringLiteral("Advanced"),
         QStringLiteral("CRT mode and other things most people never need."), std::nullopt},
    };
    return sections;
}

QStringList SettingsSections::shown(LibrarySource source) {
    QStringList ids;
    for (const Section& s : all())
        if (s.shown(source)) ids.append(s.id);
    return ids;
}

// The source() call in the initialiser list reads m_store, which works because m_store is declared
// before m_source and is therefore set first. Without a store the model stays on the local source
// and connects to nothing.
SettingsSectionModel::SettingsSectionModel(LibraryStore* store, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_source(source()) {
    if (store)
        connect(store, &LibraryStore::librarySourceChanged, this, &SettingsSectionModel::sourceChanged);
}

LibrarySource SettingsSectionModel::source() const {
    // The guarded pointer turns null once the store is destroyed, and the source then counts as
    // local.
    return m_store ? m_store->librarySource() : LibrarySource::Local;
}

void SettingsSectionModel::sourceChanged() {
    const LibrarySource now = source();
    if (now == m_source) return;
    const LibrarySource before = m_source;
    // The cache must change before the signals go out, since data() answers from it while views
    // react. Going from local to Plex flips rows 3, 4 and 5: folders and sources hide, offline
    // appears.
    m_source = now;
    const QList<SettingsSections::Section>& sections = SettingsSections::all();
    for (int row = 0; row < sections.size(); ++row)
        if (sections[row].shown(before) != sections[row].shown(now))
            Q_EMIT dataChanged(index(row), index(row), {ShownRole});
}

int SettingsSectionModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(SettingsSections::all().size());
}

QVariant SettingsSectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const SettingsSections::Section& s = SettingsSections::all().at(index.row());
    switch (role) {
    case SectionIDRole:
        return s.id;
    case Qt::DisplayRole:
    case TitleRole:
        return s.title;
    case DescriptionRole:
        return s.description;
    case ShownRole:
        // Answers from the cached source, not the store, so a view never sees a value that has not
        // been signalled yet.
        return s.shown(m_source);
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsSectionModel::roleNames() const {
    return {{SectionIDRole, "sectionID"},
            {TitleRole, "title"},
            {DescriptionRole, "description"},
            {ShownRole, "shown"}};
}

QStringList SettingsSectionModel::shownIDs() const {
    return SettingsSections::shown(m_source);
}
