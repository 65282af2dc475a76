// The reference the command-line tool is timed against: reads a JSON file and parses it whole
// with simdjson, nothing more. Exits 0 when the file parsed.
#include <simdjson.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: simdjson-parse FILE\n");
        return 2;
    }
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (const auto error = parser.load(argv[1]).get(root)) {
        std::fprintf(stderr, "simdjson-parse: %s\n", simdjson::error_message(error));
        return 1;
    }
    return root.is_object() ? 0 : 1;
}
