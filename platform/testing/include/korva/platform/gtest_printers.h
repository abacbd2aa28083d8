#pragma once
// Readable GoogleTest messages for the toolkit's text types.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
