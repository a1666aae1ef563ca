#pragma once
// Something that takes customers: the spawner asks it whether it has room for one more.

namespace idle {

class IRequestor {
public:
    virtual ~IRequestor() = default;
    virtual bool IsRequesting() const = 0;
};

}  // namespace idle
