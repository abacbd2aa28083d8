/*
 * Holds the memory of one statement's syntax tree: an ExprArena places Expr nodes and name parts
 * in 32 KiB blocks, and its destructor runs each node's destructor before handing every block
 * back. A BlockPool keeps up to kMaxBlocks of those spare blocks for the next statement's arena
 * and frees any beyond that.
 */
#include "ast.h"

namespace korva::engine::dialect {

BlockPool::~BlockPool() {
    for (ExprArena::Block* b : blocks_) {
        delete b;
    }
}

ExprArena::Block* BlockPool::take() {
    if (blocks_.empty()) {
        return new ExprArena::Block;
    }
    ExprArena::Block* b = blocks_.back();
    blocks_.pop_back();
    return b;
}

void BlockPool::giveBack(ExprArena::Block* block) {
    if (blocks_.size() >= kMaxBlocks) {
        delete block;
        return;
    }
    // The first block given back reserves room for all 16 pointers at once, so later push_back
    // calls never reallocate.
    if (blocks_.capacity() == 0) {
        blocks_.reserve(kMaxBlocks);
    }
    blocks_.push_back(block);
}

ExprArena::~ExprArena() {
    for (std::size_t i = 0; i < nodes_.blocks.size(); ++i) {
        // madeIn is used for the last block and kPerBlock for each full one before it, so only
        // nodes that were constructed are destroyed.
        for (std::size_t k = 0; k < nodes_.madeIn(i); ++k) {
            std::launder(reinterpret_cast<Expr*>(nodes_.blocks[i]->bytes + k * sizeof(Expr)))->~Expr();
        }
        giveBack(nodes_.pool, nodes_.blocks[i]);
    }
    // Name is trivially destructible, so its blocks go back without any destructor calls.
    for (Block* b : names_.blocks) {
        giveBack(names_.pool, b);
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

ExprArena::Block* ExprArena::takeBlock(BlockPool* pool) {
    return pool != nullptr ? pool->take() : new Block;
}

void ExprArena::giveBack(BlockPool* pool, Block* block) {
    if (pool != nullptr) {
        pool->giveBack(block);
    } else {
        delete block;
    }
}

}  // namespace korva::engine::dialect
