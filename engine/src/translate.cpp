// translateStatement: tokens, syntax tree, SQLite text.
#include <algorithm>
#include <array>
#include <cstring>

#include "generator.h"
#include "lexer.h"
#include "parser.h"
#include "translator.h"

namespace korva::engine {

struct TranslationScratch::Buffers {
    static constexpr std::size_t kMaxKeptBytes = 256 * 1024;  // beyond it a statement's buffers go

    std::vector<dialect::Token> tokens;
    std::string upper;
    dialect::BlockPool nodes;
    bool busy = false;

    void trim() {
        if (tokens.capacity() * sizeof(dialect::Token) > kMaxKeptBytes) {
            std::vector<dialect::Token>().swap(tokens);
        }
        if (upper.capacity() > kMaxKeptBytes) {
            std::string().swap(upper);
        }
    }
};

TranslationScratch::TranslationScratch() : buffers_(std::make_unique<Buffers>()) {}

void TranslationScratch::prefault() {
    // Enough for the longest statements the plant's screens run (about 26,000 characters).
    constexpr std::size_t kTokens = 8 * 1024;
    constexpr std::size_t kText = 32 * 1024;
    constexpr std::size_t kBlocks = 8;
    Buffers& b = *buffers_;
    if (b.busy) {
        return;
    }
    b.tokens.resize(std::max(b.tokens.size(), kTokens));  // value-initialised: every page written
    b.tokens.clear();
    b.upper.resize(std::max(b.upper.size(), kText));
    b.upper.clear();
    std::array<dialect::ExprArena::Block*, kBlocks> blocks{};
    for (auto*& block : blocks) {
        block = b.nodes.take();
        std::memset(block->bytes, 0, sizeof block->bytes);
    }
    for (auto* block : blocks) {
        b.nodes.giveBack(block);
    }
}
TranslationScratch::~TranslationScratch() {
    wipe();
}

void TranslationScratch::wipe() noexcept {
    if (buffers_) {
        wipeText(buffers_->upper);
    }
}

void wipeText(std::string& text) noexcept {
    if (text.capacity() > 0) {
        // Within the capacity the buffer is ours: writing to it reaches every byte once held.
        text.resize(text.capacity());
        explicit_bzero(text.data(), text.size());
    }
    text.clear();
}

namespace {

Translation translateWith(std::string_view sql, Catalog& catalog, TranslationScratch::Buffers& buffers) {
    dialect::tokenize(sql, &buffers.upper, buffers.tokens);
    const dialect::StatementPtr statement =
        dialect::parseStatement(sql, buffers.upper, buffers.tokens, &buffers.nodes);
    return dialect::generateTranslation(*statement, sql, buffers.tokens, catalog);
}

}  // namespace

Translation translateStatement(std::string_view sql, Catalog& catalog, TranslationScratch& scratch) {
    TranslationScratch::Buffers& buffers = *scratch.buffers_;
    if (buffers.busy) {  // a translation inside a translation (a catalog that translates)
        return translateStatement(sql, catalog);
    }
    buffers.busy = true;
    struct Release {
        TranslationScratch::Buffers& buffers;
        ~Release() {
            buffers.trim();
            buffers.busy = false;
        }
    } release{buffers};
    return translateWith(sql, catalog, buffers);
}

std::string statementCopy(std::string_view sql, TranslationScratch& scratch) {
    std::string copy;
    std::string& upper = scratch.buffers_->upper;
    // Only a buffer of about the right size: a cache keeps the copy, with all its capacity.
    if (!scratch.buffers_->busy && upper.capacity() >= sql.size() &&
        upper.capacity() <= 2 * sql.size() + 64) {
        copy.swap(upper);  // its pages are mapped already; the next statement makes another
    }
    copy.assign(sql);
    return copy;
}

Translation translateStatement(std::string_view sql, Catalog& catalog) {
    TranslationScratch scratch;
    return translateStatement(sql, catalog, scratch);
}

}  // namespace korva::engine
