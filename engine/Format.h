#pragma once
// Composite "{0}"-style formatting of the kind the system's texts use, outside the log.
#include "engine/Log.h"

#include <string>
#include <string_view>

namespace engine {

template <class... A>
std::string Composite(std::string_view fmt, const A&... args) {
    return Log::Format(fmt, args...);
}

}  // namespace engine
