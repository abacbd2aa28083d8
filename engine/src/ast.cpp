#include "ast.h"

namespace korva::engine::dialect {
namespace {

// Spare blocks of the thread, freed when the thread ends. Bounded: a statement far longer than
// usual does not leave its memory held for good.
class SpareBlocks {
public:
    static constexpr std::size_t kMaxBlocks = 16;

    ~SpareBlocks() {
        for (ExprArena::Block* b : blocks_) {
            delete b;
        }
    }
    ExprArena::Block* take() {
        if (blocks_.empty()) {
            return new ExprArena::Block;
        }
        ExprArena::Block* b = blocks_.back();
        blocks_.pop_back();
        return b;
    }
    void giveBack(ExprArena::Block* b) {
        if (blocks_.size() >= kMaxBlocks) {
            delete b;
            return;
        }
        if (blocks_.capacity() == 0) {
            blocks_.reserve(kMaxBlocks);
        }
        blocks_.push_back(b);
    }

private:
    std::vector<ExprArena::Block*> blocks_;
};

thread_local SpareBlocks spareBlocks;

}  // namespace

ExprArena::~ExprArena() {
    for (std::size_t i = 0; i < nodes_.blocks.size(); ++i) {
        for (std::size_t k = 0; k < nodes_.madeIn(i); ++k) {
            std::launder(reinterpret_cast<Expr*>(nodes_.blocks[i]->bytes + k * sizeof(Expr)))->~Expr();
        }
        giveBack(nodes_.blocks[i]);
    }
    for (Block* b : names_.blocks) {
        giveBack(b);
    }
}

std::span<const Name> ExprArena::keep(const NamePath& path) {
    if (path.empty()) {
        return {};
    }
    auto* parts = static_cast<Name*>(names_.next(path.size()));
    for (std::size_t i = 0; i < path.size(); ++i) {
        new (parts + i) Name(path[i]);
    }
    return {parts, path.size()};
}

std::string_view ExprArena::keep(std::string text) {
    return texts_.emplace_back(std::move(text));
}

ExprArena::Block* ExprArena::takeBlock() {
    return spareBlocks.take();
}

void ExprArena::giveBack(Block* block) {
    spareBlocks.giveBack(block);
}

}  // namespace korva::engine::dialect
