/*
 * Converts between QVariant and mpv_node in both directions. A node is a C struct of raw pointers,
 * so make() puts every string, array and list it refers to into the builder's deques, and the
 * builder must outlive the last use of the node. fromNode() copies everything into Qt values, so
 * the node may be freed afterwards. Both recurse through lists and maps.
 */
#include "player/MpvNode.h"

#include <QVariantList>
#include <QVariantMap>

namespace player {

mpv_node NodeBuilder::make(const QVariant& value) {
    mpv_node node{};
    switch (value.typeId()) {
    case QMetaType::Bool:
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = value.toBool() ? 1 : 0;
        return node;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value.toLongLong();
        return node;
    case QMetaType::Double:
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = value.toDouble();
        return node;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // Appending to a deque leaves references to its elements valid, so this one survives the
        // nested make() calls that add vectors of their own.
        auto& values = m_values.emplace_back();
        values.reserve(list.size());
        for (const QVariant& item : list)
            values.push_back(make(item));
        auto& nodeList = m_lists.emplace_back();
        // Count and pointer are taken after the loop, once the vector has its final contents.
        nodeList.num = int(values.size());
        nodeList.values = values.data();
        nodeList.keys = nullptr;
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &nodeList;
        return node;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        auto& values = m_values.emplace_back();
        auto& keys = m_keys.emplace_back();
        values.reserve(map.size());
        keys.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The UTF-8 copy is parked in m_strings because the node keeps only a char*. Keys and
            // values are pushed in step, so index i names the same pair in both.
            keys.push_back(m_strings.emplace_back(it.key().toUtf8()).data());
            values.push_back(make(it.value()));
        }
        auto& nodeList = m_lists.emplace_back();
        nodeList.num = int(values.size());
        nodeList.values = values.data();
        nodeList.keys = keys.data();
        node.format = MPV_FORMAT_NODE_MAP;
        node.u.list = &nodeList;
        return node;
    }
    // Other types go out as their toString() text.
    default:
        node.format = MPV_FORMAT_STRING;
        node.u.string = m_strings.emplace_back(value.toString().toUtf8()).data();
        return node;
    }
}

QVariant fromNode(const mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(fromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    // Formats without a case here, MPV_FORMAT_NONE among them, become an invalid QVariant.
    default:
        return {};
    }
}

} // namespace player
