#pragma once
// Texts that must not outlive their use in memory: a role's password in a statement.
#include <string>

namespace korva::engine {

// Overwrites a text's memory (its whole capacity) before it is emptied: a password must not
// linger in a buffer that lives on or is given back.
void wipeText(std::string& text) noexcept;

// A text wiped when it goes: a password taken from a statement.
class SecretText {
public:
    SecretText() = default;
    SecretText(std::string text) : text_(std::move(text)) {}
    // Copies rather than moves, so that no moved-from buffer keeps the text unwiped.
    SecretText(const SecretText& other) : text_(other.text_) {}
    SecretText& operator=(const SecretText& other) {
        if (this != &other) {
            wipeText(text_);
            text_ = other.text_;
        }
        return *this;
    }
    ~SecretText() { wipeText(text_); }

    const std::string& str() const { return text_; }

private:
    std::string text_;
};

}  // namespace korva::engine
