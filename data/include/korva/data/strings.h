#pragma once
// A list of text lines: the SQL of a query, the NAME=VALUE parameters of a database.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::data {

class TStrings {
public:
    TStrings() = default;
    // Copies the lines only; the owner's change hooks stay with the original.
    TStrings(const TStrings& other) : lines_(other.lines_) {}
    TStrings& operator=(const TStrings& other);

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    const std::vector<std::string>& Lines() const { return lines_; }

    void Add(const std::string& line);  // one line, kept as given
    void Insert(int index, const std::string& line);
    void Delete(int index);
    void SetStrings(int index, const std::string& line);
    void Clear();
    void Assign(const TStrings& other);

    // Every line followed by CR LF; no lines give "".
    std::string Text() const;
    // Splits at CR LF, LF or CR; a final line break does not start another line.
    void SetText(std::string_view text);
    // The lines joined by LF, without a final one.
    std::string Joined() const;

    // NAME=VALUE lines. Names are compared without regard to case; the first line counts.
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;  // "" when absent
    std::string Names(int index) const;               // "" when the line has no "="
    std::string ValueFromIndex(int index) const;

    // For the owner: OnChanging runs before every change and may throw to refuse it;
    // OnChange runs after it.
    std::function<void()> OnChanging;
    std::function<void()> OnChange;

private:
    void changing() const;
    void changed() const;
    void checkIndex(int index, bool allowEnd) const;

    std::vector<std::string> lines_;
};

}  // namespace korva::data
