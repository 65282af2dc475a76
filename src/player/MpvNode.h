#pragma once

#include <QVariant>

#include <mpv/client.h>

#include <deque>
#include <vector>

namespace player {

// Builds mpv nodes from QVariants (strings, bools, integers, doubles, lists and maps) and keeps
// their storage alive as long as the builder lives.
class NodeBuilder {
public:
    mpv_node make(const QVariant& value);

private:
    std::deque<QByteArray> m_strings;
    std::deque<std::vector<mpv_node>> m_values;
    std::deque<std::vector<char*>> m_keys;
    std::deque<mpv_node_list> m_lists;
};

// A node as a QVariant (maps become QVariantMap, arrays QVariantList).
QVariant fromNode(const mpv_node& node);

} // namespace player
