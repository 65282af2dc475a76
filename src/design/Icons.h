#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The system symbols the views draw, by the names the interface uses ("film", ...), as glyphs of
// the Material icon font (Debian's fonts-material-design-icons-iconfont). One table maps every
// name; a name without a glyph draws nothing.
//
//     Text { font.family: Icons.family; text: Icons.glyph("film") }
class Icons : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    static Icons* instance();
    static Icons* create(QQmlEngine*, QJSEngine*);

    // The symbol names and the font's code points they draw.
    static const QHash<QString, char32_t>& table();

    // The icon font's family; the font file is added to the application on first use (which
    // needs the GUI application object).
    QString family() const;
    // The text that draws the symbol in that family; empty for a name the table lacks.
    Q_INVOKABLE QString glyph(const QString& name) const;

private:
    Icons() = default;
};
