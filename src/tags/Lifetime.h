#pragma once

#include <memory>

// Lets code that holds on to an object without owning it (a script's reference, for one) find out
// that the object is gone: the token expires when the object is destroyed. The token is made on
// first request, so objects nobody watches pay nothing but a null pointer.
//
// The token also keeps, weakly, one companion: the object that stands for this one elsewhere
// (the script engine's wrapper of it), so that it is found again without a search.
class TLifetime
{
public:
    TLifetime() = default;
    // A copy is another object with a lifetime of its own.
    TLifetime(const TLifetime &) { }
    TLifetime &operator=(const TLifetime &) { return *this; }

    std::weak_ptr<const void> Token() const { return block(); }

    std::shared_ptr<void> Companion() const { return m_block ? m_block->companion.lock() : nullptr; }
    void SetCompanion(const std::shared_ptr<void> &companion) const { block()->companion = companion; }

private:
    struct TBlock
    {
        std::weak_ptr<void> companion;
    };
    const std::shared_ptr<TBlock> &block() const
    {
        if (!m_block)
            m_block = std::make_shared<TBlock>();
        return m_block;
    }

    mutable std::shared_ptr<TBlock> m_block;
};
