#pragma once

#include <memory>

// Lets code that holds on to an object without owning it (a script's reference, for one) find out
// that the object is gone: the token expires when the object is destroyed. The token is made on
// first request, so objects nobody watches pay nothing but a null pointer.
class TLifetime
{
public:
    TLifetime() = default;
    // A copy is another object with a lifetime of its own.
    TLifetime(const TLifetime &) { }
    TLifetime &operator=(const TLifetime &) { return *this; }

    std::weak_ptr<const void> Token() const
    {
        if (!m_token)
            m_token = std::make_shared<char>(0);
        return m_token;
    }

private:
    mutable std::shared_ptr<char> m_token;
};
