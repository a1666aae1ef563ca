#pragma once
// The engine's log: info, warning and error lines with composite "{0}" placeholders.
// The app writes to stderr; tests install a capture sink and read the lines back.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    template <class... A>
    static void Info(std::string_view format, const A&... args) {
        Emit(LogLevel::Info, format, args...);
    }
    template <class... A>
    static void Warning(std::string_view format, const A&... args) {
        Emit(LogLevel::Warning, format, args...);
    }
    template <class... A>
    static void Error(std::string_view format, const A&... args) {
        Emit(LogLevel::Error, format, args...);
    }

    template <class... A>
    static void Emit(LogLevel level, std::string_view format, const A&... args) {
        if (Shows(level)) Write(level, Format(format, args...));
        else CountOnly(level);
    }

    // Formats "{0}"-style text; a text that does not format is written as it stands,
    // because a log line must never throw.
    template <class... A>
    static std::string Format(std::string_view format, const A&... args) {
        if constexpr (sizeof...(A) == 0) {
            return std::string(format);
        } else {
            try {
                return fmt::format(fmt::runtime(format), args...);
            } catch (const fmt::format_error&) {
                return std::string(format);
            }
        }
    }

    static void Write(LogLevel level, std::string_view text);
    // Below the minimum level a line is counted without being formatted (headless runs drop the
    // info lines of every frame).
    static bool Shows(LogLevel level);
    static void CountOnly(LogLevel level);

    // Replaces the sink (the default writes to stderr); returns the previous one.
    static Sink SetSink(Sink sink);
    // Counts of lines written per level since start or the last ResetCounts.
    static std::size_t Count(LogLevel level);
    static void ResetCounts();
    // Lines below this level are dropped (default: Info, everything is written).
    static void SetMinimumLevel(LogLevel level);
};

// Captures every line while alive (and still counts them); restores the previous sink after.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;  // any line containing `text`
    std::size_t CountContaining(std::string_view text) const;
    std::size_t CountLevel(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    Log::Sink previous_;
};

}  // namespace engine
