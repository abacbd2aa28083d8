/*
 * Keeps a list of text lines with change hooks. Each mutator checks its index, then calls
 * OnChanging before the change and OnChange after it, which lets an owner such as a query react.
 * Text() ends every line with CRLF, SetText splits on CR, LF or CRLF, and Joined puts LF only
 * between lines. The name=value helpers split each line at its first '='.
 */
#include "korva/data/strings.h"

#include "convert.h"
#include "korva/data/error.h"

namespace korva::data {

TStrings& TStrings::operator=(const TStrings& other) {
    // Goes through Assign so the hooks fire. Self-assignment does nothing and fires no hook.
    Assign(other);
    return *this;
}

void TStrings::checkIndex(int index, bool allowEnd) const {
    // allowEnd admits Count() itself for Insert. Example: with 3 lines, Insert accepts 0..3 and
    // Delete accepts 0..2.
    const int limit = Count() + (allowEnd ? 1 : 0);
    if (index < 0 || index >= limit) {
        throw ClientError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

const std::string& TStrings::Strings(int index) const {
    checkIndex(index, false);
    return lines_[static_cast<size_t>(index)];
}

void TStrings::changing() const {
    if (OnChanging) {
        OnChanging();
    }
}

void TStrings::changed() const {
    if (OnChange) {
        OnChange();
    }
}

void TStrings::Add(const std::string& line) {
    changing();
    lines_.push_back(line);
    changed();
}

void TStrings::Insert(int index, const std::string& line) {
    // The index is checked before changing(), so a bad index throws without firing any hook.
    checkIndex(index, true);
    changing();
    lines_.insert(lines_.begin() + index, line);
    changed();
}

void TStrings::Delete(int index) {
    checkIndex(index, false);
    changing();
    lines_.erase(lines_.begin() + index);
    changed();
}

void TStrings::SetStrings(int index, const std::string& line) {
    checkIndex(index, false);
    changing();
    lines_[static_cast<size_t>(index)] = line;
    changed();
}

void TStrings::Clear() {
    changing();
    lines_.clear();
    changed();
}

void TStrings::Assign(const TStrings& other) {
    if (&other == this) {
        return;
    }
    changing();
    lines_ = other.lines_;
    changed();
}

std::string TStrings::Text() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The text is split completely before the hooks fire. Example: "a\r\nb\n" gives ["a","b"] and
// "a\n\nb" gives ["a","","b"]. A trailing break adds no empty line, and empty text clears the list
// but still fires both hooks.
void TStrings::SetText(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CRLF counts as one break, and a lone CR or LF counts as one each.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    changing();
    lines_ = std::move(lines);
    changed();
}

std::string TStrings::Joined() const {
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines_[i];
    }
    return text;
}

int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = lines_[static_cast<size_t>(i)];
        const size_t equals = line.find('=');
        // Lines without '=' are skipped, and the name is compared with sameName.
        if (equals != std::string::npos && sameName(std::string_view(line).substr(0, equals), name)) {
            return i;
        }
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    // Returns an empty string both for a missing name and for an empty value.
    return index < 0 ? std::string() : ValueFromIndex(index);
}

std::string TStrings::Names(int index) const {
    const std::string& line = Strings(index);
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::string TStrings::ValueFromIndex(int index) const {
    const std::string& line = Strings(index);
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

}  // namespace korva::data
