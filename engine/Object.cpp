#include "engine/Object.h"

namespace engine {
namespace {
std::uint64_t NextObjectId() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace

Object::Object() : id_(NextObjectId()) {}

void Object::MakeLifeline() const {
    lifeline_ = std::make_shared<Lifeline>();
    lifeline_->target = severed_ ? nullptr : const_cast<Object*>(this);
}

Object::~Object() { Sever(); }

}  // namespace engine
