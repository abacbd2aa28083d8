// splitScript: statements of a script as korva-sql reads them. A statement ends with ";" at
// the end of a line; a block (BEGIN/DECLARE ... END;) ends with a line holding only "/".
#include <string>
#include <string_view>
#include <vector>

#include "lexer.h"
#include "translator.h"

namespace korva::engine {

namespace {

enum class State { Normal, String, Quoted, BlockComment, LineComment };

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n'; }

bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

class Splitter {
public:
    explicit Splitter(std::string_view script) : script_(script) {}

    // Newlines go to endOfLine and every other character goes to scan, which may move i past a
    // two-character marker such as "--". After the last character the final line is closed.
    // Whatever is still pending, e.g. "SELECT 1" with no ";", is then emitted as the last
    // statement.
    std::vector<std::string> run() {
        for (std::size_t i = 0; i < script_.size(); ++i) {
            if (script_[i] == '\n') {
                endOfLine(i);
            } else {
                scan(i);
            }
        }
        endOfLine(script_.size());
        emit(script_.size());
        return statements_;
    }

private:
    // Only characters outside text, names and comments reach significant, the opening quote
    // included. A doubled '' inside text closes the string and at once reopens it, so the scan
    // stays inside.
    void scan(std::size_t& i) {
        const char c = script_[i];
        const char next = i + 1 < script_.size() ? script_[i + 1] : '\0';
        switch (state_) {
            case State::String:
                if (c == '\'') state_ = State::Normal;  // '' reopens at once: same effect
                return;
            case State::Quoted:
                if (c == '"') state_ = State::Normal;
                return;
            case State::BlockComment:
                if (c == '*' && next == '/') {
                    state_ = State::Normal;
                    ++i;
                }
                return;
            case State::LineComment: return;
            case State::Normal: break;
        }
        if (c == '-' && next == '-') {
            state_ = State::LineComment;
            ++i;
            return;
        }
        if (c == '/' && next == '*') {
            state_ = State::BlockComment;
            ++i;
            return;
        }
        if (isBlank(c)) return;
        significant(i);
        if (c == '\'') state_ = State::String;
        if (c == '"') state_ = State::Quoted;
    }

    // The first significant character of a statement decides, by the word that starts there,
    // whether the statement is a block. "declare x number;" is one, so its ";" lines do not end
    // it. A first character that is no word character gives an empty word and no block.
    void significant(std::size_t i) {
        lastSignificant_ = i;
        if (!seenWord_) {
            seenWord_ = true;
            std::size_t end = i;
            while (end < script_.size() && isWordChar(script_[end])) ++end;
            std::string word = dialect::upperAscii(script_.substr(i, end - i));
            block_ = word == "BEGIN" || word == "DECLARE";
        }
    }

    // A "/" line counts only if the line began in plain code, so a "/" inside a multi-line string
    // stays text. Otherwise, outside a block, a line whose last code character is ";" ends the
    // statement, and the ";" is left out. In "SELECT 1; -- done" the comment is not code, so the
    // ";" is last.
    void endOfLine(std::size_t end) {
        const bool normalLine = lineStartState_ == State::Normal;
        if (state_ == State::LineComment) state_ = State::Normal;
        std::string_view line = trimmed(script_.substr(lineStart_, end - lineStart_));
        if (normalLine && line == "/") {
            // The "/" line runs what is pending (a block, or a statement without ";").
            emit(lineStart_);
            start_ = end + 1;
        } else if (!block_ && state_ == State::Normal && seenWord_ && lastSignificant_ >= lineStart_ &&
                   lastSignificant_ < end && script_[lastSignificant_] == ';') {
            emit(lastSignificant_);
            start_ = end + 1;
        }
        lineStart_ = end + 1;
        lineStartState_ = state_;
    }

    // Keeps the trimmed text only when a word was seen, so blank lines or comments between
    // statements yield nothing.
    void emit(std::size_t end) {
        if (seenWord_ && end > start_) {
            std::string_view text = trimmed(script_.substr(start_, end - start_));
            if (!text.empty()) statements_.emplace_back(text);
        }
        seenWord_ = false;
        block_ = false;
        start_ = end;
    }

    std::string_view script_;
    std::vector<std::string> statements_;
    State state_ = State::Normal;
    State lineStartState_ = State::Normal;
    std::size_t start_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t lastSignificant_ = 0;
    bool seenWord_ = false;
    bool block_ = false;
};

}  // namespace

std::vector<std::string> splitScript(std::string_view script) { return Splitter(script).run(); }

}  // namespace korva::engine
